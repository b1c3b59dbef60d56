/*
 * Checks how the Apple and Google result adapters turn one price write into a line per requested
 * row, so a caller sees for each territory whether its price was written, refused, not attempted
 * or not known, and with which code. Helpers build the rows, the writer's per-territory outcomes
 * and the expected lines. Table cases feed Apple's static rowResults either the outcomes a write
 * returned or the failure it threw. One Apple test runs the whole adapter over a fake App Store
 * Connect server that refuses the write. The Google test drives its adapter through a scripted
 * client and a fixed clock, and checks the one call it makes.
 */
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

namespace ferrolin {
namespace {

// Builds a requested row. The new price point is always set and the old one only when given, so a
// row can stand for a territory with no current price. The point ids are the same in every row.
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

// Builds an expected line. Retryable is derived from the code the same way for every state, and
// only "timeout" and "rate_limited" give true. So each expectation also pins which lines the
// adapter marks retryable: failed(" ita", "rate_limited") is retryable, notAttempted("FRA",
// "authorization_failed") is not, and a line with no code compares as not retryable.
StorePriceUpdateRowResult lineOf(const std::string& iso3, WriteLineState state,
                                 std::optional<std::string> code = std::nullopt)
{
    const bool retryable = code == "timeout" || code == "rate_limited";
    return StorePriceUpdateRowResult{.iso3Code = iso3,
                                     .outcome = WriteLineOutcome{.state = state, .reasonCode = std::move(code)},
                                     .retryable = retryable};
}

// A written line carries no reason code, so it is never retryable.
StorePriceUpdateRowResult succeeded(const std::string& iso3)
{
    return lineOf(iso3, WriteLineState::written);
}

StorePriceUpdateRowResult failed(const std::string& iso3, const std::string& code)
{
    return lineOf(iso3, WriteLineState::refused, code);
}

StorePriceUpdateRowResult notAttempted(const std::string& iso3, const std::string& code)
{
    return lineOf(iso3, WriteLineState::notAttempted, code);
}

StorePriceUpdateRowResult unknown(const std::string& iso3, const std::string& code)
{
    return lineOf(iso3, WriteLineState::unknown, code);
}

// Written, with the note the written territory carries.
StorePriceUpdateRowResult succeededWith(const std::string& iso3, std::string_view code)
{
    StorePriceUpdateRowResult result = succeeded(iso3);
    // Only the note is added: the state stays written and the reason code stays empty, so the line
    // still counts as written and not retryable.
    result.outcome.note = WriteLineNote{.code = std::string(code)};
    return result;
}

// The writer's side of a territory. The reason is prose for people; the cause is the structured
// failure the cases expect the code to come from.
TerritoryWriteOutcome outcome(const std::string& iso3, WriteLineState state,
                              std::optional<std::string> reason = std::nullopt,
                              std::optional<FailureCause> cause = std::nullopt)
{
    return TerritoryWriteOutcome{.iso3Code = iso3, .state = state, .reason = std::move(reason), .cause = cause};
}

// An HTTP failure with no Retry-After. The cases pass 429, 403, 409, 503 and Google's 400 through
// it.
FailureCause httpStatus(int status)
{
    return FailureCause{.kind = FailureKind::httpStatus, .httpStatus = status, .retryAfter = std::nullopt};
}

// The entity shows up in results keyed as "<platform>::conn-1::<id>", as the two adapter tests
// check. Its type selects the Apple path, and appPrice is the type that is never written.
PricingEntity entity(EntityType type, StorePlatform platform = StorePlatform::apple)
{
    PricingEntity value;
    value.id = "com.example.app|subscription|6450000001";
    value.type = type;
    value.platform = platform;
    value.connectionId = "conn-1";
    return value;
}

// An Apple API error whose status also appears in its message. The "a refused key" case expects
// its 401 to become authorization_failed for every row.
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
    // The rows spell ITA as " ita", while the outcomes say "ITA" or " ITA". The cases expect the
    // adapter to match them all the same and to keep the row's own spelling on the line.
    return {row("FRA", 4.99, 5.99), row("DEU", 4.99, 4.99), row(" ita", std::nullopt, 3.99)};
}

// Each case gives what the write returned or what it threw. It expects one line per requested row
// in row order, or one per plan where a territory was priced in two.
TEST(AppleStorePriceUpdateResultAdapter, ReportsWhatHappenedToEveryRow)
{
    // Outcomes stand for what a write returned; failure stands for what it threw, and is nullptr
    // when nothing was thrown. Several cases throw an ApplePriceUpdateException that carries its
    // own outcomes while outcomes stays empty.
    struct Case {
        std::string name;
        EntityType type;
        std::vector<TerritoryWriteOutcome> outcomes;
        std::exception_ptr failure;
        std::vector<StorePriceUpdateRowResult> expected;
    };
    // DEU written with no plan, reused in most cases as the territory that went through.
    const TerritoryWriteOutcome written = outcome("DEU", WriteLineState::written);
    // In these cases a line's code comes from its territory's cause: 429 gives rate_limited, 401
    // and 403 give authorization_failed, 409 gives store_refused, a timeout cause gives timeout
    // and a network cause gives network_unavailable. A territory with no cause, or none the writer
    // named, gets store_sync_failed. A thrown failure carrying no outcomes marks every row not
    // attempted under its own code. Where the exception does carry outcomes, each line follows its
    // territory's outcome, so FRA and DEU stay written though the write threw.
    const std::vector<Case> cases{
        {"normal completion",
         EntityType::inAppPurchase,
         {outcome("FRA", WriteLineState::written), written, outcome(" ITA", WriteLineState::written)},
         nullptr,
         {succeeded("FRA"), succeeded("DEU"), succeeded(" ita")}},
        // Nothing is decided here: a row is what the writer says of it, and one it said nothing
        // about is not known to be written.
        {"a row without an outcome was not attempted",
         EntityType::subscription,
         {outcome("FRA", WriteLineState::written), outcome("ITA", WriteLineState::written)},
         nullptr,
         {succeeded("FRA"), notAttempted("DEU", "store_sync_failed"), succeeded(" ita")}},
        // A write that failed before it answered for any territory sent nothing: a read before the
        // write, or the key, failed. A time-out is retryable, a refused key is not.
        {"a time-out before the write",
         EntityType::subscription,
         {},
         std::make_exception_ptr(
             AppleTimeoutException("fetching", "/v1/subscriptions/1/prices", std::chrono::seconds(45))),
         {notAttempted("FRA", "timeout"), notAttempted("DEU", "timeout"), notAttempted(" ita", "timeout")}},
        {"a refused key",
         EntityType::subscription,
         {},
         std::make_exception_ptr(apiError(401)),
         {notAttempted("FRA", "authorization_failed"), notAttempted("DEU", "authorization_failed"),
          notAttempted(" ita", "authorization_failed")}},
        {"a partial subscription failure keeps the written territory",
         EntityType::subscription,
         {},
         std::make_exception_ptr(ApplePriceUpdateException(
             "App Store update partially failed: 2 succeeded, 1 failed. Failed territories: ITA.",
             {outcome("FRA", WriteLineState::written), written,
              outcome("ITA", WriteLineState::refused,
                      "Failed to update UPFRONT price for ITA: Failed to POST /v1/subscriptionPrices (HTTP 429). {}",
                      httpStatus(429))})),
         {succeeded("FRA"), succeeded("DEU"), failed(" ita", "rate_limited")}},
        // The code comes from the cause where the territory failed, never from digits in prose.
        {"a territory's reason is never read for a code",
         EntityType::inAppPurchase,
         {},
         std::make_exception_ptr(ApplePriceUpdateException(
             "In-app purchase: price schedule not found for IAP 6450401234",
             {outcome("FRA", WriteLineState::notAttempted,
                      "In-app purchase: price schedule not found for IAP 6450401234"),
              written,
              outcome("ITA", WriteLineState::refused,
                      "Could not find price point for ITA with price 1429.0 in static data")})),
         {notAttempted("FRA", "store_sync_failed"), succeeded("DEU"), failed(" ita", "store_sync_failed")}},
        {"a territory's cause gives its code",
         EntityType::subscription,
         {},
         std::make_exception_ptr(ApplePriceUpdateException(
             "App Store update failed for 2 territories. Failed territories: FRA, ITA.",
             {outcome("FRA", WriteLineState::refused, "Failed for IAP 6450401234",
                      FailureCause{.kind = FailureKind::timeout}),
              written, outcome("ITA", WriteLineState::refused, "price 1429.0", httpStatus(403))})),
         {failed("FRA", "timeout"), succeeded("DEU"), failed(" ita", "authorization_failed")}},
        // The write stopped after DEU, whose new price stands beside the scheduled one it could
        // not remove: the territories after it were never reached, by the cause that stopped it.
        {"territories a stopped write never reached were not attempted",
         EntityType::subscription,
         {},
         std::make_exception_ptr(ApplePriceUpdateException(
             "Subscription UPFRONT: deleted 0 of 1 scheduled App Store price change(s).",
             {outcome("FRA", WriteLineState::written),
              TerritoryWriteOutcome{.iso3Code = "DEU",
                                    .state = WriteLineState::written,
                                    .reason
                                    = "Subscription UPFRONT: deleted 0 of 1 scheduled App Store price change(s).",
                                    .cause = FailureCause{.kind = FailureKind::network},
                                    .note = WriteLineNote{.code = std::string(kScheduledPriceKeptCode)}},
              outcome("ITA", WriteLineState::notAttempted,
                      "Not written: the write stopped after an earlier territory failed.",
                      FailureCause{.kind = FailureKind::network})})),
         {succeeded("FRA"), succeededWith("DEU", kScheduledPriceKeptCode),
          notAttempted(" ita", "network_unavailable")}},
        // A territory priced in two plans has a line per plan, each with its own outcome; the
        // MONTHLY line names its own prices. A line not read back is written, not confirmed.
        {"a territory of two plans has a line per plan",
         EntityType::subscription,
         {TerritoryWriteOutcome{.iso3Code = "FRA", .state = WriteLineState::written, .planType = "UPFRONT"},
          TerritoryWriteOutcome{.iso3Code = "FRA",
                                .state = WriteLineState::refused,
                                .reason = "Failed to update MONTHLY price for FRA: HTTP 409",
                                .cause = httpStatus(409),
                                .planType = "MONTHLY",
                                .oldPrice = 0.99,
                                .newPrice = 1.09},
          written,
          TerritoryWriteOutcome{.iso3Code = "ITA",
                                .state = WriteLineState::writtenNotConfirmed,
                                .reason = "Could not read the written UPFRONT price of ITA back: HTTP 503",
                                .cause = httpStatus(503)}},
         nullptr,
         {StorePriceUpdateRowResult{.iso3Code = "FRA", .planType = "UPFRONT", .outcome = {}},
          StorePriceUpdateRowResult{.iso3Code = "FRA",
                                    .planType = "MONTHLY",
                                    .outcome = {.state = WriteLineState::refused, .reasonCode = "store_refused"},
                                    .oldPrice = 0.99,
                                    .newPrice = 1.09},
          succeeded("DEU"), lineOf(" ita", WriteLineState::writtenNotConfirmed)}},
        // The store took France, then went away: its read-back failed and Italy's write too.
        // France is written, not confirmed; only Italy failed.
        {"a write the store took but could not read back is not failed",
         EntityType::subscription,
         {},
         std::make_exception_ptr(ApplePriceUpdateException(
             "App Store update partially failed: 1 succeeded, 1 failed. Failed territories: ITA.",
             {TerritoryWriteOutcome{.iso3Code = "FRA",
                                    .state = WriteLineState::writtenNotConfirmed,
                                    .reason = "Could not read the written UPFRONT price of FRA back: HTTP 503",
                                    .cause = httpStatus(503)},
              written, outcome("ITA", WriteLineState::refused, "HTTP 429", httpStatus(429))})),
         {lineOf("FRA", WriteLineState::writtenNotConfirmed), succeeded("DEU"), failed(" ita", "rate_limited")}},
        // The answer for ITA was lost and nothing could be read back: not known, by what lost it.
        {"a line whose answer was lost and not read back is not known",
         EntityType::subscription,
         {},
         std::make_exception_ptr(ApplePriceUpdateException(
             "App Store update partially failed: 2 succeeded, 1 failed. Failed territories: ITA.",
             {outcome("FRA", WriteLineState::written), written,
              outcome("ITA", WriteLineState::unknown, "The answer was lost",
                      FailureCause{.kind = FailureKind::network})})),
         {succeeded("FRA"), succeeded("DEU"), unknown(" ita", "network_unavailable")}},
        {"a territory the writer left out was not attempted",
         EntityType::subscription,
         {outcome("FRA", WriteLineState::written), written,
          outcome("ITA", WriteLineState::notAttempted, "Neither subscription plan is available in this territory.")},
         nullptr,
         {succeeded("FRA"), succeeded("DEU"), notAttempted(" ita", "store_sync_failed")}},
        {"an app price is never written",
         EntityType::appPrice,
         {},
         nullptr,
         {notAttempted("FRA", kAppPriceNotWrittenCode), notAttempted("DEU", kAppPriceNotWrittenCode),
          notAttempted(" ita", kAppPriceNotWrittenCode)}},
    };
    // SCOPED_TRACE puts the case name on any expectation that fails inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // rowResults is called statically on a fresh threeRows() each time, so no state passes
        // from one case to the next.
        EXPECT_EQ(AppleStorePriceUpdateResultAdapter::rowResults(entity(c.type), threeRows(), c.outcomes, c.failure),
                  c.expected);
    }
}

