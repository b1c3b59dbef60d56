/*
 * Checks EditorStoreWriter, which sends reviewed price changes, App Store scheduled-change reverts
 * and Google Play rollbacks to the stores, tracks each as a ProgressService operation and records
 * it in the audit log. The fixture builds its AppScope lazily with a fixed clock, a translator
 * that renders each key with its arguments, a counting review requester and a ProductPriceWriter
 * made from seams_, which is read when the scope's factory runs, so tests set it before the first
 * writer() or scope() call. Each test then reads what the fake stores received, the operation's
 * card, the page's messages and the stored entries.
 */
#include "state/pricing_editor/editor_store_writer.h"

#include <QCoreApplication>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../pricing_scope_fixture.h"
#include "fakes/task_test_support.h"
#include "foundation/bidi_text.h"
#include "foundation/clock.h"
#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/write_outcome.h"
#include "logic/pricing_editor/editor_review_set.h"
#include "logic/pricing_editor/pricing_editor_rules.h"
#include "logic/territory_names.h"
#include "models/audit_log_entry.h"
#include "models/stored_user_text.h"
#include "recording_message_sink.h"
#include "services/apple/apple_upcoming_price_change.h"
#include "services/google/google_api_exception.h"
#include "services/platform/app_review_requester.h"
#include "services/progress_service.h"
#include "services/support/safe_error_service.h"
#include "state/computed.h"
#include "state/family.h"

namespace ferrolin {
namespace {

using test::RecordingSink;

// A bare change for rollback requests: the entity id is "e" and no currency is set unless the test
// adds one.
AuditLogChange historyChange(std::string code, double oldPrice, double newPrice)
{
    AuditLogChange change;
    change.countryCode = std::move(code);
    change.entityId = "e";
    change.oldPrice = oldPrice;
    change.newPrice = newPrice;
    return change;
}

// Counts review requests; available decides whether the writer may ask at all.
class CountingReviewRequester : public AppReviewRequester {
public:
    bool isAvailable() override { return available; }
    void requestReview() override { ++requests; }
    bool available = true;
    int requests = 0;
};

// Keys with their arguments, so that tests can read both: "key|name=value|…".
std::string renderKey(const std::string& key, const std::map<std::string, std::string>& args)
{
    // Arguments come out in the map's key order, so revert_partial with reverted 2 and skipped 1
    // renders "feature_ux.pricing_editor.revert_partial|reverted=2|skipped=1".
    std::string text = key;
    for (const auto& [name, value] : args) {
        text += "|" + name + "=" + value;
    }
    return text;
}

QCoro::Task<StorePriceUpdateResult> throwingAppleWrite(PricingEntity, AppleClient::ProgressCallback, std::string, bool,
                                                       std::vector<TerritoryPricing>, DateTime)
{
    // Throws on its first run, before any row is sent; the co_return after it only makes this a
    // coroutine.
    throw std::runtime_error("HTTP 401 Unauthorized");
    co_return StorePriceUpdateResult{};
}

// Reports each row once it is written, as App Store Connect's writer does: the count done and the
// territory just written.
QCoro::Task<StorePriceUpdateResult> reportingAppleWrite(PricingEntity, AppleClient::ProgressCallback onProgress,
                                                        std::string, bool, std::vector<TerritoryPricing> rows, DateTime)
{
    // For rows DEU then FRA the callback gets (0, 2, none), (1, 2, DEU) and (2, 2, FRA), each
    // row's result being added before it is reported.
    StorePriceUpdateResult result;
    const int total = static_cast<int>(rows.size());
    onProgress(0, total, std::nullopt);
    for (int done = 1; done <= total; ++done) {
        const std::string& territory = rows[static_cast<std::size_t>(done - 1)].iso3Code;
        result.rowResults.push_back({.iso3Code = territory});
        onProgress(done, total, territory);
    }
    co_return result;
}

PricingEntity appleProduct()
{
    // An App Store subscription; the entity id's first part is the app id the entry stores.
    return PricingEntity{.id = "com.x.app|subscription|123",
                         .name = "Pro Monthly",
                         .type = EntityType::subscription,
                         .platform = StorePlatform::apple,
                         .storeProductId = "pro.monthly",
                         .storeResourceId = "123",
                         .connectionId = "c1"};
}

PricingEntity googleProduct()
{
    // A Google Play one-time product, typed as an in-app purchase.
    return PricingEntity{.id = "com.x.app|oneTime|coins",
                         .name = "Coins",
                         .type = EntityType::inAppPurchase,
                         .platform = StorePlatform::google,
                         .storeProductId = "coins",
                         .connectionId = "g1"};
}

// The writer's clock; its microseconds since the epoch end every Apple entry id.
const DateTime kNow = DateTime::utc(2026, 3, 4, 5, 6, 7, 8, 9);

class EditorStoreWriterTest : public test::PricingScopeTest {
protected:
    AppScope& scope()
    {
        // Built once per test; later calls return the same scope.
        if (!scope_) {
            AppScope::Overrides given = overrides();
            given.pricingNow = std::make_shared<FixedClock>(kNow);
            given.messageTranslator = &renderKey;
            given.appReviewRequester = review;
            // The scope's one writer, with the store-write seams a test gives it before it writes.
            given.productPriceWriter
                = [this](AppScope& made) { return std::make_shared<ProductPriceWriter>(made, seams_); };
            scope_ = std::make_unique<AppScope>(std::move(given));
        }
        return *scope_;
    }
    ProductPriceWriter::Options seams_;
    EditorStoreWriter& writer() { return writer(EditorStoreWriter::Options{}); }
    // Each call replaces writer_, destroying the previous writer.
    EditorStoreWriter& writer(EditorStoreWriter::Options options)
    {
        // An unset directDownloadMacOS becomes false, so review requests are allowed unless a test
        // passes true.
        if (!options.directDownloadMacOS) {
            options.directDownloadMacOS = false;
        }
        writer_ = std::make_unique<EditorStoreWriter>(scope(), std::move(options));
        return *writer_;
    }
    ProgressService& progress() { return scope().progressServiceProvider(); }
    // Returns a copy of the card, or nothing once the operation has gone, so a completed card must
    // be read before it expires.
    std::optional<ProgressState> operation(const std::string& id)
    {
        for (const ProgressState& state : progress().operations()) {
            if (state.id == id) {
                return state;
            }
        }
        return std::nullopt;
    }
    // The first 100 stored entries, enough for any test here.
    std::vector<AuditLogEntry> entries() { return database->loadAuditLogs(100, 0); }
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // The requests a review of the App Store product sends.
    static EditorWriteRequests appleWrite(std::map<std::string, std::string> manualOverrides)
    {
        // Price points per territory: FRA and DEU each have a point above 4.99, GBR only its
        // current one.
        static const std::map<std::string, std::vector<ApplePricePoint>> ladders{
            {"FRA", {{"fra1", 4.99}, {"fra2", 5.99}}},
            {"DEU", {{"deu1", 4.99}, {"deu2", 5.49}}},
            {"GBR", {{"gbr1", 3.99}}}};
        EditorReviewSetInput input;
        input.entity = appleProduct();
        input.ladders = &ladders;
        input.manualOverrides = std::move(manualOverrides);
        // FRA and DEU sell at 4.99 and GBR at 3.99, the prices the overrides are weighed against.
        input.storePrices = {{"FRA", "EUR", 4.99}, {"DEU", "EUR", 4.99}, {"GBR", "GBP", 3.99}};
        input.startDate = DateTime::utc(2026, 3, 5);
        input.preserveCurrentPrices = true;
        input.now = kNow;
        return buildEditorReview(input).write;
    }

