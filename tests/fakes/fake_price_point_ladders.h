#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_app_store_connect.h"
#include "foundation/json.h"

namespace ferrolin {

// The price-point ladders of every territory on the fake App Store Connect server, generated
// rather than stored, so that a test can have any number of territories of any length:
// GET /v1/subscriptions/{id}/pricePoints and GET /v2/inAppPurchases/{id}/pricePoints for one
// subscription and one in-app purchase, and GET /v1/territories with their currencies. As Apple
// answers: filter[territory] takes a comma list (no filter lists every territory),
// include=territory adds the territories, fields[...] leave out the members not named, and lists
// page by "limit" and "cursor". Every territory starts with the free tier 10000 at 0.0 and rises
// from tier 10001. Register the discovery resources (apps, groups, products) through
// FakeAscProducts first: these routes then answer the price points.
class FakePricePointLadders {
public:
    struct Territory {
        std::string code;
        std::string currency;
    };
    // Changes the points of one territory's answer, to make it odd (tests of the checks).
    using Tamper = std::function<void(const std::string& territory, std::vector<Json>& points)>;

    // The server is not owned and must outlive this object.
    FakePricePointLadders(FakeAppStoreConnect& server, std::string subscriptionId, std::string inAppPurchaseId,
                          std::vector<Territory> territories, int pricedPointsPerTerritory);

    void setTamper(Tamper tamper)
    {
        tamper_ = std::move(tamper);
        answers_.clear();
    }
    // Every read of the territory's price points answers 503, as an outage would.
    void failTerritory(std::string code) { failing_.insert(std::move(code)); }

    // The price of a tier (10001 and up) in the territory at the given position of the list.
    [[nodiscard]] static double customerPrice(std::size_t territoryIndex, int tier);
    [[nodiscard]] const std::vector<Territory>& territories() const { return territories_; }

private:
    [[nodiscard]] HttpResponse pricePoints(const FakeAscRequest& request, const std::string& pointType,
                                           const std::string& productId) const;
    [[nodiscard]] static Json territoryResource(const Territory& territory, const FakeAscRequest& request);
    [[nodiscard]] Json pointResource(const std::string& pointType, const std::string& productId,
                                     std::size_t territoryIndex, int tier) const;

    FakeAppStoreConnect& server_;
    std::string subscriptionId_;
    std::string inAppPurchaseId_;
    std::vector<Territory> territories_;
    int pricedPoints_;
    Tamper tamper_;
    std::set<std::string> failing_;
    // The same URL gets the same answer while nothing is tampered with, so that a benchmark can
    // build the answers once, outside its timing, and measure the client alone.
    mutable std::map<std::string, HttpResponse> answers_;
};

}  // namespace ferrolin
