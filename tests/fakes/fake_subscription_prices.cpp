#include "fakes/fake_subscription_prices.h"

#include <algorithm>

#include "foundation/number_text.h"

namespace ferrolin {
namespace {

Json relationship(const std::string& type, const std::string& id)
{
    return FakeAppStoreConnect::toOneRelationship(type, id);
}

}  // namespace

FakeSubscriptionPrices::FakeSubscriptionPrices(FakeAppStoreConnect& server, std::string subscriptionId)
    : server_(server)
    , subscriptionId_(std::move(subscriptionId))
{
    server_.route("GET", "/v1/subscriptions/{id}", [this](const FakeAscRequest& request) {
        if (request.pathParameters.at("id") != subscriptionId_) {
            return FakeAppStoreConnect::resourceNotFoundResponse("subscriptions");
        }
        const Json subscription{{"type", "subscriptions"},
                                {"id", subscriptionId_},
                                {"attributes", Json{{"name", "Pro"}, {"productId", "com.example.pro"}}}};
        return FakeAppStoreConnect::jsonResponse(200, Json{{"data", subscription}});
    });
    server_.route("GET", "/v1/subscriptions/{id}/prices", [this](const FakeAscRequest& request) {
        return server_.collectionPage(request, prices_, included_);
    });
    server_.route("GET", "/v1/subscriptions/{id}/planAvailabilities", [this](const FakeAscRequest& request) {
        return server_.collectionPage(request, planAvailabilities_);
    });
    server_.route("DELETE", "/v1/subscriptionPrices/{id}",
                  [this](const FakeAscRequest& request) { return deletePrice(request); });
    server_.route("POST", "/v1/subscriptionPrices",
                  [this](const FakeAscRequest& request) { return createPrice(request); });
    server_.route("GET", "/v1/subscriptions/{id}/introductoryOffers", [this](const FakeAscRequest& request) {
        if (request.pathParameters.at("id") != subscriptionId_) {
            return FakeAppStoreConnect::resourceNotFoundResponse("subscriptions");
        }
        return server_.collectionPage(request, offers_, offerIncluded_);
    });
    server_.route("DELETE", "/v1/subscriptionIntroductoryOffers/{id}",
                  [this](const FakeAscRequest& request) { return deleteOffer(request); });
    server_.route("POST", "/v1/subscriptionIntroductoryOffers",
                  [this](const FakeAscRequest& request) { return createOffer(request); });
}

void FakeSubscriptionPrices::addIntroductoryOffer(const std::string& id, const std::string& territory,
                                                  const std::string& pricePointId, double customerPrice,
                                                  Json attributes)
{
    offers_.push_back(Json{{"type", "subscriptionIntroductoryOffers"},
                           {"id", id},
                           {"attributes", std::move(attributes)},
                           {"relationships",
                            Json{{"subscriptionPricePoint", relationship("subscriptionPricePoints", pricePointId)},
                                 {"territory", relationship("territories", territory)}}}});
    offerIncluded_.push_back(Json{{"type", "subscriptionPricePoints"},
                                  {"id", pricePointId},
                                  {"attributes", Json{{"customerPrice", numberText(customerPrice)}}}});
    offerIncluded_.push_back(
        Json{{"type", "territories"}, {"id", territory}, {"attributes", Json{{"currency", "EUR"}}}});
}

HttpResponse FakeSubscriptionPrices::deleteOffer(const FakeAscRequest& request)
{
    const std::string id = request.pathParameters.at("id");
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
    const Json& relationships = body["data"]["relationships"];
    const std::string territory = relationships["territory"]["data"]["id"].get<std::string>();
    writes_.push_back(Write{.method = "POST", .target = territory, .body = body, .inFlight = server_.inFlight()});
    const Json created{{"type", "subscriptionIntroductoryOffers"},
                       {"id", "offer-created-" + std::to_string(writes_.size())},
                       {"attributes", body["data"]["attributes"]},
                       {"relationships",
                        Json{{"subscriptionPricePoint", relationships["subscriptionPricePoint"]},
                             {"territory", relationships["territory"]}}}};
    offers_.push_back(created);
    return FakeAppStoreConnect::jsonResponse(201, Json{{"data", created}});
}

void FakeSubscriptionPrices::addPrice(const std::string& id, const std::string& territory, const std::string& planType,
                                      double customerPrice, const std::string& startDate)
{
    const std::string pointId = "point-" + id;
    prices_.push_back(Json{{"type", "subscriptionPrices"},
                           {"id", id},
                           {"attributes", Json{{"startDate", startDate}, {"preserved", false}, {"planType", planType}}},
                           {"relationships",
                            Json{{"subscriptionPricePoint", relationship("subscriptionPricePoints", pointId)},
                                 {"territory", relationship("territories", territory)}}}});
    included_.push_back(Json{{"type", "subscriptionPricePoints"},
                             {"id", pointId},
                             {"attributes", Json{{"customerPrice", numberText(customerPrice)}}}});
    included_.push_back(Json{{"type", "territories"}, {"id", territory}, {"attributes", Json{{"currency", "EUR"}}}});
}

void FakeSubscriptionPrices::addPlanAvailability(const std::string& planType,
                                                 const std::vector<std::string>& territories)
{
    Json data = Json::array();
    for (const std::string& territory : territories) {
        data.push_back(Json{{"type", "territories"}, {"id", territory}});
    }
    planAvailabilities_.push_back(Json{{"type", "subscriptionPlanAvailabilities"},
                                       {"id", "availability-" + std::to_string(planAvailabilities_.size() + 1)},
                                       {"attributes", Json{{"planType", planType}}},
                                       {"relationships", Json{{"availableTerritories", Json{{"data", data}}}}}});
}

std::vector<Json> FakeSubscriptionPrices::postedBodies() const
{
    std::vector<Json> bodies;
    for (const Write& write : writes_) {
        if (write.method == "POST") {
            bodies.push_back(write.body);
        }
    }
    return bodies;
}

HttpResponse FakeSubscriptionPrices::deletePrice(const FakeAscRequest& request)
{
    const std::string id = request.pathParameters.at("id");
    writes_.push_back(Write{.method = "DELETE", .target = id, .body = Json(), .inFlight = server_.inFlight()});
    const auto found
        = std::find_if(prices_.begin(), prices_.end(), [&](const Json& price) { return price.at("id") == id; });
    if (found == prices_.end()) {
        return FakeAppStoreConnect::resourceNotFoundResponse("subscriptionPrices");
    }
    prices_.erase(found);
    return HttpResponse{.status = 204, .headers = {}, .body = {}};
}

HttpResponse FakeSubscriptionPrices::createPrice(const FakeAscRequest& request)
{
    Json body = request.jsonBody();
    const std::string territory = body["data"]["relationships"]["territory"]["data"]["id"].get<std::string>();
    writes_.push_back(Write{.method = "POST", .target = territory, .body = body, .inFlight = server_.inFlight()});
    const Json created{{"type", "subscriptionPrices"},
                       {"id", "created-" + std::to_string(writes_.size())},
                       {"attributes", body["data"]["attributes"]}};
    return FakeAppStoreConnect::jsonResponse(201, Json{{"data", created}});
}

}  // namespace ferrolin
