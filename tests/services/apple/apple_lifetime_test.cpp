#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_price_writing_harness.h"
#include "fakes/fake_in_app_purchase_prices.h"
#include "fakes/held_request_support.h"
#include "fakes/task_test_support.h"
#include "models/pricing_models.h"
#include "services/apple/apple_transport.h"
#include "services/support/task_helpers.h"

// Destroys App Store services while the fake server holds their request, then lets the answer
// come: the suspended coroutines must end without touching what was destroyed (run under
// AddressSanitizer to see any access).

namespace ferrolin {
namespace {

// A price point id of the store's form: base64 of {"s":"1","t":"USA","p":"10001"}.
const std::string kLifetimePointId = "eyJzIjoiMSIsInQiOiJVU0EiLCJwIjoiMTAwMDEifQ";

using namespace std::chrono_literals;
using test::failureOf;
using test::settle;

TEST(AppleLifetime, ATransportDestroyedWhileItsRequestsAreHeldIsNeverTouched)
{
    AppleClientHarness h;
    const std::string token = h.token();
    auto transport = std::make_unique<AppleTransport>(h.server, h.clientSleeper, h.errorLogger, h.server.baseUrl());
    h.server.holdResponses();

    QCoro::Task<Json> read = transport->getJson(token, "/v1/apps");
    QCoro::Task<Json> joined = transport->getJson(token, "/v1/apps");
    // A body App Store Connect would take.
    const Json price{{"data",
                      {{"type", "subscriptionPrices"},
                       {"relationships",
                        {{"subscription", {{"data", {{"type", "subscriptions"}, {"id", "1"}}}}},
                         {"subscriptionPricePoint",
                          {{"data", {{"type", "subscriptionPricePoints"}, {"id", kLifetimePointId}}}}}}}}}};
    QCoro::Task<Json> write = transport->postJson(price, token, "/v1/subscriptionPrices", Repeatable::no);
    QCoro::Task<std::vector<Json>> pages = transport->fetchCollection(token, "/v1/apps", pageOf200());
    settle();
    ASSERT_EQ(h.server.heldCount(), 3);
    transport.reset();
    h.server.releaseResponses();

    const std::string destroyed = "AppleTransport was destroyed while its work was running.";
    EXPECT_EQ(failureOf(std::move(read)), destroyed);
    EXPECT_EQ(failureOf(std::move(joined)), destroyed);
    EXPECT_EQ(failureOf(std::move(write)), destroyed);
    EXPECT_EQ(failureOf(std::move(pages)), destroyed);
    EXPECT_TRUE(h.errorLogger.apiErrors().empty());
}

TEST(AppleLifetime, APriceWriterDestroyedWhileItsPostIsHeldIsNeverTouched)
{
    ApplePriceWritingHarness h;
    const std::string purchaseId = "6450000101";
    FakeInAppPurchasePrices store{h.server, purchaseId};
    store.addPricePoint("FRA", "10006", 5.99);
    store.addPricePoint("USA", "10006", 5.99);
    // The schedule replaces the whole list, so the base territory needs a price from now on.
    store.addManualPrice({.territory = "USA",
                          .pricePointId = store.pricePointId("USA", "10006"),
                          .startDate = std::nullopt,
                          .endDate = std::nullopt});
    h.storeConnectionCredentials("conn-1");
    auto client = std::make_unique<AppStoreConnectClient>(h.tokenStore, h.server, h.clientSleeper, h.errorLogger,
                                                          h.clock, h.localAssets, h.assets, h.quentra);
    PricingEntity purchase;
    purchase.id = "com.example.app|inAppPurchase|" + purchaseId;
    purchase.type = EntityType::inAppPurchase;
    purchase.connectionId = "conn-1";
    TerritoryPricing row;
    row.iso3Code = "FRA";
    row.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = 4.99};
    row.newPricePoint = ApplePricePoint{.id = store.pricePointId("FRA", "10006"), .customerPrice = 5.99};

    // Every read is answered; the schedule POST is held.
    h.server.holdResponses();
    QCoro::Task<std::vector<TerritoryWriteOutcome>> write
        = client->updatePrices(purchase, nullptr, false, {row}, DateTime::utc(2026, 3, 2));
    for (int round = 0; round < 20 && h.server.requestCount("POST", AppleInAppPurchasePriceWriter::kSchedulesPath) == 0;
         ++round) {
        settle();
        if (h.server.requestCount("POST", AppleInAppPurchasePriceWriter::kSchedulesPath) == 0) {
            h.server.releaseResponses();
            h.server.holdResponses();
        }
    }
    settle();
    ASSERT_EQ(h.server.requestCount("POST", AppleInAppPurchasePriceWriter::kSchedulesPath), 1);
    ASSERT_EQ(h.server.heldCount(), 1);
    client.reset();
    h.server.releaseResponses();

    // The outermost service that notices ends the write.
    EXPECT_EQ(failureOf(std::move(write)), "ApplePriceUpdater was destroyed while its work was running.");
    // Started, and nothing after: the destroyed updater sent no outcome.
    EXPECT_EQ(h.quentra.calls().size(), 1u);
}

}  // namespace
}  // namespace ferrolin
