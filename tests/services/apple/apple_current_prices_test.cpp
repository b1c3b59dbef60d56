/*
 * Tests AppleClient's current-price reads through AppleClientHarness and its fake App Store
 * Connect server. fetchCurrentPrices is lenient: after credentials it logs a failure and answers
 * with what it has, possibly empty. fetchCurrentPricesOrFail throws Error instead. In-app
 * purchases and non-renewing subscriptions are priced from their price schedule, and subscriptions
 * from their price list. Purchasable price points are never requested. The fixture saves
 * credentials for the connection and captures "AppleClient" log lines so tests can check what was
 * logged.
 */
#include "services/apple/apple_current_prices.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/fake_asc_products.h"
#include "fakes/fake_in_app_purchase_prices.h"
#include "fakes/fake_subscription_prices.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "models/pricing_entity.h"
#include "support/scoped_time_zone.h"

namespace ferrolin {
namespace {

constexpr const char* kPurchaseId = "6450000101";
constexpr const char* kSubscriptionId = "6450000001";
constexpr const char* kConnectionId = "conn-1";

// Exact text expected when the connection has no saved credentials.
const std::string kCredentialsMissing
    = "Exception: Apple credentials not found. Please open Connections and save your API Key ID, Issuer ID, and "
      "Private Key.";

// Binds each entity to kConnectionId, the id under which the fixture saves credentials.
PricingEntity appleEntity(EntityType type, const std::string& resourceId)
{
    return test::appleProduct(type, resourceId, kConnectionId);
}

// A price of a schedule says how the schedule sets it; any other price does not.
StorePrice price(const std::string& territory, const std::string& currency, double amount,
                 SchedulePriceOrigin origin = SchedulePriceOrigin::unknown)
{
    // origin defaults to unknown, which is what subscription prices are expected to carry.
    return StorePrice{.territoryCode = territory, .currencyCode = currency, .amount = amount, .origin = origin};
}

constexpr SchedulePriceOrigin kBase = SchedulePriceOrigin::base;
constexpr SchedulePriceOrigin kAutomatic = SchedulePriceOrigin::automatic;

struct CurrentPricesFixture {
    AppleClientHarness h;  // now is 2026-03-01 12:00 UTC
    ScopedLogCapture capture;

    // Saving credentials up front lets every read get past the credential step.
    CurrentPricesFixture() { h.storeConnectionCredentials(kConnectionId); }

    std::vector<StorePrice> read(const PricingEntity& entity) { return waitFor(h.client.fetchCurrentPrices(entity)); }

    [[nodiscard]] std::vector<std::string> lines() { return capture.sink().messages("AppleClient"); }

    // Exact-line match; prefix checks use lines() directly.
    [[nodiscard]] bool logged(const std::string& line)
    {
        const std::vector<std::string> all = lines();
        return std::ranges::find(all, line) != all.end();
    }
};

TEST(AppleCurrentPrices, EntitiesWithNothingToReadAnswerEmptyWithoutARequest)
{
    struct Case {
        std::string name;
        PricingEntity entity;
        bool withCredentials;
        bool readsCredentials;
        std::optional<std::string> failure;
    };
    PricingEntity google = appleEntity(EntityType::inAppPurchase, kPurchaseId);
    google.platform = StorePlatform::google;
    const std::vector<Case> cases{
        {"a Google entity", google, true, false, std::nullopt},
        {"an Apple entity without product or resource id", appleEntity(EntityType::inAppPurchase, ""), true, false,
         std::nullopt},
        {"an app price", appleEntity(EntityType::appPrice, "base"), true, true, std::nullopt},
        {"an app price of a connection without credentials", appleEntity(EntityType::appPrice, "base"), false, true,
         kCredentialsMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleClientHarness h;
        if (c.withCredentials) {
            h.storeConnectionCredentials(kConnectionId);
        }
        // Seeded with a dummy price, so an empty result shows the call really answered empty.
        std::vector<StorePrice> prices{price("X", "Y", 1)};
        std::string failure;
        try {
            prices = waitFor(h.client.fetchCurrentPrices(c.entity));
        } catch (const std::exception& e) {
            failure = errorText(e);
        }
        EXPECT_EQ(failure, c.failure.value_or(""));
        if (!c.failure) {
            EXPECT_TRUE(prices.empty());
        }
        EXPECT_TRUE(h.server.requests().empty());
        // readKeys shows whether credentials were looked up: the app price reads them but sends
        // nothing.
        EXPECT_EQ(h.tokenStore.readKeys().empty(), !c.readsCredentials);
    }
}

TEST(AppleCurrentPrices, AFailureAfterTheCredentialsIsLoggedAndAnswersEmpty)
{
    CurrentPricesFixture f;
    // Only a resource id: the subscription is read directly, and that read fails after its retries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        f.h.server.enqueue("GET", std::string("/v1/subscriptions/") + kSubscriptionId,
                           FakeAppStoreConnect::errorResponse(500, "UNEXPECTED_ERROR", "An unexpected error occurred.",
                                                              "An unexpected error occurred on the server side."));
    }
    const PricingEntity entity = appleEntity(EntityType::subscription, kSubscriptionId);