// The adapter's update call answers with a result instead of throwing when the store refuses. The
// refusal of the one schedule POST reaches both rows.
TEST(AppleStorePriceUpdateResultAdapter, RunsTheClientAndNeverFails)
{
    ApplePriceWritingHarness harness;
    const std::string purchaseId = "6450000101";
    // The fake store serves prices for this purchase id on the harness server. FRA and USA both
    // have the 5.99 point the rows ask for, and USA also has its current 4.99 point.
    FakeInAppPurchasePrices store{harness.server, purchaseId};
    store.addPricePoint("FRA", "10006", 5.99);
    store.addPricePoint("USA", "10006", 5.99);
    store.addPricePoint("USA", "10005", 4.99);
    // USA's current price is set manually at the 4.99 point, with no start or end date.
    store.addManualPrice({.territory = "USA",
                          .pricePointId = store.pricePointId("USA", "10005"),
                          .startDate = std::nullopt,
                          .endDate = std::nullopt});
    // Stored under conn-1, the connectionId that entity() gives the purchase.
    harness.storeConnectionCredentials("conn-1");
    PricingEntity purchase = entity(EntityType::inAppPurchase);
    // The id ends in the purchase id the fake store serves, in the same three-part form entity()
    // uses.
    purchase.id = "com.example.app|inAppPurchase|" + purchaseId;
    const std::vector<TerritoryPricing> rows{row("FRA", 4.99, 5.99), row("USA", 4.99, 5.99)};
    // A 403 answers the price-schedule POST. Both rows are then expected refused with
    // authorization_failed, rather than not attempted.
    harness.server.enqueue("POST", "/v1/inAppPurchasePriceSchedules",
                           FakeAppStoreConnect::errorResponse(403, "FORBIDDEN_ERROR", "Forbidden", "Not allowed."));
    AppleStorePriceUpdateResultAdapter adapter{harness.writingClient, harness.clock};

    // waitFor runs the returned task to its end and yields its result.
    const StorePriceUpdateResult result
        = waitFor(adapter.updatePricesWithResult(purchase, nullptr, "op-1", false, rows, DateTime::utc(2026, 3, 2)));

    // startedAt and completedAt both equal the harness clock's now. The entity key joins platform,
    // connection and entity id with "::".
    EXPECT_EQ(result,
              (StorePriceUpdateResult{.operationId = "op-1",
                                      .platform = StorePlatform::apple,
                                      .entityKey = "apple::conn-1::" + purchase.id,
                                      .rowResults
                                      = {failed("FRA", "authorization_failed"), failed("USA", "authorization_failed")},
                                      .startedAt = harness.clock.now(),
                                      .completedAt = harness.clock.now()}));
    // One refused row is enough for allWritten to be false.
    EXPECT_FALSE(result.allWritten());
}

