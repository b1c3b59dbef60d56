/*
 * Stands in for the store API's pricing of one subscription on a shared FakeAppStoreConnect
 * server. The constructor registers routes whose ownership tests claim only requests for this
 * subscription id or for its own prices and offers, so several fakes can share one server. Setup
 * calls fill price points, prices, offers and plan availabilities. GET routes page through them
 * with territory filters, trimmed fields and included points and territories. POST and DELETE
 * routes check relationships and terms, apply scripted refusals and hides, and record each write
 * together with the server's in-flight count.
 */
#include "fakes/fake_subscription_prices.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "fakes/fake_asc_subscription_price_terms.h"
#include "fakes/fake_introductory_offer_terms.h"
#include "foundation/base64.h"
#include "foundation/number_text.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

using Handler = FakeAppStoreConnect::Handler;

constexpr const char* kEntityErrorTitle = "There is a problem with the request entity";

Json relationship(const std::string& type, const std::string& id)
{
    return FakeAppStoreConnect::toOneRelationship(type, id);
}

HttpResponse notFoundEntity(const std::string& type, const std::string& id, const std::string& pointer)
{
    // Answers 409 with the JSON pointer of the relationship that named the missing resource, e.g.
    // "/data/relationships/subscription".
    return ascEntityError(409, "ENTITY_ERROR.NOT_FOUND",
                          "The resource '" + type + "' with id '" + id + "' was not found.", pointer);
}

// The territories a request's filter[territory] names; none without the filter.
std::optional<std::set<std::string>> territoryFilter(const FakeAscRequest& request)
{
    // "filter[territory]=USA, GBR" gives {"USA","GBR"} once each part is trimmed. A missing
    // parameter gives nullopt, which means no filtering.
    const std::optional<std::string> filter = request.queryValue("filter[territory]");
    if (!filter) {
        return std::nullopt;
    }
    std::set<std::string> territories;
    for (const std::string& territory : split(*filter, ",")) {
        territories.insert(trim(territory));
    }
    return territories;
}

bool passes(const std::optional<std::set<std::string>>& filter, const Json& resource)
{
    // Without a filter every resource passes. With one, a resource passes when the id of its
    // territory relationship is in the set.
    return !filter || filter->contains(ascRelatedId(resource.value("relationships", Json::object()), "territory"));
}

bool includes(const FakeAscRequest& request, const std::string& relationshipName)
{
    // Unlike the territory filter, these names are not trimmed before they are compared.
    const std::vector<std::string> names = split(request.queryValue("include").value_or(""), ",");
    return std::ranges::find(names, relationshipName) != names.end();
}

}  // namespace

