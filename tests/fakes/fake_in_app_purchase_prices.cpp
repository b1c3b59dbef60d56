#include "fakes/fake_in_app_purchase_prices.h"

#include "foundation/number_text.h"
#include "logic/apple_price_point_ids.h"

namespace ferrolin {
namespace {

constexpr const char* kSchedulesPath = "/v1/inAppPurchasePriceSchedules";

Json relationship(const std::string& type, const std::string& id)
{
    return FakeAppStoreConnect::toOneRelationship(type, id);
}

}  // namespace

FakeInAppPurchasePrices::FakeInAppPurchasePrices(FakeAppStoreConnect& server, std::string purchaseId,
                                                 std::string inAppPurchaseType)
    : server_(server)
    , purchaseId_(std::move(purchaseId))
    , inAppPurchaseType_(std::move(inAppPurchaseType))
{
    server_.route("GET", "/v2/inAppPurchases/{id}", [this](const FakeAscRequest& request) {
        if (request.pathParameters.at("id") != purchaseId_) {
            return FakeAppStoreConnect::resourceNotFoundResponse("inAppPurchases");
        }
        const Json purchase{
            {"type", "inAppPurchases"},
            {"id", purchaseId_},
            {"attributes",
             Json{{"name", "Gems"}, {"productId", "com.example.gems"}, {"inAppPurchaseType", inAppPurchaseType_}}}};
        return FakeAppStoreConnect::jsonResponse(200, Json{{"data", purchase}, {"included", Json::array()}});
    });
    server_.route("GET", "/v2/inAppPurchases/{id}/pricePoints",
                  [this](const FakeAscRequest& request) { return server_.collectionPage(request, pricePoints_); });
    server_.route("GET", "/v2/inAppPurchases/{id}/iapPriceSchedule", [this](const FakeAscRequest&) {
        if (!hasSchedule_) {
            return FakeAppStoreConnect::resourceNotFoundResponse("inAppPurchasePriceSchedules");
        }
        return FakeAppStoreConnect::jsonResponse(
            200, Json{{"data", Json{{"type", "inAppPurchasePriceSchedules"}, {"id", scheduleId()}}}});
    });
    server_.route("GET", kSchedulesPath, [](const FakeAscRequest&) {
        return FakeAppStoreConnect::jsonResponse(200, Json{{"data", Json::array()}});
    });
    server_.route("GET", std::string(kSchedulesPath) + "/{id}",
                  [this](const FakeAscRequest& request) { return schedule(request); });
    server_.route("GET", std::string(kSchedulesPath) + "/{id}/{relationship}", [this](const FakeAscRequest& request) {
        const std::string& name = request.pathParameters.at("relationship");
        return server_.collectionPage(request, scheduleItems_[name], scheduleIncluded_[name]);
    });
    server_.route("POST", kSchedulesPath, [this](const FakeAscRequest&) {
        return FakeAppStoreConnect::jsonResponse(
            201, Json{{"data", Json{{"type", "inAppPurchasePriceSchedules"}, {"id", scheduleId()}}}});
    });
}

std::string FakeInAppPurchasePrices::pricePointId(const std::string& territory, const std::string& tier) const
{
    return encodeIapPricePointId(territory, tier, purchaseId_);
}

void FakeInAppPurchasePrices::addPricePoint(const std::string& territory, const std::string& tier, double customerPrice)
{
    pricePoints_.push_back(Json{{"type", "inAppPurchasePricePoints"},
                                {"id", pricePointId(territory, tier)},
                                {"attributes", Json{{"customerPrice", numberText(customerPrice)}, {"proceeds", "0.7"}}},
                                {"relationships", Json{{"territory", relationship("territories", territory)}}}});
}

void FakeInAppPurchasePrices::addSchedulePrice(const std::string& relationshipName, const SchedulePrice& price)
{
    std::vector<Json>& items = scheduleItems_[relationshipName];
    const std::string pointId = pricePointId(price.territory, std::to_string(10001 + items.size()));
    Json attributes{{"manual", relationshipName == "manualPrices"}};
    attributes["startDate"] = price.startDate ? Json(*price.startDate) : Json(nullptr);
    attributes["endDate"] = price.endDate ? Json(*price.endDate) : Json(nullptr);
    items.push_back(Json{{"type", "inAppPurchasePrices"},
                         {"id", relationshipName + "-" + std::to_string(items.size() + 1)},
                         {"attributes", attributes},
                         {"relationships",
                          Json{{"inAppPurchasePricePoint", relationship("inAppPurchasePricePoints", pointId)},
                               {"territory", relationship("territories", price.territory)}}}});
    std::vector<Json>& included = scheduleIncluded_[relationshipName];
    included.push_back(Json{{"type", "inAppPurchasePricePoints"},
                            {"id", pointId},
                            {"attributes", Json{{"customerPrice", numberText(price.customerPrice)}}}});
    Json territory{{"type", "territories"}, {"id", price.territory}};
    if (price.currency) {
        territory["attributes"] = Json{{"currency", *price.currency}};
    }
    included.push_back(std::move(territory));
}

std::vector<Json> FakeInAppPurchasePrices::postedBodies() const
{
    std::vector<Json> bodies;
    for (const FakeAscRequest& request : server_.requests()) {
        if (request.raw.method == "POST" && request.path == kSchedulesPath) {
            bodies.push_back(request.jsonBody());
        }
    }
    return bodies;
}

HttpResponse FakeInAppPurchasePrices::schedule(const FakeAscRequest& request) const
{
    if (!hasSchedule_ || request.pathParameters.at("id") != scheduleId()) {
        return FakeAppStoreConnect::resourceNotFoundResponse("inAppPurchasePriceSchedules");
    }
    const Json data{{"type", "inAppPurchasePriceSchedules"},
                    {"id", scheduleId()},
                    {"relationships", Json{{"baseTerritory", relationship("territories", baseTerritory_)}}}};
    const Json territory{{"type", "territories"}, {"id", baseTerritory_}, {"attributes", Json{{"currency", "USD"}}}};
    return FakeAppStoreConnect::jsonResponse(200, Json{{"data", data}, {"included", Json::array({territory})}});
}

}  // namespace ferrolin
