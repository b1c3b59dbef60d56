#include "services/store_price_update_result_adapters.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_price_writing_harness.h"
#include "fakes/fake_google_client.h"
#include "fakes/fake_in_app_purchase_prices.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "models/pricing_models.h"
#include "models/write_outcome_codes.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/apple/apple_timeout_exception.h"
#include "services/google/google_api_exception.h"
#include "services/google/google_price_update_exception.h"

namespace ferrolin {
namespace {

TerritoryPricing row(const std::string& iso3, std::optional<double> oldPrice, double newPrice)
{
    TerritoryPricing pricing;
    pricing.iso3Code = iso3;
    if (oldPrice) {
        pricing.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = *oldPrice};
    }
    pricing.newPricePoint = ApplePricePoint{.id = "new", .customerPrice = newPrice};
    return pricing;
}

StorePriceUpdateRowResult succeeded(const std::string& iso3)
{
    return StorePriceUpdateRowResult{.iso3Code = iso3,
                                     .status = StorePriceUpdateRowStatus::succeeded,
                                     .errorCode = std::nullopt,
                                     .retryable = false};
}

StorePriceUpdateRowResult failed(const std::string& iso3, const std::string& code, bool retryable)
{
    return StorePriceUpdateRowResult{
        .iso3Code = iso3, .status = StorePriceUpdateRowStatus::failed, .errorCode = code, .retryable = retryable};
}

StorePriceUpdateRowResult notAttempted(const std::string& iso3, const std::string& code)
{
    return StorePriceUpdateRowResult{
        .iso3Code = iso3, .status = StorePriceUpdateRowStatus::notAttempted, .errorCode = code, .retryable = false};
}

// Succeeded, with the code the written territory carries.
StorePriceUpdateRowResult succeededWith(const std::string& iso3, std::string_view code)
{
    StorePriceUpdateRowResult result = succeeded(iso3);
    result.errorCode = std::string(code);
    return result;
}

TerritoryWriteOutcome outcome(const std::string& iso3, TerritoryWriteStatus status,
                              std::optional<std::string> reason = std::nullopt,
                              std::optional<FailureCause> cause = std::nullopt)
{
    return TerritoryWriteOutcome{.iso3Code = iso3, .status = status, .reason = std::move(reason), .cause = cause};
}

FailureCause httpStatus(int status)
{
    return FailureCause{.kind = FailureKind::httpStatus, .httpStatus = status, .retryAfter = std::nullopt};
}

PricingEntity entity(EntityType type, StorePlatform platform = StorePlatform::apple)
{
    PricingEntity value;
    value.id = "com.example.app|subscription|6450000001";
    value.type = type;
    value.platform = platform;
    value.connectionId = "conn-1";
    return value;
}

AppleApiException apiError(int status)
{
    return AppleApiException("Failed to POST /v1/subscriptionPrices (HTTP " + std::to_string(status) + "). {}",
                             "https://api.appstoreconnect.apple.com/v1/subscriptionPrices", "/v1/subscriptionPrices",
                             status, "{}", {});
}

// Rows FRA (4.99 → 5.99), DEU (4.99 kept: a row is sent whatever its prices) and " ita" (no old
// price, 3.99).
std::vector<TerritoryPricing> threeRows()
{
    return {row("FRA", 4.99, 5.99), row("DEU", 4.99, 4.99), row(" ita", std::nullopt, 3.99)};
}

TEST(AppleStorePriceUpdateResultAdapter, ReportsWhatHappenedToEveryRow)
{
    struct Case {
        std::string name;
        EntityType type;
        std::vector<TerritoryWriteOutcome> outcomes;
        std::exception_ptr failure;
        std::vector<StorePriceUpdateRowResult> expected;
    };
    const TerritoryWriteOutcome written = outcome("DEU", TerritoryWriteStatus::written);
    const std::vector<Case> cases{
        {"normal completion",
         EntityType::inAppPurchase,
         {outcome("FRA", TerritoryWriteStatus::written), written, outcome(" ITA", TerritoryWriteStatus::written)},
         nullptr,
         {succeeded("FRA"), succeeded("DEU"), succeeded(" ita")}},
        // Nothing is decided here: a row is what the writer says of it, and one it said nothing
        // about is not known to be written.
        {"a row without an outcome was not attempted",
         EntityType::subscription,
         {outcome("FRA", TerritoryWriteStatus::written), outcome("ITA", TerritoryWriteStatus::written)},
         nullptr,
         {succeeded("FRA"), notAttempted("DEU", "store_sync_failed"), succeeded(" ita")}},
        {"a time-out is retryable",
         EntityType::subscription,
         {},
         std::make_exception_ptr(
             AppleTimeoutException("fetching", "/v1/subscriptions/1/prices", std::chrono::seconds(45))),
         {failed("FRA", "timeout", true), failed("DEU", "timeout", true), failed(" ita", "timeout", true)}},
        {"a refused key is not",
         EntityType::subscription,
         {},
         std::make_exception_ptr(apiError(401)),
         {failed("FRA", "authorization_failed", false), failed("DEU", "authorization_failed", false),
          failed(" ita", "authorization_failed", false)}},
        {"a partial subscription failure keeps the written territory",
         EntityType::subscription,
         {},
         std::make_exception_ptr(ApplePriceUpdateException(
             "App Store update partially failed: 2 succeeded, 1 failed. Failed territories: ITA.",
             {outcome("FRA", TerritoryWriteStatus::written), written,
              outcome("ITA", TerritoryWriteStatus::failed,
                      "Failed to update UPFRONT price for ITA: Failed to POST /v1/subscriptionPrices (HTTP 429). {}",
                      httpStatus(429))})),
         {succeeded("FRA"), succeeded("DEU"), failed(" ita", "rate_limited", true)}},
        // The code comes from the cause where the territory failed, never from digits in prose.
        {"a territory's reason is never read for a code",
         EntityType::inAppPurchase,
         {},
         std::make_exception_ptr(ApplePriceUpdateException(
             "In-app purchase: price schedule not found for IAP 6450401234",
             {outcome("FRA", TerritoryWriteStatus::notAttempted,
                      "In-app purchase: price schedule not found for IAP 6450401234"),
              written,
              outcome("ITA", TerritoryWriteStatus::failed,
                      "Could not find price point for ITA with price 1429.0 in static data")})),
         {notAttempted("FRA", "store_sync_failed"), succeeded("DEU"), failed(" ita", "store_sync_failed", false)}},
        {"a territory's cause gives its code",
         EntityType::subscription,
         {},
         std::make_exception_ptr(ApplePriceUpdateException(
             "App Store update failed for 2 territories. Failed territories: FRA, ITA.",
             {outcome("FRA", TerritoryWriteStatus::failed, "Failed for IAP 6450401234",
                      FailureCause{.kind = FailureKind::timeout}),
              written, outcome("ITA", TerritoryWriteStatus::failed, "price 1429.0", httpStatus(403))})),
         {failed("FRA", "timeout", true), succeeded("DEU"), failed(" ita", "authorization_failed", false)}},
        // The write stopped after DEU, whose new price stands beside the scheduled one it could
        // not remove: the territories after it were never reached, by the cause that stopped it.
        {"territories a stopped write never reached were not attempted",
         EntityType::subscription,
         {},
         std::make_exception_ptr(ApplePriceUpdateException(
             "Subscription UPFRONT: deleted 0 of 1 scheduled App Store price change(s).",
             {outcome("FRA", TerritoryWriteStatus::written),
              TerritoryWriteOutcome{.iso3Code = "DEU",
                                    .status = TerritoryWriteStatus::written,
                                    .reason
                                    = "Subscription UPFRONT: deleted 0 of 1 scheduled App Store price change(s).",
                                    .cause = FailureCause{.kind = FailureKind::network},
                                    .warning = std::string(kScheduledPriceKeptCode)},
              outcome("ITA", TerritoryWriteStatus::notAttempted,
                      "Not written: the write stopped after an earlier territory failed.",
                      FailureCause{.kind = FailureKind::network})})),
         {succeeded("FRA"), succeededWith("DEU", kScheduledPriceKeptCode),
          notAttempted(" ita", "network_unavailable")}},
        // Whether the store holds the price at all comes first: not confirmed wins over a warning.
        {"a written territory carries its warning",
         EntityType::subscription,
         {TerritoryWriteOutcome{.iso3Code = "FRA",
                                .status = TerritoryWriteStatus::written,
                                .reason = "Failed to update MONTHLY price for FRA: HTTP 409",
                                .cause = httpStatus(409),
                                .warning = std::string(kMonthlyPriceRefusedCode)},
          written,
          TerritoryWriteOutcome{.iso3Code = "ITA",
                                .status = TerritoryWriteStatus::written,
                                .reason = "Could not read the written UPFRONT price of ITA back: HTTP 503",
                                .cause = httpStatus(503),
                                .confirmed = false,
                                .warning = std::string(kMonthlyPriceRefusedCode)}},
         nullptr,
         {succeededWith("FRA", kMonthlyPriceRefusedCode), succeeded("DEU"),
          succeededWith(" ita", kWrittenNotConfirmedCode)}},
        // The store took France, then went away: its read-back failed and Italy's write too.
        // France is written, not confirmed; only Italy failed.
        {"a write the store took but could not read back is not failed",
         EntityType::subscription,
         {},
         std::make_exception_ptr(ApplePriceUpdateException(
             "App Store update partially failed: 1 succeeded, 1 failed. Failed territories: ITA.",
             {TerritoryWriteOutcome{.iso3Code = "FRA",
                                    .status = TerritoryWriteStatus::written,
                                    .reason = "Could not read the written UPFRONT price of FRA back: HTTP 503",
                                    .cause = httpStatus(503),
                                    .confirmed = false},
              written, outcome("ITA", TerritoryWriteStatus::failed, "HTTP 429", httpStatus(429))})),
         {succeededWith("FRA", kWrittenNotConfirmedCode), succeeded("DEU"), failed(" ita", "rate_limited", true)}},
        {"a territory the writer left out was not attempted",
         EntityType::subscription,
         {outcome("FRA", TerritoryWriteStatus::written), written,
          outcome("ITA", TerritoryWriteStatus::notAttempted,
                  "Neither subscription plan is available in this territory.")},
         nullptr,
         {succeeded("FRA"), succeeded("DEU"), notAttempted(" ita", "store_sync_failed")}},
        {"an app price is never written",
         EntityType::appPrice,
         {},
         nullptr,
         {failed("FRA", kAppPriceNotWrittenCode, false), failed("DEU", kAppPriceNotWrittenCode, false),
          failed(" ita", kAppPriceNotWrittenCode, false)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppleStorePriceUpdateResultAdapter::rowResults(entity(c.type), threeRows(), c.outcomes, c.failure),
                  c.expected);
    }
}

TEST(AppleStorePriceUpdateResultAdapter, RunsTheClientAndNeverFails)
{
    ApplePriceWritingHarness harness;
    const std::string purchaseId = "6450000101";
    FakeInAppPurchasePrices store{harness.server, purchaseId};
    store.addPricePoint("FRA", "10006", 5.99);
    store.addPricePoint("USA", "10006", 5.99);
    store.addPricePoint("USA", "10005", 4.99);
    store.addManualPrice({.territory = "USA",
                          .pricePointId = store.pricePointId("USA", "10005"),
                          .startDate = std::nullopt,
                          .endDate = std::nullopt});
    harness.storeConnectionCredentials("conn-1");
    PricingEntity purchase = entity(EntityType::inAppPurchase);
    purchase.id = "com.example.app|inAppPurchase|" + purchaseId;
    const std::vector<TerritoryPricing> rows{row("FRA", 4.99, 5.99), row("USA", 4.99, 5.99)};
    harness.server.enqueue("POST", "/v1/inAppPurchasePriceSchedules",
                           FakeAppStoreConnect::errorResponse(403, "FORBIDDEN_ERROR", "Forbidden", "Not allowed."));
    AppleStorePriceUpdateResultAdapter adapter{harness.writingClient, harness.clock};

    const StorePriceUpdateResult result
        = waitFor(adapter.updatePricesWithResult(purchase, nullptr, "op-1", false, rows, DateTime::utc(2026, 3, 2)));

    EXPECT_EQ(result,
              (StorePriceUpdateResult{.operationId = "op-1",
                                      .platform = StorePlatform::apple,
                                      .entityKey = "apple::conn-1::" + purchase.id,
                                      .rowResults = {failed("FRA", "authorization_failed", false),
                                                     failed("USA", "authorization_failed", false)},
                                      .startedAt = harness.clock.now(),
                                      .completedAt = harness.clock.now()}));
    EXPECT_FALSE(result.allSucceeded());
}

TEST(GoogleStorePriceUpdateResultAdapter, ReportsEveryRowOverTheClient)
{
    struct Case {
        std::string name;
        std::exception_ptr failure;
        std::vector<StorePriceUpdateRowResult> expected;
    };
    const std::vector<Case> cases{
        {"normal completion", nullptr, {succeeded("FRA"), succeeded("DEU"), succeeded(" ita")}},
        {"a time-out",
         std::make_exception_ptr(Exception("Request timed out after 30s")),
         {failed("FRA", "timeout", true), failed("DEU", "timeout", true), failed(" ita", "timeout", true)}},
        {"a refused key",
         std::make_exception_ptr(Exception("HTTP 401 Unauthorized")),
         {failed("FRA", "authorization_failed", false), failed("DEU", "authorization_failed", false),
          failed(" ita", "authorization_failed", false)}},
        {"no usable credentials",
         std::make_exception_ptr(Exception("Failed to create auth client")),
         {failed("FRA", "store_sync_failed", false), failed("DEU", "store_sync_failed", false),
          failed(" ita", "store_sync_failed", false)}},
        // Google's own answers: a failure on its side, a refusal, its refusal of the key, an API
        // that is turned off.
        {"an HTTP 500",
         std::make_exception_ptr(GoogleApiException("Failed to update prices", 500, "Internal error")),
         {failed("FRA", "store_server_error", false), failed("DEU", "store_server_error", false),
          failed(" ita", "store_server_error", false)}},
        {"an HTTP 400",
         std::make_exception_ptr(GoogleApiException("Failed to update prices", 400, "Invalid price")),
         {failed("FRA", "store_refused", false), failed("DEU", "store_refused", false),
          failed(" ita", "store_refused", false)}},
        {"an HTTP 403",
         std::make_exception_ptr(GoogleApiException("Failed to update prices", 403, "Forbidden")),
         {failed("FRA", "authorization_failed", false), failed("DEU", "authorization_failed", false),
          failed(" ita", "authorization_failed", false)}},
        {"the API turned off",
         std::make_exception_ptr(GoogleApiException(
             "Failed to update prices", 403,
             "Google Play Android Developer API has not been used in project 12 before or it is disabled "
             "(androidpublisher.googleapis.com)")),
         {failed("FRA", "google_play_api_disabled", false), failed("DEU", "google_play_api_disabled", false),
          failed(" ita", "google_play_api_disabled", false)}},
        // A region the base plan does not offer kept its price: not attempted, as Google's
        // outcome says, never turned into a failure here; a row the client did not send at all
        // (its outcomes leave DEU out) was not attempted either.
        {"regions Google left as they were",
         std::make_exception_ptr(GooglePriceUpdateException(
             "Google Play did not get the new prices of 1 region(s): IT.",
             {outcome("FRA", TerritoryWriteStatus::written),
              outcome("ITA", TerritoryWriteStatus::notAttempted, "Not offered by the selected base plans: IT")})),
         {succeeded("FRA"), notAttempted("DEU", "store_sync_failed"), notAttempted(" ita", "store_sync_failed")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGoogleClient client;
        client.failWith(c.failure);
        FixedClock clock{DateTime::utc(2026, 3, 1, 12)};
        GoogleStorePriceUpdateResultAdapter adapter{client, clock};
        const PricingEntity product = entity(EntityType::inAppPurchase, StorePlatform::google);

        const StorePriceUpdateResult result = waitFor(adapter.updatePricesWithResult(product, "op-2", threeRows()));

        EXPECT_EQ(result,
                  (StorePriceUpdateResult{.operationId = "op-2",
                                          .platform = StorePlatform::google,
                                          .entityKey = "google::conn-1::" + product.id,
                                          .rowResults = c.expected,
                                          .startedAt = clock.now(),
                                          .completedAt = clock.now()}));
        ASSERT_EQ(client.calls().size(), 1U);
        EXPECT_EQ(client.calls()[0].rows, threeRows());
    }
}

}  // namespace
}  // namespace ferrolin