FakeSubscriptionPrices::FakeSubscriptionPrices(FakeAppStoreConnect& server, std::string subscriptionId)
    : server_(server)
    , subscriptionId_(std::move(subscriptionId))
{
    // A path route is claimed only for this subscription's id, so another fake on the same server
    // can answer for its own subscription.
    const auto ownsPath
        = [this](const FakeAscRequest& request) { return request.pathParameters.at("id") == subscriptionId_; };
    // The inner lambda holds a reference to the member list rather than a copy, so prices or
    // offers added or deleted later change which DELETE requests this fake claims.
    const auto ownsListed = [](const std::vector<Json>& list) {
        return [&list](const FakeAscRequest& request) {
            const std::string id = request.pathParameters.at("id");
            return std::ranges::any_of(list, [&](const Json& item) { return item.at("id") == id; });
        };
    };
    const auto ownsBody = [this](const FakeAscRequest& request) { return this->ownsBody(request); };
    // Sub-resources of a subscription no fake holds answer 404, as Apple's do.
    const auto ofThisSubscription = [this](Handler answer) {
        return [this, answer = std::move(answer)](const FakeAscRequest& request) {
            return request.pathParameters.at("id") == subscriptionId_
                ? answer(request)
                : FakeAppStoreConnect::resourceNotFoundResponse("subscriptions");
        };
    };
    server_.route("GET", "/v1/subscriptions/{id}", ofThisSubscription([this](const FakeAscRequest&) {
                      // Name and productId are fixed, and only the id follows the constructor
                      // argument.
                      const Json subscription{{"type", "subscriptions"},
                                              {"id", subscriptionId_},
                                              {"attributes", Json{{"name", "Pro"}, {"productId", "com.example.pro"}}}};
                      return FakeAppStoreConnect::jsonResponse(200, Json{{"data", subscription}});
                  }),
                  ownsPath);
    server_.route("GET", "/v1/subscriptions/{id}/pricePoints",
                  ofThisSubscription([this](const FakeAscRequest& request) { return pricePoints(request); }), ownsPath);
    server_.route("GET", "/v1/subscriptions/{id}/prices",
                  ofThisSubscription([this](const FakeAscRequest& request) { return listPage(request, prices_); }),
                  ownsPath);
    server_.route("GET", "/v1/subscriptions/{id}/planAvailabilities",
                  ofThisSubscription([this](const FakeAscRequest& request) {
                      // Plan availabilities are paged as they stand: no territory filter, no field
                      // trimming and no included resources, unlike prices and offers, which go
                      // through listPage.
                      return server_.collectionPage(request, planAvailabilities_);
                  }),
                  ownsPath);
    server_.route("GET", "/v1/subscriptions/{id}/introductoryOffers",
                  ofThisSubscription([this](const FakeAscRequest& request) { return listPage(request, offers_); }),
                  ownsPath);
    server_.route(
        "DELETE", "/v1/subscriptionPrices/{id}", [this](const FakeAscRequest& request) { return deletePrice(request); },
        ownsListed(prices_));
    // A POST has no id in its path, so ownership comes from the subscription relationship in the
    // body.
    server_.route(
        "POST", "/v1/subscriptionPrices", [this](const FakeAscRequest& request) { return createPrice(request); },
        ownsBody);
    server_.route(
        "DELETE", "/v1/subscriptionIntroductoryOffers/{id}",
        [this](const FakeAscRequest& request) { return deleteOffer(request); }, ownsListed(offers_));
    server_.route(
        "POST", "/v1/subscriptionIntroductoryOffers",
        [this](const FakeAscRequest& request) { return createOffer(request); }, ownsBody);
}

void FakeSubscriptionPrices::addPricePoints(const std::string& territory, const std::vector<double>& customerPrices)
{
    // Each price reuses an existing point of the territory when one matches, so repeated prices
    // add nothing.
    for (const double price : customerPrices) {
        static_cast<void>(pricePointId(territory, price));
    }
}

std::string FakeSubscriptionPrices::pricePointId(const std::string& territory, double customerPrice)
{
    std::vector<std::string>& ofTerritory = pointsByTerritory_[territory];
    for (const std::string& id : ofTerritory) {
        // Prices match within 1e-9 rather than exactly, so a 4.99 reached by different arithmetic
        // maps to the same point.
        if (std::abs(points_.at(id).customerPrice - customerPrice) < 1e-9) {
            return id;
        }
    }
    // Opaque on purpose: nothing a client could build from the territory and a tier.
    const Json key{{"sub", subscriptionId_}, {"n", pointOrder_.size() + 1}};
    std::string id = base64Encode(compactText(key), Base64Alphabet::urlSafe, false);
    // order is the point's position in pointOrder_, which is later used to sort filtered lists
    // back into creation order.
    points_[id] = Point{.territory = territory, .customerPrice = customerPrice, .order = pointOrder_.size()};
    pointOrder_.push_back(id);
    ofTerritory.push_back(id);
    return id;
}

void FakeSubscriptionPrices::addPrice(const std::string& id, const std::string& territory, const std::string& planType,
                                      double customerPrice, const std::string& startDate)
{
    // The price creates its point when none matches, so a test need not add points first.
    const std::string pointId = pricePointId(territory, customerPrice);
    Json attributes{{"preserved", false}, {"planType", planType}};
    // An empty start date is stored as JSON null, the form a current price takes; deletePrice
    // refuses to delete it.
    attributes["startDate"] = startDate.empty() ? Json() : Json(startDate);
    prices_.push_back(Json{{"type", "subscriptionPrices"},
                           {"id", id},
                           {"attributes", std::move(attributes)},
                           {"relationships",
                            Json{{"subscriptionPricePoint", relationship("subscriptionPricePoints", pointId)},
                                 {"territory", relationship("territories", territory)}}}});
}