    // FRA and DEU move up a point; GBR's choice equals its store price.
    AppleStoreWriteRequest appleRequest()
    {
        // Overrides fra2 and deu2 move FRA to 5.99 and DEU to 5.49; gbr1 stays at 3.99, so only
        // two territories change and only they get names.
        return AppleStoreWriteRequest{
            .entity = appleProduct(),
            .basePriceUsd = 4.99,
            .changeSetId = "set-7",
            .strategyLabel = "Big Mac",
            .operationId = priceUpdateOperationId(appleProduct()) + "::set-7",
            .write = appleWrite({{"FRA", "fra2"}, {"DEU", "deu2"}, {"GBR", "gbr1"}}),
            .storePrices = {{"FRA", "EUR", 4.99}, {"DEU", "EUR", 4.99}, {"GBR", "GBP", 3.99}},
            .territoryNames = {{"FRA", "France"}, {"DEU", "Germany"}},
        };
    }

    std::shared_ptr<CountingReviewRequester> review = std::make_shared<CountingReviewRequester>();
    RecordingSink* sink = new RecordingSink();  // deleted by the tests that close the page
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<EditorStoreWriter> writer_;

    // A test that deleted the sink set it to null, so this delete does nothing there.
    void TearDown() override { delete sink; }
};

TEST_F(EditorStoreWriterTest, AppleWriteSendsTheChangedTerritoriesAndRecordsOneEntry)
{
    const AppleStoreWriteRequest request = appleRequest();
    EXPECT_TRUE(waitFor(writer().updateApplePrices(request, sink)));

    ASSERT_EQ(apple->writes().size(), 1U);
    std::vector<std::string> sent;
    for (const TerritoryPricing& row : apple->writes()[0].rows) {
        sent.push_back(row.iso3Code);
    }
    // GBR, whose choice equals its store price, is not sent; the others go in code order.
    EXPECT_EQ(sent, (std::vector<std::string>{"DEU", "FRA"}));
    EXPECT_EQ(apple->writes()[0].startDate, request.write.startDate);
    // The request's preserveCurrentPrices reaches the store.
    EXPECT_TRUE(apple->writes()[0].preserveCurrentPrice);

    const std::optional<ProgressState> state = operation(request.operationId);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->isCompleted);
    EXPECT_TRUE(state->success);
    // The card and the page read one outcome in the words of one table: written, from the day.
    EXPECT_TRUE(startsWith(state->completionMessage.value_or(""),
                           "write_outcome.app_store.written\nprices_updated_notification_body|date="));
    ASSERT_EQ(sink->messages.size(), 1U);
    EXPECT_EQ(sink->messages[0].key, "write_outcome.app_store.written");
    ASSERT_EQ(sink->details[0].size(), 1U);
    EXPECT_EQ(sink->details[0][0].key, "prices_updated_notification_body");

    const std::vector<AuditLogEntry> stored = entries();
    ASSERT_EQ(stored.size(), 1U);
    const AuditLogEntry& entry = stored[0];
    // "apple_" plus the entity id plus "_" plus the fixed clock's microseconds.
    EXPECT_EQ(entry.id, "apple_com.x.app|subscription|123_" + std::to_string(kNow.microsecondsSinceEpoch()));
    EXPECT_EQ(entry.appId, "com.x.app");
    EXPECT_TRUE(entry.success);
    EXPECT_EQ(entry.changeSetId, "set-7");
    EXPECT_EQ(entry.preserveCurrentPrices, true);
    // No sentence is stored for a write that went through: the count is put in words when shown.
    EXPECT_EQ(entry.summary, "");
    EXPECT_EQ(entry.changes.size(), 2U);
    ASSERT_EQ(entry.changes.size(), 2U);
    EXPECT_EQ(entry.changes[0].countryCode, "DEU");
    EXPECT_EQ(entry.changes[0].countryName, "Germany");
    EXPECT_EQ(entry.changes[1].countryCode, "FRA");
    EXPECT_EQ(entry.changes[1].outcome.state, WriteLineState::written);
    EXPECT_EQ(entry.changes[1].indexName, "Big Mac");
    // One successful write asks for one review.
    EXPECT_EQ(review->requests, 1);
}

// A store that moves the start day (it names the first day it takes) is reported with the day
// it took, not the reviewed one.
TEST_F(EditorStoreWriterTest, AStartDayTheStoreMovedIsReportedAsTheDayItTook)
{
    const AppleStoreWriteRequest request = appleRequest();
    ASSERT_EQ(request.write.startDate, DateTime::utc(2026, 3, 5));
    // The fake store reports taking a later day than the one reviewed.
    apple->takenStartDate = DateTime::utc(2026, 3, 8);

    EXPECT_TRUE(waitFor(writer().updateApplePrices(request, sink)));

    // The message carries the taken day as a local short date, in the locale the writer formats
    // with.
    const std::string taken = formatShortDate(DateTime::local(2026, 3, 8), formatLocale());
    ASSERT_EQ(sink->details.size(), 1U);
    ASSERT_EQ(sink->details[0].size(), 1U);
    EXPECT_EQ(sink->details[0][0].key, "prices_updated_notification_body");
    EXPECT_EQ(sink->details[0][0].args.at("date"), taken);
    const std::optional<ProgressState> state = operation(request.operationId);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->completionMessage.value_or(""),
              "write_outcome.app_store.written\nprices_updated_notification_body|date=" + taken);
}