// Each case scripts a fresh fake client with a failure to throw and outcomes to answer with, then
// runs the adapter once. It expects the same result shape as Apple's, with the Google platform and
// key. With no outcomes and no failure every row is written; once the client names some
// territories, a row it leaves out is not attempted.
TEST(GoogleStorePriceUpdateResultAdapter, ReportsEveryRowOverTheClient)
{
    struct Case {
        std::string name;
        std::vector<TerritoryWriteOutcome> outcomes;
        std::exception_ptr failure;
        std::vector<StorePriceUpdateRowResult> expected;
    };
    // A 400 refusal with no code of its own, which the "a refused write" case expects to become
    // store_refused for ITA.
    const FailureCause refusal = httpStatus(400);
    TerritoryWriteOutcome apiOff = outcome("FRA", WriteLineState::refused, "API disabled", httpStatus(403));
    // A reasonCode set on the outcome is the code the line carries: google_play_api_disabled here,
    // not one taken from the 403.
    apiOff.reasonCode = "google_play_api_disabled";
    const std::vector<Case> cases{
        {"every row written", {}, nullptr, {succeeded("FRA"), succeeded("DEU"), succeeded(" ita")}},
        // The client answers rather than throws; a failure that escapes it all the same sent
        // nothing the adapter knows of.
        {"a failure that escapes the client",
         {},
         std::make_exception_ptr(Exception("Request timed out after 30s")),
         {notAttempted("FRA", "timeout"), notAttempted("DEU", "timeout"), notAttempted(" ita", "timeout")}},
        // Google's refusal of the PATCH refuses every region it carried, by the code the client
        // read from Google's answer where it names one, else by its status.
        {"a refused write",
         {outcome("FRA", WriteLineState::refused, "Invalid price", refusal), apiOff,
          outcome("ITA", WriteLineState::refused, "Invalid price", refusal)},
         nullptr,
         {failed("FRA", "google_play_api_disabled"), notAttempted("DEU", "store_sync_failed"),
          failed(" ita", "store_refused")}},
        // A region the base plan does not offer kept its price: not attempted, as Google's
        // outcome says, never turned into a failure here; a row the client did not answer for at
        // all (its outcomes leave DEU out) was not attempted either.
        {"regions Google left as they were",
         {outcome("FRA", WriteLineState::written),
          outcome("ITA", WriteLineState::notAttempted, "Not offered by the selected base plans: IT")},
         nullptr,
         {succeeded("FRA"), notAttempted("DEU", "store_sync_failed"), notAttempted(" ita", "store_sync_failed")}},
        // The PATCH's answer was lost and reading back failed: whether Google holds the prices is
        // not known.
        {"an answer lost and not read back",
         {outcome("FRA", WriteLineState::unknown, "lost", FailureCause{.kind = FailureKind::timeout}),
          outcome("DEU", WriteLineState::unknown, "lost", FailureCause{.kind = FailureKind::timeout}),
          outcome("ITA", WriteLineState::unknown, "lost", FailureCause{.kind = FailureKind::timeout})},
         nullptr,
         {unknown("FRA", "timeout"), unknown("DEU", "timeout"), unknown(" ita", "timeout")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client and clock per case, so calls() holds only this case's call and now() is the
        // same for start and end.
        FakeGoogleClient client;
        client.failWith(c.failure);
        client.answerWith(c.outcomes);
        FixedClock clock{DateTime::utc(2026, 3, 1, 12)};
        GoogleStorePriceUpdateResultAdapter adapter{client, clock};
        const PricingEntity product = entity(EntityType::inAppPurchase, StorePlatform::google);

        // Google's update call takes only the entity, the operation id and the rows.
        const StorePriceUpdateResult result = waitFor(adapter.updatePricesWithResult(product, "op-2", threeRows()));

        EXPECT_EQ(result,
                  (StorePriceUpdateResult{.operationId = "op-2",
                                          .platform = StorePlatform::google,
                                          .entityKey = "google::conn-1::" + product.id,
                                          .rowResults = c.expected,
                                          .startedAt = clock.now(),
                                          .completedAt = clock.now()}));
        // Exactly one call per update, and the rows reach the client as given, " ita" spelling
        // included.
        ASSERT_EQ(client.calls().size(), 1U);
        EXPECT_EQ(client.calls()[0].rows, threeRows());
    }
}

}  // namespace
}  // namespace ferrolin