void FakeSubscriptionPrices::addIntroductoryOffer(const std::string& id, const std::string& territory,
                                                  const std::string& pricePointId, double customerPrice,
                                                  Json attributes)
{
    Json relationships{{"territory", relationship("territories", territory)}};
    // An empty point id leaves the offer without a price point relationship.
    if (!pricePointId.empty()) {
        // An unknown id is registered under that exact id as a point of the offer's territory and
        // price. A known id is used as it stands, even if its territory or price differ.
        if (!points_.contains(pricePointId)) {
            points_[pricePointId]
                = Point{.territory = territory, .customerPrice = customerPrice, .order = pointOrder_.size()};
            pointOrder_.push_back(pricePointId);
            pointsByTerritory_[territory].push_back(pricePointId);
        }
        relationships["subscriptionPricePoint"] = relationship("subscriptionPricePoints", pricePointId);
    }
    offers_.push_back(Json{{"type", "subscriptionIntroductoryOffers"},
                           {"id", id},
                           {"attributes", std::move(attributes)},
                           {"relationships", std::move(relationships)}});
}

void FakeSubscriptionPrices::addPlanAvailability(const std::string& planType,
                                                 const std::vector<std::string>& territories)
{
    Json data = Json::array();
    for (const std::string& territory : territories) {
        data.push_back(Json{{"type", "territories"}, {"id", territory}});
    }
    // Ids run "availability-1", "availability-2" and so on, in the order they were added.
    planAvailabilities_.push_back(Json{{"type", "subscriptionPlanAvailabilities"},
                                       {"id", "availability-" + std::to_string(planAvailabilities_.size() + 1)},
                                       {"attributes", Json{{"planType", planType}}},
                                       {"relationships", Json{{"availableTerritories", Json{{"data", data}}}}}});
}

void FakeSubscriptionPrices::refuseNextPrices(const std::string& territory, const std::string& planType, int times,
                                              std::optional<HttpResponse> refusal)
{
    // Without an explicit refusal, each planned one answers the server's generic 409. A times of
    // zero or less plans none.
    const HttpResponse answer = refusal.value_or(FakeAppStoreConnect::storeErrorResponse(409));
    for (int i = 0; i < times; ++i) {
        // Each copy is consumed by one matching createPrice, and only after that post has passed
        // the relationship, terms and same-day checks.
        plannedRefusals_.push_back(PlannedRefusal{.territory = territory, .planType = planType, .answer = answer});
    }
}

void FakeSubscriptionPrices::hideNextPrices(const std::string& territory, const std::string& planType)
{
    // One hide per call: the next accepted price for this territory and plan is answered 201 but
    // not stored, so later listings miss it.
    plannedHides_.emplace_back(territory, planType);
}

std::vector<Json> FakeSubscriptionPrices::postedBodies() const
{
    std::vector<Json> bodies;
    for (const Write& write : writes_) {
        // DELETE writes are skipped. Price and offer posts both appear in request order, refused
        // ones included.
        if (write.method == "POST") {
            bodies.push_back(write.body);
        }
    }
    return bodies;
}

bool FakeSubscriptionPrices::ownsBody(const FakeAscRequest& request) const
{
    // A missing or malformed part of the body leaves the request unclaimed instead of raising an
    // error.
    try {
        return ascRelatedId(request.jsonBody().at("data").value("relationships", Json::object()), "subscription")
            == subscriptionId_;
    } catch (const std::exception&) {
        return false;
    }
}

Json FakeSubscriptionPrices::pointResource(const std::string& id) const
{
    const Point& point = points_.at(id);
    // customerPrice, proceeds and proceedsYear2 all carry the same text, so the fake takes no
    // store share.
    const std::string price = numberText(point.customerPrice);
    return Json{{"type", "subscriptionPricePoints"},
                {"id", id},
                {"attributes", Json{{"customerPrice", price}, {"proceeds", price}, {"proceedsYear2", price}}},
                {"relationships", Json{{"territory", relationship("territories", point.territory)}}}};
}