TEST_F(EditorStoreWriterTest, TheStepNamesTheTerritoryBeingWrittenByItsName)
{
    const AppleStoreWriteRequest request = appleRequest();
    std::vector<std::pair<int, std::optional<std::string>>> steps;
    // Wraps the progress callback so each report is followed by reading the card's step and
    // description as they stand after it.
    ProductPriceWriter::AppleWrite write
        = [this, &steps, id = request.operationId](PricingEntity entity, AppleClient::ProgressCallback onProgress,
                                                   std::string operationId, bool preserve,
                                                   std::vector<TerritoryPricing> rows, DateTime start) {
              AppleClient::ProgressCallback observed
                  = [this, &steps, id, onProgress](int done, int total, std::optional<std::string> territory) {
                        onProgress(done, total, std::move(territory));
                        const std::optional<ProgressState> state = operation(id);
                        steps.emplace_back(state->currentStep, state->currentStepDescription);
                    };
              return reportingAppleWrite(std::move(entity), std::move(observed), std::move(operationId), preserve,
                                         std::move(rows), start);
          };
    seams_.appleWrite = write;
    EXPECT_TRUE(waitFor(writer({.directDownloadMacOS = false}).updateApplePrices(request, sink)));

    // Germany, then France, is sent: while the first is written the step names Germany, after it
    // France, and nothing once both are done.
    const std::string step = "feature_ux.pricing_editor.territory_progress|territory=";
    // The description names the next territory: at (0, 2) Germany, after Germany France, and after
    // both an empty string.
    EXPECT_EQ(steps,
              (std::vector<std::pair<int, std::optional<std::string>>>{
                  {0, step + "Germany"}, {1, step + "France"}, {2, std::string()}}));
}

TEST_F(EditorStoreWriterTest, AppleOverridesEqualToTheStoreStartNothing)
{
    AppleStoreWriteRequest request = appleRequest();
    // FRA and GBR choose their store prices and DEU has no override, so nothing differs from the
    // store.
    request.write = appleWrite({{"FRA", "fra1"}, {"GBR", "gbr1"}});

    EXPECT_FALSE(waitFor(writer().updateApplePrices(request, sink)));

    EXPECT_TRUE(apple->writes().empty());
    // Nothing changing means no card, no store call and no entry, only no_changes_to_apply.
    EXPECT_TRUE(progress().operations().empty());
    EXPECT_EQ(sink->messages, (std::vector<UserText>{{"no_changes_to_apply", {}}}));
    EXPECT_TRUE(entries().empty());
}

TEST_F(EditorStoreWriterTest, StoreFailureAuditsEveryChangeFailedAndRefreshesTheProduct)
{
    apple->failingWrites = {appleProduct().id};
    const AppleStoreWriteRequest request = appleRequest();
    // Watching the product's prices and scheduled changes lets the test see the writer refresh
    // them.
    auto prices = scope().productStorePricesProvider().watch(request.entity);
    auto scheduled = scope().productAppleUpcomingChangesProvider().watch(request.entity);
    // Lets the watches' first reads run, so the counts below are the baseline.
    settle();
    const int priceReads = apple->calls("fetchCurrentPricesOrFail");
    const int scheduleReads = apple->calls("fetchUpcomingPriceChanges");

    EXPECT_FALSE(waitFor(writer().updateApplePrices(request, sink)));
    // Read before the completed operation's lifetime runs out in virtual time.
    const std::optional<ProgressState> state = operation(request.operationId);
    // Lets the refresh reads started by the failure run before they are counted.
    settle();

    const std::vector<AuditLogEntry> stored = entries();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_FALSE(stored[0].success);
    // No sentence is stored: the outcome is put in words when shown.
    EXPECT_EQ(stored[0].summary, "");
    ASSERT_EQ(stored[0].changes.size(), 2U);
    // Every line is refused, each with the same, present reason code.
    for (const AuditLogChange& change : stored[0].changes) {
        EXPECT_EQ(change.outcome.state, WriteLineState::refused);
        EXPECT_EQ(change.outcome.reasonCode, stored[0].changes[0].outcome.reasonCode);
        EXPECT_TRUE(change.outcome.reasonCode);
    }
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->success);
    // The card joins the title, the reason's sentence rendered as the translator renders it, and
    // apply_again.
    const UserText reason = writeReasonText(*stored[0].changes[0].outcome.reasonCode);
    EXPECT_EQ(state->completionMessage,
              "pricing.app_store_update_failed_title\n" + renderKey(reason.key, reason.args)
                  + " write_outcome.apply_again");
    EXPECT_EQ(sink->messages, (std::vector<UserText>{{"pricing.app_store_update_failed_title", {}}}));
    EXPECT_EQ(sink->tones, (std::vector<EditorMessageTone>{EditorMessageTone::error}));
    // Both reads ran again after the failure, so the product shows what the store really holds.
    EXPECT_GT(apple->calls("fetchCurrentPricesOrFail"), priceReads);
    EXPECT_GT(apple->calls("fetchUpcomingPriceChanges"), scheduleReads);
    EXPECT_EQ(review->requests, 0);
}

