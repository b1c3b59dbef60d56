#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/google_client_harness.h"
#include "fakes/google_play_resources.h"
#include "fakes/held_request_support.h"
#include "fakes/static_price_point_asset.h"
#include "fakes/task_test_support.h"
#include "models/pricing_models.h"

// Destroys the Google Play client while the fake server holds its requests, then lets the answers
// come: the suspended coroutines must end without touching the client (run under
// AddressSanitizer to see any access).

namespace ferrolin {
namespace {

using test::failureOf;
using test::settle;
using namespace google_resources;

constexpr const char* kConnection = "conn-g";
constexpr const char* kConvertPath = "/androidpublisher/v3/applications/com.example.one/pricing:convertRegionPrices";

TEST(GoogleLifetime, AClientDestroyedWhileItsRequestsAreHeldIsNeverTouched)
{
    GoogleClientHarness h;
    h.assets.put(LocalAssetRepository::kSubscriptionLadderAsset, staticPricePointAsset({{"USA", {0.99}}}));
    h.storeConnectionKeyFile(kConnection);
    h.tokenStore.put(SecureTokenStore::connectionTokenKey(kConnection, "packages", StorePlatform::google),
                     "com.example.one,com.example.two");
    for (const char* package : {"com.example.one", "com.example.two"}) {
        h.server.addSubscription(
            package,
            subscription(package, "premium", "Premium", {basePlan("monthly", {regionalPrice("JP", "JPY", 800)})}));
    }
    auto client = std::make_unique<GooglePlayClient>(h.tokenStore, h.assetRepository, h.server, h.errorLogger, h.clock,
                                                     h.sleeper, h.quentra, GoogleClientHarness::testEndpoints());
    PricingEntity entity{.id = "com.example.one|subscription|premium|monthly",
                         .type = EntityType::subscription,
                         .platform = StorePlatform::google,
                         .connectionId = kConnection};
    entity.basePlanId = "monthly";
    TerritoryPricing row{.countryCode = "JP", .iso3Code = "JPN", .currencyCode = "JPY"};
    row.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = 800};
    row.newPricePoint = ApplePricePoint{.id = "new", .customerPrice = 900};

    // Answers come one round at a time until the write asks for the regions version, which the
    // client would keep once it came.
    h.server.holdResponses();
    QCoro::Task<std::vector<TerritoryWriteOutcome>> write = client->updatePrices(entity, {row}, {});
    QCoro::Task<GoogleFetchResult> catalogue = client->fetchEntities(kConnection);
    for (int round = 0; round < 20 && h.server.requestCount("POST", kConvertPath) == 0; ++round) {
        settle();
        if (h.server.requestCount("POST", kConvertPath) == 0) {
            h.server.releaseResponses();
            h.server.holdResponses();
        }
    }
    settle();
    ASSERT_EQ(h.server.requestCount("POST", kConvertPath), 1);
    ASSERT_EQ(h.server.heldCount(), 2);
    client.reset();
    h.server.releaseResponses();

    EXPECT_EQ(failureOf(std::move(write)), "GooglePlayClient was destroyed while its work was running.");
    EXPECT_EQ(h.server.requestCount("PATCH", "/androidpublisher/v3/applications/com.example.one/subscriptions/premium"),
              0);
    // Started, and nothing after: the destroyed client sent no outcome.
    EXPECT_EQ(h.quentra.calls().size(), 1u);
    const GoogleFetchResult read = waitFor(std::move(catalogue));
    ASSERT_FALSE(read.errors.empty());
    EXPECT_EQ(read.errors.back(), "The Google Play client was closed before the read finished");
    EXPECT_TRUE(h.errorLogger.apiErrors().empty());
}

}  // namespace
}  // namespace ferrolin