Json FakeSubscriptionPrices::territoryResource(const std::string& territory) const
{
    // A currency set for the territory wins over the defaults. Other territories fall back to
    // "EUR", e.g. "DEU" gives EUR while "JPN" gives JPY.
    static const std::map<std::string, std::string> kDefaults{{"USA", "USD"}, {"GBR", "GBP"}, {"JPN", "JPY"}};
    const auto own = currencies_.find(territory);
    const auto fallback = kDefaults.find(territory);
    const std::string currency
        = own != currencies_.end() ? own->second : (fallback != kDefaults.end() ? fallback->second : "EUR");
    return Json{{"type", "territories"}, {"id", territory}, {"attributes", Json{{"currency", currency}}}};
}

std::vector<Json> FakeSubscriptionPrices::includedFor(const FakeAscRequest& request, const std::vector<Json>& items,
                                                      const std::string& pointRelationship) const
{
    std::vector<Json> included;
    // The "p/" and "t/" prefixes keep a point id and a territory code that happen to be equal from
    // hiding each other.
    std::set<std::string> seen;
    for (const Json& item : items) {
        const Json& relationships = item.value("relationships", Json::object());
        const std::string pointId = ascRelatedId(relationships, pointRelationship);
        // A point is included only when the include parameter names the relationship and the point
        // is known, and each point appears once however many items share it.
        if (includes(request, pointRelationship) && points_.contains(pointId) && seen.insert("p/" + pointId).second) {
            included.push_back(pointResource(pointId));
            FakeAppStoreConnect::keepRequestedFields(included.back(), request);
        }
        const std::string territory = ascRelatedId(relationships, "territory");
        if (includes(request, "territory") && !territory.empty() && seen.insert("t/" + territory).second) {
            included.push_back(territoryResource(territory));
            FakeAppStoreConnect::keepRequestedFields(included.back(), request);
        }
    }
    return included;
}

HttpResponse FakeSubscriptionPrices::listPage(const FakeAscRequest& request, const std::vector<Json>& resources) const
{
    const std::optional<std::set<std::string>> filter = territoryFilter(request);
    std::vector<Json> items;
    for (const Json& resource : resources) {
        if (passes(filter, resource)) {
            items.push_back(resource);
            FakeAppStoreConnect::keepRequestedFields(items.back(), request);
        }
    }
    // Included resources come only from the items that passed the filter, so a filtered-out price
    // brings in no point or territory.
    return server_.collectionPage(request, items, includedFor(request, items, "subscriptionPricePoint"));
}

HttpResponse FakeSubscriptionPrices::pricePoints(const FakeAscRequest& request) const
{
    // Only the points of the territories asked for are built, in the order they were added: a
    // writer asks territory by territory, and building every point of every territory for each
    // request would grow with the square of their number.
    const std::optional<std::set<std::string>> filter = territoryFilter(request);
    // Points of all named territories are merged and then sorted by creation order, e.g. USA
    // points 0 and 3 with GBR point 1 list as 0, 1, 3.
    std::vector<std::string> asked;
    if (filter) {
        for (const std::string& territory : *filter) {
            if (const auto found = pointsByTerritory_.find(territory); found != pointsByTerritory_.end()) {
                asked.insert(asked.end(), found->second.begin(), found->second.end());
            }
        }
        std::ranges::sort(asked, {}, [this](const std::string& id) { return points_.at(id).order; });
    }
    std::vector<Json> points;
    // Without a filter every point is listed in creation order. listPage then applies the same
    // filter again, and each built point passes it because each carries its own territory.
    for (const std::string& id : filter ? asked : pointOrder_) {
        points.push_back(pointResource(id));
    }
    return listPage(request, points);
}