// A write that broke off without an answer per territory knows nothing of what the store kept:
// every line is not known, naming the failure by its code; the card and the page say so in words.
TEST_F(EditorStoreWriterTest, WriteThatThrowsIsAuditedAsNotKnownWithTheSanitisedCode)
{
    seams_.appleWrite = &throwingAppleWrite;
    EditorStoreWriter& thrower = writer({.directDownloadMacOS = false});
    const AppleStoreWriteRequest request = appleRequest();
    const std::string code = SafeErrorService::sanitize(std::runtime_error("HTTP 401 Unauthorized")).code;

    EXPECT_FALSE(waitFor(thrower.updateApplePrices(request, sink)));

    const std::vector<AuditLogEntry> stored = entries();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_FALSE(stored[0].success);
    EXPECT_FALSE(stored[0].changeSetId);
    ASSERT_EQ(stored[0].changes.size(), 2U);
    for (const AuditLogChange& change : stored[0].changes) {
        // Every line is unknown with the sanitised code, whatever the row.
        EXPECT_EQ(change.outcome, (WriteLineOutcome{.state = WriteLineState::unknown, .reasonCode = code}));
    }
    // The card says what happened in the code's sentence; the code itself stays in the history.
    const std::string closing = operation(request.operationId)->completionMessage.value_or("");
    EXPECT_TRUE(closing.starts_with("write_outcome.app_store.unknown\n")) << closing;
    EXPECT_NE(closing.find(writeReasonText(code).key), std::string::npos) << closing;
    EXPECT_FALSE(operation(request.operationId)->success);
    // The page names the failure by its sentence, never by its code.
    EXPECT_EQ(sink->messages, (std::vector<UserText>{{"write_outcome.app_store.unknown", {}}}));
    // The details count the unknown lines, give the code's sentence and say to check the store.
    EXPECT_EQ(sink->details.back(),
              (std::vector<UserText>{{"write_outcome.counts.unknown", {{"count", "2"}}},
                                     writeReasonText(code),
                                     {"write_outcome.check_store", {}}}));
}

TEST_F(EditorStoreWriterTest, GoogleWriteSendsTypedAndRestatedPrices)
{
    PricingComputation computation;
    TerritoryPricing fra;
    fra.countryCode = "FR";
    fra.iso3Code = "FRA";
    fra.currencyCode = "USD";
    fra.newPricePoint = ApplePricePoint{.id = "cp7", .customerPrice = 10.0};
    TerritoryPricing twn = fra;
    twn.countryCode = "TW";
    twn.iso3Code = "TWN";  // priced in a currency the rate service does not know
    TerritoryPricing deu = fra;
    deu.countryCode = "DE";
    deu.iso3Code = "DEU";
    // Three computed rows at 10 US dollars each, before overrides.
    computation.rows = {deu, fra, twn};
    // The rates the review loaded: one US dollar is 0.9 euro.
    EditorReviewSetInput reviewed;
    reviewed.entity = googleProduct();
    reviewed.computation = computation;
    reviewed.includeComputedPrices = true;
    // DEU's override is not a number; ITA has no computed row and is priced by its override alone.
    reviewed.manualOverrides = {{"DEU", "abc"}, {"ITA", "5"}};
    // The store's prices by two-letter code; TWN's currency has no rate in the table below.
    reviewed.storePrices = {{"FR", "EUR", 8.0}, {"TW", "XTS", 300}, {"DE", "EUR", 9.0}};
    reviewed.rates = lookupInLoadedRates({{"USD", {{"EUR", 0.9}}}});
    reviewed.now = kNow;
    const GoogleStoreWriteRequest request{
        .entity = googleProduct(),
        .strategyLabel = "PPP",
        .operationId = priceUpdateOperationId(googleProduct()),
        .write = buildEditorReview(reviewed).write,
        .storePrices = reviewed.storePrices,
    };

    EXPECT_TRUE(waitFor(writer().updateGooglePrices(request, sink)));

    ASSERT_EQ(google->calls().size(), 1U);
    const std::vector<TerritoryPricing>& rows = google->calls()[0].rows;
    // Two rows go: ITA as a custom 5.0 in dollars with no old point, and FRA converted. DEU
    // converts to 9.0 euro, its store price, and TWN cannot be converted; neither is sent.
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].iso3Code, "ITA");
    EXPECT_EQ(rows[0].currencyCode, "USD");
    EXPECT_FALSE(rows[0].oldPricePoint);
    EXPECT_EQ(rows[0].newPricePoint->id, "custom_5.0");
    EXPECT_EQ(rows[1].iso3Code, "FRA");
    EXPECT_EQ(rows[1].currencyCode, "EUR");
    EXPECT_EQ(rows[1].newPricePoint->id, "cp7_fx_EUR");
    // 10 dollars at 0.9 is 9.0 euro, sent as a converted point named after the computed one.
    EXPECT_DOUBLE_EQ(rows[1].newPricePoint->customerPrice, 9.0);
    const std::optional<ProgressState> state = operation(request.operationId);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->completionMessage, "prices_updated_google_play");
    EXPECT_EQ(entries().size(), 1U);
}

