/*
 * Keeps App Store Connect's product resources in maps held in memory, keyed by app, subscription
 * group, subscription, availability or price schedule, and serves them on GET routes of the shared
 * fake server. Tests fill the maps with the add methods, often using the static builders to shape
 * each resource. The routes capture `this` and read the maps when a request arrives, so resources
 * added after construction are served. Every answer goes through page or single, which add the
 * includables_ that the request's "include" key reaches.
 */
#include "fakes/fake_asc_products.h"

#include <algorithm>
#include <set>
#include <utility>

#include "foundation/text.h"

namespace ferrolin {
namespace {

Json reference(const std::string& type, const std::string& id)
{
    return FakeAppStoreConnect::resourceReference(type, id);
}

// The plain 404 for an unknown id, shared by the single-resource routes and by subscriptionList.
HttpResponse notFound()
{
    return FakeAppStoreConnect::notFoundResponse("There is no resource with this id.");
}

// The {type, id} references of one relationship's data (an object or a list of objects).
std::vector<Json> referencesOf(const Json& item, const std::string& relationship)
{
    if (!item.contains("relationships") || !item.at("relationships").contains(relationship)) {
        return {};
    }
    // A missing "data" reads as null, which is neither an object nor an array and so yields no
    // references; a to-one relationship yields its one reference, and a to-many relationship
    // yields its whole list.
    const Json& data = item.at("relationships").at(relationship).value("data", Json());
    if (data.is_object()) {
        return {data};
    }
    return data.is_array() ? data.get<std::vector<Json>>() : std::vector<Json>{};
}

}  // namespace

// The routes are installed here, so they exist before any resource is added.
FakeAscProducts::FakeAscProducts(FakeAppStoreConnect& server)
    : server_(server)
{
    installRoutes();
}

void FakeAscProducts::installRoutes()
{
    // An unknown app answers an empty page, not 404, because listed gives an empty list; the same
    // holds for subscription groups and group subscriptions below.
    server_.route("GET", "/v1/apps/{appId}/inAppPurchasesV2", [this](const FakeAscRequest& request) {
        return page(request, listed(inAppPurchasesByApp_, request.pathParameters.at("appId")));
    });
    // A linear search over every app's purchases; the first purchase whose "id" equals the path id
    // answers.
    server_.route("GET", "/v2/inAppPurchases/{id}", [this](const FakeAscRequest& request) {
        for (const auto& [appId, purchases] : inAppPurchasesByApp_) {
            for (const Json& purchase : purchases) {
                if (purchase.at("id") == request.pathParameters.at("id")) {
                    return single(request, purchase);
                }
            }
        }
        return notFound();
    });
    // Answers only the schedule's {type, id} reference and a self link; the schedule has no stored
    // attributes.
    server_.route("GET", "/v1/apps/{appId}/relationships/appPriceSchedule", [this](const FakeAscRequest& request) {
        const auto found = appPriceSchedules_.find(request.pathParameters.at("appId"));
        if (found == appPriceSchedules_.end()) {
            return FakeAppStoreConnect::resourceNotFoundResponse("apps");
        }
        return FakeAppStoreConnect::jsonResponse(
            200,
            Json{{"data", reference("appPriceSchedules", found->second)}, {"links", Json{{"self", request.raw.url}}}});
    });
    server_.route("GET", "/v1/appPriceSchedules/{id}/manualPrices", [this](const FakeAscRequest& request) {
        const auto found = manualAppPricesBySchedule_.find(request.pathParameters.at("id"));
        if (found == manualAppPricesBySchedule_.end()) {
            return FakeAppStoreConnect::resourceNotFoundResponse("appPriceSchedules");
        }
        // page returns serialized text, so the body is parsed again to trim each data and included
        // resource to the request's sparse fields, then written back; only this route trims fields
        // this way.
        HttpResponse answer = page(request, found->second);
        Json body = parseJson(answer.body);
        for (const char* member : {"data", "included"}) {
            if (body.contains(member)) {
                for (Json& resource : body.at(member)) {
                    FakeAppStoreConnect::keepRequestedFields(resource, request);
                }
            }
        }
        answer.body = compactText(body);
        return answer;
    });
    server_.route("GET", "/v1/apps/{appId}/subscriptionGroups", [this](const FakeAscRequest& request) {
        return page(request, listed(groupsByApp_, request.pathParameters.at("appId")));
    });
    server_.route("GET", "/v1/subscriptionGroups/{groupId}/subscriptions", [this](const FakeAscRequest& request) {
        return page(request, listed(subscriptionsByGroup_, request.pathParameters.at("groupId")));
    });
    // subscriptions_ is filled only by addSubscription, and that is the map this route reads.
    server_.route("GET", "/v1/subscriptions/{id}", [this](const FakeAscRequest& request) {
        const auto found = subscriptions_.find(request.pathParameters.at("id"));
        return found == subscriptions_.end() ? notFound() : single(request, found->second);
    });
    // Prices, price points and plan availabilities all go through subscriptionList, which answers
    // 404 for an unknown subscription and applies filter[territory].
    server_.route("GET", "/v1/subscriptions/{id}/prices",
                  [this](const FakeAscRequest& request) { return subscriptionList(request, pricesBySubscription_); });
    server_.route("GET", "/v1/subscriptions/{id}/pricePoints", [this](const FakeAscRequest& request) {
        return subscriptionList(request, pricePointsBySubscription_);
    });
    server_.route("GET", "/v1/subscriptions/{id}/planAvailabilities", [this](const FakeAscRequest& request) {
        return subscriptionList(request, availabilitiesBySubscription_);
    });
    // An availability added without territory ids still answers, with an empty page; only an id
    // never passed to addPlanAvailability answers 404.
    server_.route("GET", "/v1/subscriptionPlanAvailabilities/{id}/availableTerritories",
                  [this](const FakeAscRequest& request) {
                      const auto found = territoriesByAvailability_.find(request.pathParameters.at("id"));
                      if (found == territoriesByAvailability_.end()) {
                          return notFound();
                      }
                      std::vector<Json> territories;
                      for (const std::string& id : found->second) {
                          // Territories are built without a currency, so each one carries an empty
                          // attributes object.
                          territories.push_back(territory(id, std::nullopt));
                      }
                      return page(request, territories);
                  });
}

// Adding a schedule again for the same app replaces the app's schedule id.
void FakeAscProducts::addAppPriceSchedule(const std::string& appId, const std::string& scheduleId)
{
    appPriceSchedules_[appId] = scheduleId;
    // operator[] creates an empty list, so manualPrices answers an empty page rather than 404
    // before any price is added.
    manualAppPricesBySchedule_[scheduleId];
}

void FakeAscProducts::addAppManualPrice(const std::string& scheduleId, const std::string& territoryId,
                                        const std::string& customerPrice, const std::optional<std::string>& startDate,
                                        const std::optional<std::string>& endDate)
{
    // The ids come from the schedule id and the price's 1-based position, e.g. the second price of
    // schedule "s1" gets "app-price-s1-2" and its point "app-point-s1-2". operator[] also creates
    // the list for a schedule never passed to addAppPriceSchedule.
    std::vector<Json>& prices = manualAppPricesBySchedule_[scheduleId];
    const std::string suffix = scheduleId + "-" + std::to_string(prices.size() + 1);
    const std::string pointId = "app-point-" + suffix;
    // The point is registered as includable, so a request with include=appPricePoint gets it back;
    // its proceeds equal its customer price.
    addIncludable(Json{
        {"type", "appPricePoints"},
        {"id", pointId},
        {"attributes", Json{{"customerPrice", customerPrice}, {"proceeds", customerPrice}}},
        {"relationships", Json{{"territory", FakeAppStoreConnect::toOneRelationship("territories", territoryId)}}}});
    Json attributes{{"manual", true}};
    // Unlike subscriptionPrice, an absent date is stored as JSON null rather than left out.
    attributes["startDate"] = startDate ? Json(*startDate) : Json();
    attributes["endDate"] = endDate ? Json(*endDate) : Json();
    prices.push_back(Json{{"type", "appPrices"},
                          {"id", "app-price-" + suffix},
                          {"attributes", attributes},
                          {"relationships",
                           Json{{"appPricePoint", FakeAppStoreConnect::toOneRelationship("appPricePoints", pointId)},
                                {"territory", FakeAppStoreConnect::toOneRelationship("territories", territoryId)}}}});
}

void FakeAscProducts::addInAppPurchase(const std::string& appId, Json purchase)
{
    inAppPurchasesByApp_[appId].push_back(std::move(purchase));
}

void FakeAscProducts::addSubscriptionGroup(const std::string& appId, Json group)
{
    groupsByApp_[appId].push_back(std::move(group));
}

void FakeAscProducts::addSubscription(const std::string& groupId, Json subscription)
{
    // The copy into subscriptions_ and the read of its id must come before the move, which leaves
    // `subscription` empty.
    subscriptions_[subscription.at("id").get<std::string>()] = subscription;
    subscriptionsByGroup_[groupId].push_back(std::move(subscription));
}

void FakeAscProducts::addSubscriptionPrice(const std::string& subscriptionId, Json price)
{
    pricesBySubscription_[subscriptionId].push_back(std::move(price));
}

const std::vector<Json>& FakeAscProducts::subscriptionPrices(const std::string& subscriptionId) const
{
    return listed(pricesBySubscription_, subscriptionId);
}

// Stops at the first subscription list that held the id. erase_if removes every match in that
// list, and includables are not touched.
bool FakeAscProducts::removeSubscriptionPrice(const std::string& priceId)
{
    for (auto& [subscriptionId, prices] : pricesBySubscription_) {
        if (std::erase_if(prices, [&](const Json& price) { return price.at("id") == priceId; }) > 0) {
            return true;
        }
    }
    return false;
}

void FakeAscProducts::addSubscriptionPricePoint(const std::string& subscriptionId, Json point)
{
    pricePointsBySubscription_[subscriptionId].push_back(std::move(point));
}

void FakeAscProducts::addPlanAvailability(const std::string& subscriptionId, Json availability,
                                          std::vector<std::string> availableTerritories)
{
    // The id is read before the move, and territory lists are keyed by availability id; a second
    // availability with the same id replaces the earlier list.
    territoriesByAvailability_[availability.at("id").get<std::string>()] = std::move(availableTerritories);
    availabilitiesBySubscription_[subscriptionId].push_back(std::move(availability));
}

bool FakeAscProducts::planAvailableIn(const std::string& subscriptionId, const std::string& planType,
                                      const std::string& territory) const
{
    // An unknown subscription yields no availabilities, so the answer is false.
    for (const Json& availability : listed(availabilitiesBySubscription_, subscriptionId)) {
        // An availability without a planType reads as "" and is skipped for any non-empty plan
        // type.
        if (availability.value("attributes", Json::object()).value("planType", "") != planType) {
            continue;
        }
        for (const Json& listedTerritory : referencesOf(availability, "availableTerritories")) {
            if (listedTerritory.value("id", "") == territory) {
                return true;
            }
        }
        // The relationship is checked first, and the id list given to addPlanAvailability second,
        // so a territory listed in either place counts.
        const auto more = territoriesByAvailability_.find(availability.at("id").get<std::string>());
        if (more != territoriesByAvailability_.end()
            && std::ranges::find(more->second, territory) != more->second.end()) {
            return true;
        }
    }
    return false;
}

void FakeAscProducts::addIncludable(Json resource)
{
    // The key "type/id" is the one includedFor builds from a reference; a resource with the same
    // type and id replaces the earlier one.
    const std::string key = resource.at("type").get<std::string>() + "/" + resource.at("id").get<std::string>();
    includables_[key] = std::move(resource);
}

Json FakeAscProducts::territory(const std::string& id, const std::optional<std::string>& currency)
{
    Json attributes = Json::object();
    if (currency) {
        attributes["currency"] = *currency;
    }
    return Json{{"type", "territories"}, {"id", id}, {"attributes", attributes}};
}

Json FakeAscProducts::subscription(const std::string& id, const std::string& productId)
{
    return Json{{"type", "subscriptions"},
                {"id", id},
                {"attributes", Json{{"name", productId}, {"productId", productId}, {"state", "APPROVED"}}}};
}

// The pricePoints relationship is always present, with an empty data array when no ids are given.
Json FakeAscProducts::inAppPurchase(const std::string& id, const std::string& productId,
                                    const std::vector<std::string>& pricePointIds)
{
    Json points = Json::array();
    for (const std::string& pointId : pricePointIds) {
        points.push_back(reference("inAppPurchasePricePoints", pointId));
    }
    return Json{
        {"type", "inAppPurchases"},
        {"id", id},
        {"attributes", Json{{"name", productId}, {"productId", productId}, {"inAppPurchaseType", "CONSUMABLE"}}},
        {"relationships", Json{{"pricePoints", Json{{"data", points}}}}}};
}

Json FakeAscProducts::subscriptionPrice(const std::string& id, const std::string& territoryId,
                                        const std::string& pricePointId, const std::optional<std::string>& startDate,
                                        const std::optional<std::string>& planType)
{
    Json attributes{{"preserved", false}};
    if (startDate) {
        attributes["startDate"] = *startDate;
    }
    if (planType) {
        attributes["planType"] = *planType;
    }
    return Json{{"type", "subscriptionPrices"},
                {"id", id},
                {"attributes", attributes},
                {"relationships",
                 Json{{"territory", FakeAppStoreConnect::toOneRelationship("territories", territoryId)},
                      {"subscriptionPricePoint",
                       FakeAppStoreConnect::toOneRelationship("subscriptionPricePoints", pricePointId)}}}};
}

// customerPrice is stored as the Json given, text or number, while proceeds is always the text
// "0.0".
Json FakeAscProducts::subscriptionPricePoint(const std::string& id, const std::string& territoryId,
                                             const Json& customerPrice)
{
    return Json{
        {"type", "subscriptionPricePoints"},
        {"id", id},
        {"attributes", Json{{"customerPrice", customerPrice}, {"proceeds", "0.0"}}},
        {"relationships", Json{{"territory", FakeAppStoreConnect::toOneRelationship("territories", territoryId)}}}};
}

Json FakeAscProducts::planAvailability(const std::string& id, const std::string& planType,
                                       const std::vector<std::string>& territoryIds)
{
    Json relationships = Json::object();
    // With no ids the relationship is left out entirely, and the territories are then answered
    // from the list given to addPlanAvailability.
    if (!territoryIds.empty()) {
        Json data = Json::array();
        for (const std::string& territoryId : territoryIds) {
            data.push_back(reference("territories", territoryId));
        }
        relationships["availableTerritories"] = Json{{"data", data}};
    }
    return Json{{"type", "subscriptionPlanAvailabilities"},
                {"id", id},
                {"attributes", Json{{"planType", planType}, {"availableInNewTerritories", true}}},
                {"relationships", relationships}};
}

HttpResponse FakeAscProducts::page(const FakeAscRequest& request, const std::vector<Json>& items) const
{
    // Included resources are gathered from every item passed in and handed with them to the
    // server's collectionPage.
    return server_.collectionPage(request, items, includedFor(request, items));
}

HttpResponse FakeAscProducts::single(const FakeAscRequest& request, const Json& resource) const
{
    Json body{{"data", resource}};
    // body holds its own copy of the resource, so trimming its relationship data for this request
    // leaves the stored resource alone. includedFor works from the untrimmed resource, so every
    // reference named in include still counts.
    FakeAppStoreConnect::keepIncludedRelationshipData(body.at("data"), request);
    const std::vector<Json> included = includedFor(request, {resource});
    // "included" is left out of the body when nothing is included.
    if (!included.empty()) {
        body["included"] = Json(included);
    }
    body["links"] = Json{{"self", request.raw.url}};
    return FakeAppStoreConnect::jsonResponse(200, body);
}

std::vector<Json> FakeAscProducts::includedFor(const FakeAscRequest& request, const std::vector<Json>& items) const
{
    std::vector<Json> included;
    std::set<std::string> seen;
    const std::optional<std::string> include = request.queryValue("include");
    // Without an include key nothing is included, whatever the items reference.
    if (!include) {
        return included;
    }
    for (const Json& item : items) {
        // Relationship names the items do not have yield no references. Only registered
        // includables are added, and `seen` keeps each one once, in first-seen order. For example,
        // two purchases that both reference point p1 under include=pricePoints give p1 once.
        for (const std::string& relationship : split(*include, ",")) {
            for (const Json& target : referencesOf(item, relationship)) {
                const std::string key = target.value("type", "") + "/" + target.value("id", "");
                const auto found = includables_.find(key);
                if (found != includables_.end() && seen.insert(key).second) {
                    included.push_back(found->second);
                }
            }
        }
    }
    return included;
}

const std::vector<Json>& FakeAscProducts::listed(const std::map<std::string, std::vector<Json>>& lists,
                                                 const std::string& key) const
{
    // A static empty list gives callers a reference that stays valid for unknown keys. A reference
    // into the map stays valid while that map entry lives.
    static const std::vector<Json> none;
    const auto found = lists.find(key);
    return found == lists.end() ? none : found->second;
}

HttpResponse FakeAscProducts::subscriptionList(const FakeAscRequest& request,
                                               const std::map<std::string, std::vector<Json>>& lists) const
{
    const std::string& subscriptionId = request.pathParameters.at("id");
    // The subscription must be registered through addSubscription, even if a list already exists
    // under its id.
    if (!subscriptions_.contains(subscriptionId)) {
        return notFound();
    }
    const std::optional<std::string> filter = request.queryValue("filter[territory]");
    if (!filter) {
        return page(request, listed(lists, subscriptionId));
    }
    // filter[territory] takes a comma list; an item's territory is its relationship's.
    const std::vector<std::string> territories = split(*filter, ",");
    std::vector<Json> items;
    for (const Json& item : listed(lists, subscriptionId)) {
        // A missing relationships, territory or data member reads as null, so under a filter an
        // item without a territory object is left out. For example, filter[territory]=USA,CAN
        // keeps only items whose territory id is USA or CAN.
        const Json& data
            = item.value("relationships", Json::object()).value("territory", Json::object()).value("data", Json());
        if (data.is_object() && std::ranges::find(territories, data.value("id", "")) != territories.end()) {
            items.push_back(item);
        }
    }
    return page(request, items);
}

}  // namespace ferrolin