std::optional<HttpResponse> FakeSubscriptionPrices::relationshipRefusal(const Json& relationships,
                                                                        bool pointRequired) const
{
    // Checks run in order: subscription, then price point (skipped when it is absent and not
    // required), then territory. The first failure is the answer.
    const std::string subscription = ascRelatedId(relationships, "subscription");
    if (subscription != subscriptionId_) {
        return notFoundEntity("subscriptions", subscription, "/data/relationships/subscription");
    }
    const std::string pointId = ascRelatedId(relationships, "subscriptionPricePoint");
    if (pointId.empty() && !pointRequired) {
        return std::nullopt;
    }
    const auto point = points_.find(pointId);
    if (point == points_.end()) {
        return notFoundEntity("subscriptionPricePoints", pointId, "/data/relationships/subscriptionPricePoint");
    }
    const std::string territory = ascRelatedId(relationships, "territory");
    // When the body names no territory, the point's own territory stands unchecked.
    if (!territory.empty() && territory != point->second.territory) {
        return ascEntityError(409, "ENTITY_ERROR.RELATIONSHIP.INVALID",
                              "The price point '" + pointId + "' is not a price point of the territory '" + territory
                                  + "'.",
                              "/data/relationships/territory");
    }
    return std::nullopt;
}

bool FakeSubscriptionPrices::inMonthlyPlan(const std::string& territory) const
{
    for (const Json& availability : planAvailabilities_) {
        // Only MONTHLY availabilities count; a territory listed under another plan type gives
        // false.
        if (availability.at("attributes").value("planType", "") != "MONTHLY") {
            continue;
        }
        for (const Json& listed : availability.at("relationships").at("availableTerritories").at("data")) {
            if (listed.value("id", "") == territory) {
                return true;
            }
        }
    }
    return false;
}

HttpResponse FakeSubscriptionPrices::deletePrice(const FakeAscRequest& request)
{
    const std::string id = request.pathParameters.at("id");
    // The write is recorded before the lookup, so refused deletes are seen too, each with the
    // number of requests the server had in flight.
    writes_.push_back(Write{.method = "DELETE", .target = id, .body = Json(), .inFlight = server_.inFlight()});
    const auto found = std::ranges::find_if(prices_, [&](const Json& price) { return price.at("id") == id; });
    if (found == prices_.end()) {
        return FakeAppStoreConnect::resourceNotFoundResponse("subscriptionPrices");
    }
    const std::string start = ascAttributeText(*found, "startDate");
    // Only prices that start strictly after today can be deleted; a start of today, an earlier one
    // or no start at all is refused. Dates compare as text. Without a server date, any dated price
    // is later than "" and can be deleted.
    if (start.empty() || start <= server_.today().value_or("")) {
        return FakeAppStoreConnect::errorResponse(409, "ENTITY_ERROR", kEntityErrorTitle,
                                                  "Only future price changes can be deleted.");
    }
    prices_.erase(found);
    return HttpResponse{.status = 204, .headers = {}, .body = {}};
}

