/*
 * Generates price-point ladders on demand and serves them through the routes the constructor
 * registers. A territory's position in the list fixes a price factor and a tier fixes a base
 * price, so a point's price, proceeds and id follow from territory index and tier alone.
 * pricePoints resolves the asked territories and answers 503 if any of them fails; otherwise it
 * builds tiers 10000 through 10000 plus the priced count, lets the tamper hook change them, trims
 * the fields and pages the result. Untampered answers are kept per URL and answered again
 * unchanged.
 */
#include "fakes/fake_price_point_ladders.h"

#include <algorithm>
#include <cmath>

#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/apple_price_point_ids.h"

namespace ferrolin {
namespace {

constexpr int kFreeTier = 10000;

}  // namespace

FakePricePointLadders::FakePricePointLadders(FakeAppStoreConnect& server, std::string subscriptionId,
                                             std::string inAppPurchaseId, std::vector<Territory> territories,
                                             int pricedPointsPerTerritory)
    : server_(server)
    , subscriptionId_(std::move(subscriptionId))
    , inAppPurchaseId_(std::move(inAppPurchaseId))
    , territories_(std::move(territories))
    , pricedPoints_(pricedPointsPerTerritory)
{
    // Every territory is listed in the order given, trimmed to the fields the request asks for.
    server_.route("GET", "/v1/territories", [this](const FakeAscRequest& request) {
        std::vector<Json> resources;
        for (const Territory& territory : territories_) {
            resources.push_back(territoryResource(territory, request));
        }
        return server_.collectionPage(request, resources);
    });
    server_.route("GET", "/v1/subscriptions/{id}/pricePoints", [this](const FakeAscRequest& request) {
        // Only the one subscription id is known; any other id answers 404.
        if (request.pathParameters.at("id") != subscriptionId_) {
            return FakeAppStoreConnect::resourceNotFoundResponse("subscriptions");
        }
        return pricePoints(request, "subscriptionPricePoints", subscriptionId_);
    });
    server_.route("GET", "/v2/inAppPurchases/{id}/pricePoints", [this](const FakeAscRequest& request) {
        if (request.pathParameters.at("id") != inAppPurchaseId_) {
            return FakeAppStoreConnect::resourceNotFoundResponse("inAppPurchases");
        }
        return pricePoints(request, "inAppPurchasePricePoints", inAppPurchaseId_);
    });
}

double FakePricePointLadders::customerPrice(std::size_t territoryIndex, int tier)
{
    // Steps of at least 0.10 stay rising after rounding to cents.
    const double usd = 0.29 + 0.10 * (tier - kFreeTier - 1);
    // The factor cycles every seven territories: index 0 gives 1.0, index 2 gives 1.74 and index 7
    // gives 1.0 again. Tier 10003 at index 2 is 0.49 × 1.74 = 0.8526, rounded to 0.85.
    const double factor = 1.0 + 0.37 * static_cast<double>(territoryIndex % 7);
    return std::round(usd * factor * 100.0) / 100.0;
}

Json FakePricePointLadders::territoryResource(const Territory& territory, const FakeAscRequest& request)
{
    Json resource{
        {"type", "territories"}, {"id", territory.code}, {"attributes", Json{{"currency", territory.currency}}}};
    FakeAppStoreConnect::keepRequestedFields(resource, request);
    return resource;
}

Json FakePricePointLadders::pointResource(const std::string& pointType, const std::string& productId,
                                          std::size_t territoryIndex, int tier) const
{
    const std::string& territory = territories_[territoryIndex].code;
    // The free tier does not use customerPrice, whose formula would give it 0.19.
    const double price = tier == kFreeTier ? 0.0 : customerPrice(territoryIndex, tier);
    // Proceeds are 85% of the price; only subscription points also carry year-two proceeds.
    Json attributes{{"customerPrice", numberText(price)}, {"proceeds", numberText(price * 0.85)}};
    if (pointType == "subscriptionPricePoints") {
        attributes["proceedsYear2"] = numberText(price * 0.85);
    }
    return Json{
        {"type", pointType},
        {"id", encodeIapPricePointId(territory, std::to_string(tier), productId)},
        {"attributes", std::move(attributes)},
        {"relationships", Json{{"territory", FakeAppStoreConnect::toOneRelationship("territories", territory)}}}};
}

HttpResponse FakePricePointLadders::pricePoints(const FakeAscRequest& request, const std::string& pointType,
                                                const std::string& productId) const
{
    std::vector<std::string> asked;
    // With a filter, only the named territories are answered, in the filter's order; a code named
    // twice is answered twice.
    if (const std::optional<std::string> filter = request.queryValue("filter[territory]")) {
        asked = split(*filter, ",");
    } else {
        for (const Territory& territory : territories_) {
            asked.push_back(territory.code);
        }
    }
    for (const std::string& code : asked) {
        // Checked before the cache, so failTerritory takes effect even for a URL that was already
        // answered.
        if (failing_.contains(code)) {
            return FakeAppStoreConnect::errorResponse(503, "SERVICE_UNAVAILABLE", "Service Unavailable",
                                                      "The service is temporarily unavailable. Try again later.");
        }
    }
    // Keyed by the whole URL, so another cursor or limit builds its answer anew.
    if (const auto answered = answers_.find(request.raw.url); answered != answers_.end()) {
        return answered->second;
    }
    const std::vector<std::string> include = split(request.queryValue("include").value_or(""), ",");
    const bool withTerritory = std::ranges::find(include, "territory") != include.end();
    std::vector<Json> items;
    std::vector<Json> included;
    for (const std::string& code : asked) {
        const auto found = std::ranges::find_if(territories_, [&](const Territory& t) { return t.code == code; });
        // Unknown territory codes are skipped instead of refused.
        if (found == territories_.end()) {
            continue;
        }
        const auto index = static_cast<std::size_t>(found - territories_.begin());
        std::vector<Json> points;
        // The bound is inclusive, so 3 priced points give tiers 10000 to 10003, four points in
        // all.
        for (int tier = kFreeTier; tier <= kFreeTier + pricedPoints_; ++tier) {
            points.push_back(pointResource(pointType, productId, index, tier));
        }
        // The hook sees the full resources, before the requested fields are kept.
        if (tamper_) {
            tamper_(code, points);
        }
        for (Json& point : points) {
            FakeAppStoreConnect::keepRequestedFields(point, request);
            items.push_back(std::move(point));
        }
        if (withTerritory) {
            included.push_back(territoryResource(*found, request));
        }
    }
    HttpResponse response = server_.collectionPage(request, items, included);
    // Tampered answers are never cached, and setTamper clears the cache so that answers built
    // earlier are not reused.
    if (!tamper_) {
        answers_.emplace(request.raw.url, response);
    }
    return response;
}

}  // namespace ferrolin
