#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_app_store_connect.h"
#include "fakes/fake_asc_products.h"
#include "fakes/fake_price_point_ladders.h"
#include "fakes/test_ec_key.h"
#include "foundation/json.h"
#include "services/support/sleeper.h"

namespace ferrolin {

// An App Store Connect account on the fake server: one app with one auto-renewable subscription
// and one in-app purchase, whose price-point ladders cover the given territories, and the API
// key that the server knows. The ladder export's tests and benchmark build on it.
struct AppleLadderAccount {
    static constexpr const char* kKeyId = "2X9R4HXF34";
    static constexpr const char* kIssuerId = "57246542-96fe-1a63-e053-0824d011072a";
    static constexpr const char* kAppId = "1500000001";
    static constexpr const char* kSubscriptionId = "6450000001";
    static constexpr const char* kInAppPurchaseId = "6460000001";

    // The sleeper of the server's latency is not owned and must outlive the account.
    AppleLadderAccount(Sleeper& serverSleeper, std::vector<FakePricePointLadders::Territory> territories,
                       int pricedPointsPerTerritory)
        : server(serverSleeper)
        , ladders(server, kSubscriptionId, kInAppPurchaseId, std::move(territories), pricedPointsPerTerritory)
    {
        server.addApiKey(kKeyId, kIssuerId, key.publicPem);
        server.addApp(Json{{"type", "apps"},
                           {"id", kAppId},
                           {"attributes", Json{{"name", "Example"}, {"bundleId", "com.example.app"}}}});
        products.addSubscriptionGroup(
            kAppId,
            Json{{"type", "subscriptionGroups"}, {"id", "7000000001"}, {"attributes", {{"referenceName", "Pro"}}}});
        products.addSubscription("7000000001", FakeAscProducts::subscription(kSubscriptionId, "com.example.pro"));
        products.addInAppPurchase(kAppId, FakeAscProducts::inAppPurchase(kInAppPurchaseId, "com.example.coins"));
    }

    // The territory list asset ("assets/data/apple_territories.json") of the account's territories.
    [[nodiscard]] std::string territoryListText() const
    {
        Json list = Json::array();
        for (const FakePricePointLadders::Territory& territory : ladders.territories()) {
            list.push_back(Json{{"code", territory.code}, {"name", territory.code}, {"currency", territory.currency}});
        }
        return compactText(Json{{"territories", list}});
    }

    FakeAppStoreConnect server;
    TestEcKey key = TestEcKey::generateP256();
    FakeAscProducts products{server};
    // Constructed after the products, so that its routes answer the price points.
    FakePricePointLadders ladders;
};

}  // namespace ferrolin