// A failed Google Play write says what Google answered, not one sentence for every failure.
TEST_F(EditorStoreWriterTest, AFailedGoogleWriteSaysWhatTheStoreAnswered)
{
    struct Case {
        std::string name;
        WriteLineState state;
        FailureCause cause;
        std::string code;
        const char* title;
    };
    // As the client answers them: Google's failure and refusal of the PATCH refuse its regions; a
    // connection that could not be opened sent nothing.
    const std::vector<Case> cases{
        {"a failure on Google's side", WriteLineState::refused,
         FailureCause{.kind = FailureKind::httpStatus, .httpStatus = 500}, "store_server_error",
         "write_outcome.google_play.failed"},
        {"a refusal", WriteLineState::refused, FailureCause{.kind = FailureKind::httpStatus, .httpStatus = 400},
         "store_refused", "write_outcome.google_play.failed"},
        {"no connection", WriteLineState::notAttempted, FailureCause{.kind = FailureKind::network},
         "network_unavailable", "write_outcome.google_play.not_attempted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake answers FRA with this case's state and cause.
        google->answerWith(
            {TerritoryWriteOutcome{.iso3Code = "FRA", .state = c.state, .reason = "x", .cause = c.cause}});
        TerritoryPricing fra;
        fra.countryCode = "FR";
        fra.iso3Code = "FRA";
        fra.currencyCode = "USD";
        fra.newPricePoint = ApplePricePoint{.id = "cp7", .customerPrice = 10.0};
        PricingComputation computation;
        computation.rows = {fra};
        EditorReviewSetInput reviewed;
        reviewed.entity = googleProduct();
        reviewed.computation = computation;
        reviewed.includeComputedPrices = true;
        reviewed.rates = lookupInLoadedRates({{"USD", {{"EUR", 0.9}}}});
        reviewed.now = kNow;
        const GoogleStoreWriteRequest request{
            .entity = googleProduct(),
            .strategyLabel = "PPP",
            .operationId = priceUpdateOperationId(googleProduct()) + "::" + c.code,
            .write = buildEditorReview(reviewed).write,
            .storePrices = {},
        };

        EXPECT_FALSE(waitFor(writer().updateGooglePrices(request, sink)));

        const std::optional<ProgressState> state = operation(request.operationId);
        ASSERT_TRUE(state);
        EXPECT_FALSE(state->success);
        // The card gives the title, the sentence for the case's code, and apply_again.
        EXPECT_EQ(state->completionMessage,
                  std::string(c.title) + "\n" + scope_->productPriceWriterProvider().failureText(c.code)
                      + " write_outcome.apply_again");
        // Never the single sentence for every failure.
        EXPECT_NE(state->completionMessage, "connection_failed");
    }
}

// No write without its record: an entry that cannot be stored before the first request leaves
// keeps every request home, and the page is told why in the words of the cause.
TEST_F(EditorStoreWriterTest, AnEntryThatCannotBeStoredBeforeTheWriteSendsNothingAndSaysWhy)
{
    // The first audit write, the entry in progress, fails.
    database->failNextAuditLogWrites(1);
    const AppleStoreWriteRequest request = appleRequest();

    EXPECT_FALSE(waitFor(writer().updateApplePrices(request, sink)));

    // Nothing goes to the store and nothing is stored.
    EXPECT_TRUE(apple->writes().empty());
    EXPECT_TRUE(entries().empty());
    EXPECT_FALSE(operation(request.operationId)->success);
    // The failure is logged once, as a database error.
    const auto& logged = dynamic_cast<RecordingErrorLogger&>(scope().errorLogger()).errors();
    ASSERT_EQ(logged.size(), 1U);
    EXPECT_EQ(logged[0].category, ErrorCategory::database);
    ASSERT_EQ(sink->messages.size(), 1U);
    EXPECT_EQ(sink->messages[0].key, "write_outcome.app_store.not_attempted");
    EXPECT_EQ(sink->tones[0], EditorMessageTone::error);
    // The first detail is the sentence for local_data_locked.
    EXPECT_EQ(sink->details[0].at(0), writeReasonText("local_data_locked"));
}

// Once the entry in progress is stored the write goes on; a completed entry that cannot be stored
// is logged and told, and the write's result stands (the entry in progress stays, not sent as it
// was stored, until the next start tells its lines as unknown).
TEST_F(EditorStoreWriterTest, ACompletedEntryThatCannotBeStoredIsLoggedAndShownButTheWriteStands)
{
    const AppleStoreWriteRequest request = appleRequest();
    // The store has the request once the first territory is reported: the entry in progress is
    // stored by then, and the completed one will not be.
    bool failing = false;
    // The sink is the connection's context object. At the first report of a written territory, the
    // entry in progress has already been stored, so the one failing write is the completed entry.
    QObject::connect(&progress(), &ProgressService::changed, sink, [this, &request, &failing] {
        const std::optional<ProgressState> state = operation(request.operationId);
        // failing keeps this from arming more than one failure.
        if (!failing && state && state->currentStep > 0) {
            failing = true;
            database->failNextAuditLogWrites(1);
        }
    });

    EXPECT_TRUE(waitFor(writer().updateApplePrices(request, sink)));

    EXPECT_EQ(apple->writes().size(), 1U);
    EXPECT_TRUE(operation(request.operationId)->success);
    const std::vector<AuditLogEntry> stored = entries();
    ASSERT_EQ(stored.size(), 1U);
    // The stored entry is still the one in progress.
    EXPECT_EQ(stored[0].status, AuditEntryStatus::inProgress);
    const auto& logged = dynamic_cast<RecordingErrorLogger&>(scope().errorLogger()).errors();
    ASSERT_EQ(logged.size(), 1U);
    EXPECT_EQ(logged[0].category, ErrorCategory::database);
    // Two messages: the warning that the entry was not saved, then the write's own outcome.
    ASSERT_EQ(sink->messages.size(), 2U);
    EXPECT_EQ(sink->messages[0].key, "pricing.audit_entry_not_saved");
    EXPECT_EQ(sink->tones[0], EditorMessageTone::warning);
}

TEST_F(EditorStoreWriterTest, WriteThatEndsAfterThePageClosedStillCompletesAndRecords)
{
    const AppleStoreWriteRequest request = appleRequest();
    // The page goes while the store reports the first territory.
    QObject::connect(&progress(), &ProgressService::changed, sink, [this, &request] {
        const std::optional<ProgressState> state = operation(request.operationId);
        // The null check stops a second deletion.
        if (state && state->currentStep > 0 && sink != nullptr) {
            RecordingSink* page = sink;
            sink = nullptr;
            delete page;
        }
    });

    EXPECT_TRUE(waitFor(writer().updateApplePrices(request, sink)));

    // The write went on with the page gone; sink stays null so TearDown deletes nothing.
    EXPECT_EQ(sink, nullptr);
    EXPECT_TRUE(operation(request.operationId)->isCompleted);
    EXPECT_EQ(entries().size(), 1U);
}

TEST_F(EditorStoreWriterTest, RevertReportsEachOutcomeAndRecordsWhatWasDeleted)
{
    struct Case {
        std::set<std::string> requested;
        std::set<std::string> refused;
        UserText message;
        bool operationSucceeded;
        std::optional<std::string> stepText;
        std::size_t succeededChanges;
        std::size_t failedChanges;
    };
    // Four cases: a territory with nothing scheduled, all three reverted, two refused, and one
    // refused of three.
    const std::vector<Case> cases{
        {{"ITA"},
         {},
         {"feature_ux.pricing_editor.revert_none", {}},
         true,
         "feature_ux.pricing_editor.revert_none",
         0,
         0},
        {{"FRA", "DEU", "GBR"},
         {},
         {"feature_ux.pricing_editor.revert_success", {{"count", "3"}}},
         true,
         std::nullopt,
         3,
         0},
        {{"FRA", "DEU"},
         {"FRA", "DEU"},
         {"feature_ux.pricing_editor.revert_skipped", {{"count", "2"}}},
         false,
         "feature_ux.pricing_editor.revert_skipped|count=2",
         0,
         2},
        // A refusal is never a completed revert: the card ends as not done.
        {{"FRA", "DEU", "GBR"},
         {"GBR"},
         {"feature_ux.pricing_editor.revert_partial", {{"reverted", "2"}, {"skipped", "1"}}},
         false,
         std::nullopt,
         2,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.key);
        // Each case starts with an empty history.
        database->clearAll();
        apple->upcomingChanges = {
            {"DEU", "EUR", 4.99, 5.49, DateTime::utc(2026, 4, 1)},
            {"FRA", "EUR", 4.99, 5.99, DateTime::utc(2026, 4, 1)},
            {"GBR", "GBP", 3.99, 4.49, DateTime::utc(2026, 4, 1)},
        };
        // The territories the fake store refuses to revert.
        apple->refusedReverts = c.refused;
        const AppleRevertRequest request{.entity = appleProduct(),
                                         .operationId = priceUpdateOperationId(appleProduct()),
                                         .territories = c.requested};
        RecordingSink page;

        (void)waitFor(writer().revertAppleUpcomingChanges(request, &page));

        // Only the last message is checked.
        ASSERT_FALSE(page.messages.empty());
        EXPECT_EQ(page.messages.back(), c.message);
        const std::optional<ProgressState> state = operation(request.operationId);
        ASSERT_TRUE(state);
        EXPECT_TRUE(state->isCompleted);
        EXPECT_EQ(state->success, c.operationSucceeded);
        // A description is left only where the case says so, such as the nothing-to-revert and
        // all-refused texts.
        EXPECT_EQ(state->currentStepDescription, c.stepText);
        // "Reverting …" is no longer true of it: the finished card goes by the product's name as
        // every name is shown.
        EXPECT_EQ(state->name, isolatedValue(appleProduct().name));
        const std::vector<AuditLogEntry> stored = entries();
        // With no outcome there is no entry to check.
        if (c.succeededChanges + c.failedChanges == 0) {
            EXPECT_TRUE(stored.empty());
            continue;
        }
        ASSERT_EQ(stored.size(), 1U);
        std::size_t succeeded = 0;
        std::size_t failed = 0;
        for (const AuditLogChange& change : stored[0].changes) {
            (change.outcome.isWritten() ? succeeded : failed) += 1;
            // No strategy made the prices a revert goes back to; the entry names its kind.
            EXPECT_EQ(change.indexName, std::nullopt);
        }
        EXPECT_EQ(auditEntryKind(stored[0]), AuditEntryKind::revert);
        EXPECT_EQ(succeeded, c.succeededChanges);
        EXPECT_EQ(failed, c.failedChanges);
        // The entry succeeds only when no line failed.
        EXPECT_EQ(stored[0].success, c.failedChanges == 0);
        // Removes this case's card before the next case writes under the same id.
        progress().removeOperation(request.operationId);
    }
}

// Every way the store can answer a revert: the entry is in the history before the first
// deletion, and once the store answered its lines say per territory what the store still has
// scheduled; the message and the card agree with it. An in-app purchase, whose scheduled list
// names no price in effect, is recorded with the store's current price.
TEST_F(EditorStoreWriterTest, ARevertsEntryMessageAndCardAgreeWithWhatTheStoreStillHasScheduled)
{
    // How the fake store answers: takes every deletion, refuses France, refuses both, or fails
    // after Germany.
    enum class Store { takesAll, refusesFrance, refusesAll, goesAwayMidway };
    struct Case {
        const char* name;
        Store store;
        EntityType type;
        std::string message;
        bool cardSucceeded;
        std::set<std::string> stillScheduled;
    };
    const std::vector<Case> cases{
        {"takes all", Store::takesAll, EntityType::subscription, "feature_ux.pricing_editor.revert_success", true, {}},
        {"takes all, in-app purchase",
         Store::takesAll,
         EntityType::inAppPurchase,
         "feature_ux.pricing_editor.revert_success",
         true,
         {}},
        {"refuses France",
         Store::refusesFrance,
         EntityType::subscription,
         "feature_ux.pricing_editor.revert_partial",
         false,
         {"FRA"}},
        {"refuses all",
         Store::refusesAll,
         EntityType::subscription,
         "feature_ux.pricing_editor.revert_skipped",
         false,
         {"DEU", "FRA"}},
        {"goes away after Germany",
         Store::goesAwayMidway,
         EntityType::subscription,
         "feature_ux.pricing_editor.revert_partial",
         false,
         {"FRA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database->clearAll();
        PricingEntity product = appleProduct();
        product.type = c.type;
        const bool iap = c.type == EntityType::inAppPurchase;
        // An in-app purchase's scheduled list names no price in effect.
        apple->upcomingChanges = {
            {"DEU", "EUR", iap ? std::nullopt : std::optional<double>(4.99), 5.49, DateTime::utc(2026, 4, 1)},
            {"FRA", "EUR", iap ? std::nullopt : std::optional<double>(4.99), 5.99, DateTime::utc(2026, 4, 1)},
        };
        apple->currentPrices = {{"DEU", "EUR", 4.99}, {"FRA", "EUR", 4.99}};
        // Refuse-France and goes-away both refuse FRA, so FRA stays scheduled in either.
        apple->refusedReverts = c.store == Store::refusesAll ? std::set<std::string>{"DEU", "FRA"}
            : c.store == Store::takesAll                     ? std::set<std::string>{}
                                                             : std::set<std::string>{"FRA"};
        apple->revertFailure = c.store == Store::goesAwayMidway
            ? std::make_exception_ptr(std::runtime_error("connection reset"))
            : std::exception_ptr();
        // With a failure set, the fake fails part-way; only the goes-away case sets one.
        apple->revertFailsPartWay = true;
        std::vector<AuditLogEntry> atTheStore;
        // Runs before the store's first deletion and keeps the history as it stood then.
        apple->beforeRevert = [this, &atTheStore] { atTheStore = entries(); };
        const AppleRevertRequest request{
            .entity = product, .operationId = priceUpdateOperationId(product), .territories = {"DEU", "FRA"}};
        RecordingSink page;

        const bool reverted = waitFor(writer().revertAppleUpcomingChanges(request, &page));

        // The entry was stored before any deletion, in progress and with both lines.
        ASSERT_EQ(atTheStore.size(), 1U);
        EXPECT_EQ(atTheStore[0].status, AuditEntryStatus::inProgress);
        EXPECT_EQ(atTheStore[0].changes.size(), 2U);
        std::set<std::string> stillInStore;
        for (const AppleUpcomingPriceChange& change : apple->upcomingChanges) {
            stillInStore.insert(change.territoryCode);
        }
        EXPECT_EQ(stillInStore, c.stillScheduled);
        // The result is true only when nothing stays scheduled.
        EXPECT_EQ(reverted, c.stillScheduled.empty());
        ASSERT_FALSE(page.messages.empty());
        EXPECT_EQ(page.messages.back().key, c.message);
        const std::optional<ProgressState> card = operation(request.operationId);
        ASSERT_TRUE(card);
        EXPECT_TRUE(card->isCompleted);
        EXPECT_EQ(card->success, c.cardSucceeded);
        const std::vector<AuditLogEntry> stored = entries();
        ASSERT_EQ(stored.size(), 1U);
        // The completed entry replaces the one in progress under the same id.
        EXPECT_EQ(stored[0].id, atTheStore[0].id);
        EXPECT_EQ(stored[0].status, AuditEntryStatus::done);
        EXPECT_EQ(stored[0].success, c.stillScheduled.empty());
        ASSERT_EQ(stored[0].changes.size(), 2U);
        for (const AuditLogChange& change : stored[0].changes) {
            SCOPED_TRACE(change.countryCode);
            EXPECT_EQ(change.outcome.state,
                      stillInStore.contains(change.countryCode) ? WriteLineState::refused : WriteLineState::written);
            // From the scheduled price back to the one in effect.
            EXPECT_DOUBLE_EQ(change.newPrice, 4.99);
        }
        // The entry reads as a revert, not as a new price change.
        EXPECT_NE(stored[0].summary.find("feature_ux.pricing_editor.revert_"), std::string::npos) << stored[0].summary;
        // The hook refers to this pass's atTheStore, so it is cleared before that goes.
        apple->beforeRevert = nullptr;
        progress().removeOperation(request.operationId);
    }
}

// A deletion that failed, after which the store still has the price scheduled: not reverted, and
// the card and the page say what happened (the failure's sentence) and what to do.
TEST_F(EditorStoreWriterTest, RevertThatFailsEndsTheOperationAndOffersARetry)
{
    apple->upcomingChanges = {{"FRA", "EUR", 4.99, 5.99, DateTime::utc(2026, 4, 1)}};
    // The deletion fails, so FRA stays scheduled.
    apple->revertFailure = std::make_exception_ptr(std::runtime_error("HTTP 500"));
    const AppleRevertRequest request{
        .entity = appleProduct(), .operationId = priceUpdateOperationId(appleProduct()), .territories = {"FRA"}};

    EXPECT_FALSE(waitFor(writer().revertAppleUpcomingChanges(request, sink)));

    EXPECT_FALSE(operation(request.operationId)->success);
    const std::string code = SafeErrorService::sanitize(std::runtime_error("HTTP 500")).code;
    // The card counts the one skipped territory, then gives the failure's sentence and
    // apply_again.
    EXPECT_EQ(operation(request.operationId)->completionMessage,
              "feature_ux.pricing_editor.revert_skipped|count=1\n"
                  + scope_->productPriceWriterProvider().failureText(code) + " write_outcome.apply_again");
    EXPECT_EQ(sink->messages, (std::vector<UserText>{{"feature_ux.pricing_editor.revert_skipped", {{"count", "1"}}}}));
    const std::vector<AuditLogEntry> stored = entries();
    ASSERT_EQ(stored.size(), 1U);
    // The line is refused with the sanitised code.
    EXPECT_EQ(stored[0].changes.at(0).outcome,
              (WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = code}));
}

TEST_F(EditorStoreWriterTest, RollbackOfPricesAlreadyBackSendsNothing)
{
    const GoogleRollbackRequest request{
        .entity = googleProduct(), .changes = {historyChange("FRA", 4.99, 5.99)}, .storePrices = {{"FR", "EUR", 4.99}}};

    EXPECT_FALSE(waitFor(writer().rollbackGooglePricesFromAudit(request, sink)));

    EXPECT_TRUE(google->calls().empty());
    // No card is made for a rollback with nothing to send.
    EXPECT_TRUE(progress().operations().empty());
    EXPECT_EQ(sink->messages, (std::vector<UserText>{{"pricing.territories_match_store_prices", {}}}));
}

// A region sold in another currency since its price was recorded: the recorded dollars would be
// sent as dong. Nothing is sent, nothing is recorded, and the message names the region.
TEST_F(EditorStoreWriterTest, RollbackOfARegionWhoseCurrencyChangedIsRefusedInWords)
{
    AuditLogChange vietnam = historyChange("VNM", 4.99, 5.99);
    vietnam.currencyCode = "USD";
    AuditLogChange france = historyChange("FRA", 4.99, 5.99);
    france.currencyCode = "EUR";
    // FRA could go back, but VN now sells in dong while its change was recorded in dollars, so the
    // whole rollback is refused.
    const GoogleRollbackRequest request{.entity = googleProduct(),
                                        .changes = {france, vietnam},
                                        .storePrices = {{"FR", "EUR", 5.99}, {"VN", "VND", 120000}}};

    EXPECT_FALSE(waitFor(writer().rollbackGooglePricesFromAudit(request, sink)));

    EXPECT_TRUE(google->calls().empty());
    EXPECT_TRUE(progress().operations().empty());
    EXPECT_TRUE(entries().empty());
    ASSERT_EQ(sink->messages.size(), 1U);
    EXPECT_EQ(sink->messages[0].key, "pricing.rollback_currency_changed");
    // The region is named by its territory label in the format locale, not by its code.
    EXPECT_EQ(sink->messages[0].args.at("regions"), territoryLabel("VNM", {}, formatLocale()).name);
    EXPECT_EQ(sink->tones[0], EditorMessageTone::warning);
}

// A rollback is bound by today's rates as the editor's writes are; rates that cannot be loaded
// never stop putting back a price the store held.
TEST_F(EditorStoreWriterTest, RollbackSendsTodaysRatesAndIsSentWithoutThem)
{
    const GoogleRollbackRequest request{
        .entity = googleProduct(), .changes = {historyChange("FRA", 4.99, 5.99)}, .storePrices = {{"FR", "EUR", 5.99}}};
    // Failing first: once loaded, rates may be kept.
    for (const bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "rates fail" : "rates load");
        ratesFail = failing;
        const std::size_t before = google->calls().size();
        // Each pass answers FRA as written, so the rollback completes.
        google->answerWith({{.iso3Code = "FRA", .state = WriteLineState::written}});

        waitFor(writer().rollbackGooglePricesFromAudit(request, sink));

        // Exactly one more store call per pass, rates or no rates.
        ASSERT_EQ(google->calls().size(), before + 1);
        ASSERT_TRUE(google->calls().back().rows.at(0).newPricePoint);
        EXPECT_EQ(google->calls().back().rows.at(0).newPricePoint->customerPrice, 4.99);
        if (!failing) {
            // Only loaded rates reach the call: one dollar is 0.9 euro.
            ASSERT_TRUE(google->calls().back().usdRates.contains("EUR"));
            EXPECT_EQ(google->calls().back().usdRates.at("EUR"), 0.9);
        }
    }
}

TEST_F(EditorStoreWriterTest, RollbackRecordsEachRegionAsTheStoreAnswered)
{
    // FRA is taken; DEU is refused with HTTP 400.
    google->answerWith({{.iso3Code = "FRA", .state = WriteLineState::written},
                        {.iso3Code = "DEU",
                         .state = WriteLineState::refused,
                         .reason = "refused",
                         .cause = FailureCause{.kind = FailureKind::httpStatus, .httpStatus = 400}}});
    const GoogleRollbackRequest request{.entity = googleProduct(),
                                        .changes = {historyChange("FRA", 4.99, 5.99), historyChange("DEU", 4.49, 5.49)},
                                        .storePrices = {{"FR", "EUR", 5.99}, {"DE", "EUR", 5.49}}};

    EXPECT_FALSE(waitFor(writer().rollbackGooglePricesFromAudit(request, sink)));

    ASSERT_EQ(google->calls().size(), 1U);
    const std::vector<AuditLogEntry> stored = entries();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_FALSE(stored[0].success);
    ASSERT_EQ(stored[0].changes.size(), 2U);
    // Changes are stored in code order, DEU first.
    EXPECT_EQ(stored[0].changes[0].countryCode, "DEU");
    EXPECT_EQ(stored[0].changes[0].outcome.state, WriteLineState::refused);
    // No strategy made the prices a rollback puts back; the entry names its kind.
    EXPECT_EQ(stored[0].changes[0].indexName, std::nullopt);
    EXPECT_EQ(auditEntryKind(stored[0]), AuditEntryKind::rollback);
    EXPECT_EQ(stored[0].changes[1].outcome.state, WriteLineState::written);
    // A rollback line goes from the store's current 5.99 back to the recorded 4.99.
    EXPECT_DOUBLE_EQ(stored[0].changes[1].oldPrice, 5.99);
    EXPECT_DOUBLE_EQ(stored[0].changes[1].newPrice, 4.99);
    // A rollback's card is the product's operation id with "::rollback".
    const std::optional<ProgressState> state = operation(priceUpdateOperationId(googleProduct()) + "::rollback");
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->success);
    // One region went back and one was refused: partly written, in the one table's words.
    ASSERT_EQ(sink->messages.size(), 1U);
    EXPECT_EQ(sink->messages[0].key, "write_outcome.google_play.partly_written");
    // The first detail counts the one confirmed region.
    EXPECT_EQ(sink->details[0].front(), (UserText{"write_outcome.counts.confirmed", {{"count", "1"}}}));
}