HttpResponse FakeSubscriptionPrices::createPrice(const FakeAscRequest& request)
{
    const Json body = request.jsonBody();
    const Json& data = body.at("data");
    const Json& relationships = data.value("relationships", Json::object());
    const std::string pointId = ascRelatedId(relationships, "subscriptionPricePoint");
    const auto point = points_.find(pointId);
    // The target is the point's territory when the point is known, and otherwise the territory
    // named in the body, so a refused post still records where it was aimed.
    writes_.push_back(
        Write{.method = "POST",
              .target = point != points_.end() ? point->second.territory : ascRelatedId(relationships, "territory"),
              .body = body,
              .inFlight = server_.inFlight()});
    if (std::optional<HttpResponse> refused = relationshipRefusal(relationships, true)) {
        return *refused;
    }
    // The point is known here, because relationshipRefusal refuses an unknown point whenever one
    // is required.
    const std::string territory = point->second.territory;
    if (std::optional<HttpResponse> refused
        = subscriptionPriceTermsRefusal(data, territory, server_.today(), inMonthlyPlan(territory))) {
        return *refused;
    }
    const std::string start = ascAttributeText(data, "startDate");
    const std::string plan = ascPlanOf(data, "planType");
    const auto sameStart = [&](const Json& price) {
        return ascRelatedId(price.at("relationships"), "territory") == territory
            && ascAttributeText(price, "startDate") == start && ascPlanOf(price, "planType") == plan;
    };
    // Whether App Store Connect replaces a scheduled price of the same day or refuses the second
    // one is not known; the fake refuses it, the stricter of the two.
    if (!start.empty() && std::ranges::any_of(prices_, sameStart)) {
        return ascEntityError(409, "ENTITY_ERROR.ATTRIBUTE.INVALID",
                              "A " + plan + " price of " + territory + " already starts on " + start + ".",
                              "/data/attributes/startDate");
    }
    // Planned refusals are consumed in the order they were planned, per territory and plan, and
    // only once every real check has passed, so a post that fails earlier consumes none.
    const auto planned = std::ranges::find_if(plannedRefusals_, [&](const PlannedRefusal& refusal) {
        return refusal.territory == territory && refusal.planType == plan;
    });
    if (planned != plannedRefusals_.end()) {
        const HttpResponse answer = planned->answer;
        plannedRefusals_.erase(planned);
        return answer;
    }
    // Only undated prices can still match here, since a dated duplicate was refused above. An
    // undated post therefore replaces the territory's current price of the same plan.
    std::erase_if(prices_, sameStart);
    const bool preserve = data.value("attributes", Json::object()).value("preserveCurrentPrice", false);
    Json attributes{{"preserved", preserve}, {"planType", plan}};
    attributes["startDate"] = start.empty() ? Json() : Json(start);
    const Json created{{"type", "subscriptionPrices"},
                       {"id", "price-" + subscriptionId_ + "-" + std::to_string(++created_)},
                       {"attributes", std::move(attributes)},
                       {"relationships",
                        Json{{"subscriptionPricePoint", relationship("subscriptionPricePoints", pointId)},
                             {"territory", relationship("territories", territory)}}}};
    // A hidden price is still answered 201 with its resource, but it is left out of the stored
    // list.
    const auto hidden = std::ranges::find(plannedHides_, std::pair{territory, plan});
    if (hidden != plannedHides_.end()) {
        plannedHides_.erase(hidden);
    } else {
        prices_.push_back(created);
    }
    return FakeAppStoreConnect::jsonResponse(201, Json{{"data", created}});
}

HttpResponse FakeSubscriptionPrices::deleteOffer(const FakeAscRequest& request)
{
    const std::string id = request.pathParameters.at("id");
    // Unlike prices, offers are deleted whatever their dates.
    writes_.push_back(Write{.method = "DELETE", .target = id, .body = Json(), .inFlight = server_.inFlight()});
    const auto found = std::ranges::find_if(offers_, [&](const Json& offer) { return offer.at("id") == id; });
    if (found == offers_.end()) {
        return FakeAppStoreConnect::resourceNotFoundResponse("subscriptionIntroductoryOffers");
    }
    offers_.erase(found);
    return HttpResponse{.status = 204, .headers = {}, .body = {}};
}

HttpResponse FakeSubscriptionPrices::createOffer(const FakeAscRequest& request)
{
    Json body = request.jsonBody();
    const Json& data = body.at("data");
    const Json& relationships = data.value("relationships", Json::object());
    const Json& attributes = data.value("attributes", Json::object());
    const std::string territory = ascRelatedId(relationships, "territory");
    writes_.push_back(Write{.method = "POST", .target = territory, .body = body, .inFlight = server_.inFlight()});
    const std::string mode = attributes.value("offerMode", "");
    // Only a free trial may omit the price point. Any other mode without one is refused as a price
    // point not found, with an empty id.
    if (std::optional<HttpResponse> refused = relationshipRefusal(relationships, mode != "FREE_TRIAL")) {
        return *refused;
    }
    if (std::optional<HttpResponse> refused
        = introductoryOfferTermsRefusal(data, territory, offers_, server_.today().value_or(""))) {
        return *refused;
    }
    const Json created
        = introductoryOfferResource("offer-" + subscriptionId_ + "-" + std::to_string(++created_), data, territory);
    offers_.push_back(created);
    return FakeAppStoreConnect::jsonResponse(201, Json{{"data", created}});
}

}  // namespace ferrolin
