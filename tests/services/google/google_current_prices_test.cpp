#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/google_client_harness.h"
#include "fakes/google_play_resources.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/support/safe_error_service.h"

namespace ferrolin {
namespace {

using namespace google_resources;

constexpr const char* kConnection = "conn-g";
constexpr const char* kPackage = "com.example.one";

PricingEntity googleEntity(const std::string& id, EntityType type)
{
    return PricingEntity{.id = id, .type = type, .platform = StorePlatform::google, .connectionId = kConnection};
}

struct PricesFixture {
    GoogleClientHarness h;

    PricesFixture()
    {
        h.storeConnectionKeyFile(kConnection);
        h.server.addSubscription(
            kPackage,
            subscription(kPackage, "premium", "Premium",
                         {basePlan("monthly",
                                   {regionalPrice("US", "USD", 4, 500000000), regionalPrice("JP", "JPY", 800),
                                    Json{{"regionCode", "DE"}},
                                    Json{{"regionCode", ""}, {"price", FakeGooglePlay::money("EUR", 1)}},
                                    regionalPrice("FR", "", 1)}),
                          basePlan("yearly", {regionalPrice("US", "USD", 40)})}));
        h.server.addOneTimeProduct(
            kPackage,
            oneTimeProduct(
                kPackage, "coins", "Coins",
                {purchaseOption("plain", OptionKind::buy, "ACTIVE", {regionalPrice("US", "USD", 1)}),
                 purchaseOption("legacy", OptionKind::legacyBuy, "ACTIVE",
                                {regionalPrice("US", "USD", 2), regionalPrice("KR", "KRW", 1400)}),
                 purchaseOption("opt", OptionKind::rent, "INACTIVE", {regionalPrice("US", "USD", 0, 990000000)})}));
        h.server.addOneTimeProduct(kPackage, oneTimeProduct(kPackage, "unlock", "Unlock"));
    }
    [[nodiscard]] std::vector<StorePrice> prices(const PricingEntity& entity)
    {
        return waitFor(h.client.fetchCurrentPrices(entity));
    }
    [[nodiscard]] std::string failure(const PricingEntity& entity)
    {
        try {
            (void)prices(entity);
        } catch (const std::exception& e) {
            return errorText(e);
        }
        return "";
    }
};

TEST(GoogleCurrentPrices, ReadsRegionalPrices)
{
    struct Case {
        std::string name;
        PricingEntity entity;
        std::vector<StorePrice> prices;
    };
    PricingEntity monthly = googleEntity("com.example.one|subscription|premium|monthly", EntityType::subscription);
    monthly.basePlanId = "monthly";
    PricingEntity requested = googleEntity("com.example.one|inAppPurchase|coins|opt", EntityType::inAppPurchase);
    requested.purchaseOptionId = " opt ";
    PricingEntity byProductId = googleEntity("com.example.one|inAppPurchase|renamed", EntityType::inAppPurchase);
    byProductId.storeProductId = "coins";
    const std::vector<Case> cases{
        {"one base plan", monthly, {{"US", "USD", 4.5}, {"JP", "JPY", 800.0}}},
        {"every base plan without a plan id",
         googleEntity("com.example.one|subscription|premium", EntityType::subscription),
         {{"US", "USD", 4.5}, {"JP", "JPY", 800.0}, {"US", "USD", 40.0}}},
        {"the legacy-compatible buy option without a requested id",
         googleEntity("com.example.one|inAppPurchase|coins", EntityType::inAppPurchase),
         {{"US", "USD", 2.0}, {"KR", "KRW", 1400.0}}},
        {"the requested option, trimmed", requested, {{"US", "USD", 0.99}}},
        {"the store product id before the id's third part", byProductId, {{"US", "USD", 2.0}, {"KR", "KRW", 1400.0}}},
        {"a product without options",
         googleEntity("com.example.one|inAppPurchase|unlock", EntityType::inAppPurchase),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PricesFixture f;
        EXPECT_EQ(f.prices(c.entity), c.prices);
    }
}

TEST(GoogleCurrentPrices, NothingToReadMakesNoRequest)
{
    for (const PricingEntity& entity : {googleEntity("com.example.one|subscription", EntityType::subscription),
                                        googleEntity("com.example.one|appPrice|app", EntityType::appPrice)}) {
        SCOPED_TRACE(entity.id);
        PricesFixture f;
        EXPECT_EQ(f.prices(entity), std::vector<StorePrice>{});
        EXPECT_TRUE(f.h.server.requests().empty());
    }
}

TEST(GoogleCurrentPrices, ReadFailuresReachTheCaller)
{
    const std::string productPath = "/androidpublisher/v3/applications/com.example.one/oneTimeProducts/coins";
    struct Case {
        std::string name;
        std::function<void(PricesFixture&)> script;
        PricingEntity entity;
        std::string text;
        std::string code;
    };
    const PricingEntity coins = googleEntity("com.example.one|inAppPurchase|coins", EntityType::inAppPurchase);
    PricingEntity missingOption = coins;
    missingOption.purchaseOptionId = "gone";
    PricingEntity missingPlan = googleEntity("com.example.one|subscription|premium|weekly", EntityType::subscription);
    missingPlan.basePlanId = "weekly";
    const std::vector<Case> cases{
        {"403", [&](PricesFixture& f) { f.h.server.failNext("GET", productPath, FakeGooglePlay::permissionDenied()); },
         coins, "Google Play API request failed (HTTP 403): The caller does not have permission",
         "authorization_failed"},
        // Server errors and rate limits that outlast the retries.
        {"500",
         [&](PricesFixture& f) {
             for (int attempt = 0; attempt < 3; ++attempt) {
                 f.h.server.failNext("GET", productPath,
                                     FakeGooglePlay::apiError(500, "Internal error.", "backendError"));
             }
         },
         coins, "Google Play API request failed (HTTP 500): Internal error.", "store_sync_failed"},
        {"429",
         [&](PricesFixture& f) {
             for (int attempt = 0; attempt < 5; ++attempt) {
                 f.h.server.failNext("GET", productPath, FakeGooglePlay::quotaExceeded("123456"));
             }
         },
         coins, "", "rate_limited"},
        {"API disabled",
         [&](PricesFixture& f) { f.h.server.failNext("GET", productPath, FakeGooglePlay::apiDisabled("123456")); },
         coins, "", "google_play_api_disabled"},
        {"no credentials", [](PricesFixture& f) { waitFor(f.h.tokenStore.wipeAll()); }, coins,
         "Exception: Failed to create auth client", "store_sync_failed"},
        {"unknown product", [](PricesFixture&) {},
         googleEntity("com.example.one|inAppPurchase|nothing", EntityType::inAppPurchase),
         "Google Play API request failed (HTTP 404): Requested entity was not found.", "store_sync_failed"},
        {"purchase option the product lacks", [](PricesFixture&) {}, missingOption,
         "Bad state: Purchase option gone was not found for product coins.", "store_sync_failed"},
        {"base plan the subscription lacks", [](PricesFixture&) {}, missingPlan,
         "Bad state: Base plan weekly was not found for product premium.", "store_sync_failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PricesFixture f;
        ScopedLogCapture log;
        c.script(f);

        const std::string text = f.failure(c.entity);

        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(SafeErrorService::sanitizeText(text).code, c.code);
    }
}

}  // namespace
}  // namespace ferrolin