    EXPECT_TRUE(f.read(entity).empty());
    EXPECT_EQ(f.h.server.requestCount("GET", std::string("/v1/subscriptions/") + kSubscriptionId), 3);
    // Only the prefix is checked; the text after "(HTTP 500). " is not compared.
    const std::string prefix = "ASC fetch current prices failed for " + entity.id
        + ": Failed to fetch /v1/subscriptions/" + kSubscriptionId + " (HTTP 500). ";
    const std::vector<std::string> lines = f.lines();
    EXPECT_TRUE(std::ranges::any_of(lines, [&](const std::string& line) { return line.starts_with(prefix); }));
}

TEST(AppleCurrentPrices, AReadForAWriteFailsWhereTheLenientReadAnswersWithLess)
{
    const HttpResponse forbidden = FakeAppStoreConnect::errorResponse(
        403, "FORBIDDEN_ERROR", "This request is forbidden.", "The API key in use does not allow this request");
    const HttpResponse unexpected = FakeAppStoreConnect::errorResponse(
        500, "UNEXPECTED_ERROR", "An unexpected error occurred.", "An unexpected error occurred on the server side.");
    const std::string purchase = std::string("/v2/inAppPurchases/") + kPurchaseId;
    struct Case {
        std::string name;
        EntityType type;
        std::string failingPath;
        HttpResponse failure;
        int failures;
        std::vector<StorePrice> lenient;
    };
    const std::vector<Case> cases{
        {"the purchase", EntityType::inAppPurchase, purchase, forbidden, 1, {}},
        {"the purchase's schedule", EntityType::inAppPurchase, purchase + "/iapPriceSchedule", forbidden, 1, {}},
        {"the schedule's manual prices",
         EntityType::nonRenewingSubscription,
         std::string("/v1/inAppPurchasePriceSchedules/schedule-") + kPurchaseId + "/manualPrices",
         forbidden,
         1,
         {price("FRA", "EUR", 1.09, kAutomatic)}},
        {"the subscription",
         EntityType::subscription,
         std::string("/v1/subscriptions/") + kSubscriptionId,
         unexpected,
         3,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool forWrite : {false, true}) {
            SCOPED_TRACE(forWrite ? "for a write" : "lenient");
            CurrentPricesFixture f;
            FakeInAppPurchasePrices store{f.h.server, kPurchaseId, "NON_RENEWING_SUBSCRIPTION"};
            store.addSchedulePrice("manualPrices", {.territory = "USA", .customerPrice = 0.99, .currency = "USD"});
            store.addSchedulePrice("automaticPrices", {.territory = "FRA", .customerPrice = 1.09, .currency = "EUR"});
            for (int i = 0; i < c.failures; ++i) {
                f.h.server.enqueue("GET", c.failingPath, c.failure);
            }
            const PricingEntity entity
                = appleEntity(c.type, c.type == EntityType::subscription ? kSubscriptionId : kPurchaseId);

            if (forWrite) {
                // The same failure that the lenient read absorbs must throw here.
                EXPECT_THROW((void)waitFor(f.h.client.fetchCurrentPricesOrFail(entity)), Error);
            } else {
                EXPECT_EQ(f.read(entity), c.lenient);
            }
            // At least one request to the failing path shows the failure was actually reached.
            EXPECT_GE(f.h.server.requestCount("GET", c.failingPath), 1);
        }
    }
    // Without a failure both reads answer alike.
    CurrentPricesFixture f;
    FakeInAppPurchasePrices store{f.h.server, kPurchaseId};
    store.addSchedulePrice("manualPrices", {.territory = "USA", .customerPrice = 0.99, .currency = "USD"});
    const PricingEntity entity = appleEntity(EntityType::inAppPurchase, kPurchaseId);
    EXPECT_EQ(waitFor(f.h.client.fetchCurrentPricesOrFail(entity)), f.read(entity));
    EXPECT_EQ(f.read(entity), (std::vector<StorePrice>{price("USA", "USD", 0.99, kBase)}));
}

TEST(AppleCurrentPrices, InAppPurchasesTakeTheScheduleAndNeverPricePoints)
{
    struct Case {
        std::string name;
        bool withSchedulePrices;
        std::vector<StorePrice> expected;
    };
    const std::vector<Case> cases{
        {"the schedule's prices win", true, {price("FRA", "EUR", 1.09, kAutomatic), price("USA", "USD", 0.99, kBase)}},
        // What a purchase could be sold at, across territories, is still not what it is sold at.
        {"an empty schedule with price points over two territories", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentPricesFixture f;
        FakeInAppPurchasePrices store{f.h.server, kPurchaseId};
        store.addPricePoint("USA", "10001", 0.99);
        store.addPricePoint("USA", "10002", 1.99);
        store.addPricePoint("FRA", "10001", 1.09);
        if (c.withSchedulePrices) {
            store.addSchedulePrice("manualPrices", {.territory = "USA", .customerPrice = 0.99, .currency = "USD"});
            store.addSchedulePrice("automaticPrices", {.territory = "FRA", .customerPrice = 1.09, .currency = "EUR"});
        }

        EXPECT_EQ(f.read(appleEntity(EntityType::inAppPurchase, kPurchaseId)), c.expected);
        // Price points exist for both territories but are never asked for.
        EXPECT_EQ(f.h.server.requestCount("GET", std::string("/v2/inAppPurchases/") + kPurchaseId + "/pricePoints"), 0);
    }
}

TEST(AppleCurrentPrices, NonRenewingSubscriptionsReadTheScheduleWhateverKindTheStoreReports)
{
    CurrentPricesFixture f;
    FakeInAppPurchasePrices store{f.h.server, kPurchaseId, "CONSUMABLE"};
    store.addSchedulePrice("manualPrices",
                           {.territory = "GBR", .customerPrice = 4.49, .startDate = "2025-01-01", .currency = "GBP"});
    const PricingEntity entity = appleEntity(EntityType::nonRenewingSubscription, kPurchaseId);

    // A manual price with a start date keeps the manual origin. The store's CONSUMABLE kind does
    // not change the path; it only leads to a logged mismatch.
    EXPECT_EQ(f.read(entity), (std::vector<StorePrice>{price("GBR", "GBP", 4.49, SchedulePriceOrigin::manual)}));
    EXPECT_TRUE(f.logged("Resolved IAP type CONSUMABLE is not NON_RENEWING_SUBSCRIPTION for " + entity.id));
}

TEST(AppleCurrentPrices, SubscriptionsTakeTheirPriceListElseEndEmpty)
{
    struct Case {
        std::string name;
        bool withPrice;
        std::vector<StorePrice> expected;
        bool endsAfterEverySource;
    };
    const std::vector<Case> cases{
        {"the price list", true, {price("USA", "USD", 9.99)}, false},
        {"every source empty", false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentPricesFixture f;
        FakeAscProducts products{f.h.server};
        products.addSubscription("g1", FakeAscProducts::subscription(kSubscriptionId, "com.example.pro"));
        products.addIncludable(FakeAscProducts::territory("USA", "USD"));
        // Purchasable points are never a current price.
        products.addSubscriptionPricePoint(kSubscriptionId,
                                           FakeAscProducts::subscriptionPricePoint("point-2", "USA", "4.99"));
        if (c.withPrice) {
            // price-1 refers to point-1, which supplies the 9.99 amount; the USA territory
            // supplies USD.
            products.addIncludable(FakeAscProducts::subscriptionPricePoint("point-1", "USA", "9.99"));
            products.addSubscriptionPrice(
                kSubscriptionId,
                FakeAscProducts::subscriptionPrice("price-1", "USA", "point-1", std::nullopt, "UPFRONT"));
        }

        EXPECT_EQ(f.read(appleEntity(EntityType::subscription, kSubscriptionId)), c.expected);
        // The message is logged only after both the subscription and the in-app purchase paths
        // came back empty.
        EXPECT_EQ(f.logged("no current prices found via subscription nor IAP paths"), c.endsAfterEverySource);
        EXPECT_EQ(f.h.server.requestCount("GET", std::string("/v1/subscriptions/") + kSubscriptionId + "/pricePoints"),
                  0);
    }
}

TEST(AppleCurrentPrices, APriceOfTomorrowInCaliforniaIsNotCurrentInTokyo)
{
    // At 20:00 UTC Tokyo is on 2026-03-02 and California still on 2026-03-01, the day App Store
    // Connect goes by.
    const test::ScopedTimeZone zone("Asia/Tokyo");
    CurrentPricesFixture f;
    f.h.clock.set(DateTime::utc(2026, 3, 1, 20));
    FakeSubscriptionPrices store{f.h.server, kSubscriptionId};
    store.addPrice("usa-now", "USA", "UPFRONT", 9.99, "2025-01-01");
    // Had Tokyo's date decided, this 12.99 price would already be current; only the 9.99 price is
    // expected.
    store.addPrice("usa-0302", "USA", "UPFRONT", 12.99, "2026-03-02");

    EXPECT_EQ(f.read(appleEntity(EntityType::subscription, kSubscriptionId)),
              (std::vector<StorePrice>{price("USA", "USD", 9.99)}));
}

}  // namespace
}  // namespace ferrolin