TEST_F(EditorStoreWriterTest, NothingStartsWhileAWriteOfTheProductRuns)
{
    // Any id under the Google product's prefix blocks its rollback.
    progress().startOperation(priceUpdateOperationId(googleProduct()) + "::set-1", "writing");
    const GoogleRollbackRequest rollback{
        .entity = googleProduct(), .changes = {historyChange("FRA", 4.99, 5.99)}, .storePrices = {{"FR", "EUR", 5.99}}};
    EXPECT_FALSE(waitFor(writer().rollbackGooglePricesFromAudit(rollback, sink)));

    // The Apple product's plain id blocks both a write and a revert.
    progress().startOperation(priceUpdateOperationId(appleProduct()), "reverting");
    EXPECT_FALSE(waitFor(writer().updateApplePrices(appleRequest(), sink)));
    const AppleRevertRequest revert{
        .entity = appleProduct(), .operationId = priceUpdateOperationId(appleProduct()), .territories = {"FRA"}};
    EXPECT_FALSE(waitFor(writer().revertAppleUpcomingChanges(revert, sink)));

    EXPECT_TRUE(google->calls().empty());
    EXPECT_TRUE(apple->writes().empty());
    EXPECT_TRUE(apple->reverts().empty());
    // One write_in_progress message for each refused start.
    EXPECT_EQ(sink->messages, (std::vector<UserText>(3, UserText{"pricing.write_in_progress", {}})));
}

TEST_F(EditorStoreWriterTest, ReviewIsAskedOnlyWhereTheBuildAndPlatformAllow)
{
    struct Case {
        bool directDownload;
        bool available;
        int requests;
    };
    // Only a build that is not direct-download with a requester that is available asks: 1, then 0,
    // then 0.
    for (const Case& c : std::vector<Case>{{false, true, 1}, {true, true, 0}, {false, false, 0}}) {
        review->requests = 0;
        review->available = c.available;
        // Clears the fake's scheduled changes at the start of each pass.
        apple->upcomingChanges.clear();
        // Removes the previous pass's card for the same id before writing again.
        progress().removeOperation(appleRequest().operationId);
        EXPECT_TRUE(waitFor(writer({.directDownloadMacOS = c.directDownload}).updateApplePrices(appleRequest(), sink)));
        EXPECT_EQ(review->requests, c.requests) << c.directDownload << c.available;
    }
}

}  // namespace
}  // namespace ferrolin
