#include "state/product_prices/product_price_writer.h"

#include <QCoreApplication>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "fakes/task_test_support.h"
#include "foundation/bidi_text.h"
#include "foundation/errors.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "logic/product_write_operation.h"
#include "models/audit_log_entry.h"
#include "models/stored_user_text.h"
#include "services/progress_service.h"
#include "services/store_price_update_result_adapters.h"
#include "services/support/completer.h"
#include "state/app_scope.h"
#include "state/pricing_scope_fixture.h"

namespace ferrolin {
namespace {

PricingEntity product(std::string id, StorePlatform platform = StorePlatform::apple)
{
    return PricingEntity{.id = std::move(id),
                         .name = "Pro",
                         .type = EntityType::subscription,
                         .platform = platform,
                         .storeProductId = "pro",
                         .storeResourceId = "123",
                         .connectionId = "c1"};
}

TerritoryPricing row(const std::string& iso3, double oldPrice, double newPrice)
{
    return TerritoryPricing{.countryCode = iso3.substr(0, 2),
                            .iso3Code = iso3,
                            .currencyCode = "EUR",
                            .oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = oldPrice},
                            .newPricePoint = ApplePricePoint{.id = "new", .customerPrice = newPrice}};
}

// How the held store write below ends once released.
enum class StoreAnswer { takesEveryRow, takesFirstRowOnly, refusesEveryRow, throws };

// A Google Play write that waits for `release` before the store answers, as a slow request does.
QCoro::Task<StorePriceUpdateResult> heldGoogleWrite(Completer<StoreAnswer> release, std::shared_ptr<bool> asked,
                                                    PricingEntity entity, std::string operationId,
                                                    std::vector<TerritoryPricing> rows)
{
    *asked = true;
    QCoro::Task<StoreAnswer> waiting = release.result();
    const StoreAnswer answer = co_await std::move(waiting);
    if (answer == StoreAnswer::throws) {
        throw StateError("connection reset");
    }
    StorePriceUpdateResult result{
        .operationId = std::move(operationId), .platform = StorePlatform::google, .entityKey = entity.id};
    for (const TerritoryPricing& row : rows) {
        const bool taken = answer == StoreAnswer::takesEveryRow
            || (answer == StoreAnswer::takesFirstRowOnly && result.rowResults.empty());
        result.rowResults.push_back(
            {.iso3Code = row.iso3Code,
             .outcome = taken ? WriteLineOutcome{}
                              : WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = "price_refused"}});
    }
    co_return result;
}

// An App Store write whose store goes away after it took DEU: the client names DEU as written,
// FRA and GBR refused, and DEU cannot be read back.
QCoro::Task<StorePriceUpdateResult> outageAppleWrite(PricingEntity entity, AppleClient::ProgressCallback onProgress,
                                                     std::string operationId, std::vector<TerritoryPricing> rows)
{
    onProgress(0, static_cast<int>(rows.size()), std::nullopt);
    onProgress(1, static_cast<int>(rows.size()), "DEU");
    StorePriceUpdateResult result{
        .operationId = std::move(operationId), .platform = StorePlatform::apple, .entityKey = entity.id};
    for (const TerritoryPricing& row : rows) {
        const bool taken = row.iso3Code == "DEU";
        result.rowResults.push_back(
            {.iso3Code = row.iso3Code,
             .outcome = taken ? WriteLineOutcome{.state = WriteLineState::writtenNotConfirmed}
                              : WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = "server_error"}});
    }
    co_return result;
}

// An App Store client that takes every row, reporting each territory as the store takes it.
QCoro::Task<StorePriceUpdateResult> takenOneByOne(PricingEntity entity, AppleClient::ProgressCallback onProgress,
                                                  std::string operationId, std::vector<TerritoryPricing> rows)
{
    const int total = static_cast<int>(rows.size());
    onProgress(0, total, std::nullopt);
    StorePriceUpdateResult result{
        .operationId = std::move(operationId), .platform = StorePlatform::apple, .entityKey = entity.id};
    int taken = 0;
    for (const TerritoryPricing& row : rows) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        onProgress(++taken, total, row.iso3Code);
        result.rowResults.push_back({.iso3Code = row.iso3Code, .outcome = {.state = WriteLineState::written}});
    }
    co_return result;
}

}  // namespace

// Outside the unnamed namespace: the writer befriends it to hold a product's family by hand.
class ProductPriceWriterTest : public test::PricingScopeTest {
protected:
    // A run as the writer's operations start one: null when the product's family is busy.
    static std::unique_ptr<ProductWriteRun> begin(ProductPriceWriter& writer, ProductWriteStart start)
    {
        return writer.begin(std::move(start));
    }

    AppScope& scope()
    {
        if (!scope_) {
            scope_ = std::make_unique<AppScope>(overrides());
        }
        return *scope_;
    }
    ProductPriceWriter& writer() { return scope().productPriceWriterProvider(); }
    std::optional<ProgressState> operation(const std::string& id)
    {
        for (const ProgressState& state : scope().progressServiceProvider().operations()) {
            if (state.id == id) {
                return state;
            }
        }
        return std::nullopt;
    }

    // A writer whose Google Play writes wait for `release`; `asked` turns true when one is sent.
    std::unique_ptr<ProductPriceWriter> heldWriter(const Completer<StoreAnswer>& release,
                                                   const std::shared_ptr<bool>& asked)
    {
        ProductPriceWriter::Options options;
        options.googleWrite = [release, asked](PricingEntity entity, std::string operationId,
                                               std::vector<TerritoryPricing> rows, std::map<std::string, double>) {
            return heldGoogleWrite(release, asked, std::move(entity), std::move(operationId), std::move(rows));
        };
        return std::make_unique<ProductPriceWriter>(scope(), std::move(options));
    }

    static void runUntil(const std::shared_ptr<bool>& flag)
    {
        for (int turn = 0; turn < 1000 && !*flag; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<AppScope> scope_;
};

namespace {

// A write holds its product's id family from its start to its finish, whatever part of the
// family it runs under; other products are free.
TEST_F(ProductPriceWriterTest, AWriteHoldsItsProductUntilItFinishes)
{
    const PricingEntity pro = product("app|subscription|pro");
    const PricingEntity other = product("app|subscription|other");
    std::unique_ptr<ProductWriteRun> run = begin(
        writer(),
        {.entity = pro, .operationId = priceUpdateOperationId(pro) + "::bulk", .title = "t", .foreground = false});
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(writer().busy(pro));
    EXPECT_EQ(begin(writer(), {.entity = pro, .operationId = priceUpdateOperationId(pro), .title = "t"}), nullptr);
    EXPECT_FALSE(writer().busy(other));

    const ProductPriceWriteResult refused = waitFor(writer().writePrices(
        {.start = {.entity = pro, .operationId = priceUpdateOperationId(pro) + "::set-1", .title = "t"},
         .rows = {row("FRA", 1, 2)}}));
    EXPECT_EQ(refused.status, ProductPriceWriteStatus::busy);
    EXPECT_TRUE(apple->writes().empty());

    run->finish(true, "done");
    EXPECT_FALSE(writer().busy(pro));
    EXPECT_NE(begin(writer(), {.entity = pro, .operationId = priceUpdateOperationId(pro), .title = "t"}), nullptr);
}

// A whole write: sent as given, each App Store territory a step, one entry, the operation closed
// with the caller's text.
TEST_F(ProductPriceWriterTest, AWriteSendsReportsRecordsAndFinishes)
{
    const PricingEntity pro = product("app|subscription|pro");
    const std::string id = priceUpdateOperationId(pro) + "::set-1";
    std::vector<int> steps;
    QObject::connect(&scope().progressServiceProvider(), &ProgressService::changed, [&] {
        if (const std::optional<ProgressState> state = operation(id); state && !state->isCompleted) {
            steps.push_back(state->currentStep);
        }
    });

    const ProductPriceWriteResult result
        = waitFor(writer().writePrices({.start = {.entity = pro, .operationId = id, .title = "t"},
                                        .rows = {row("FRA", 1, 2), row("DEU", 1, 3)},
                                        .startDate = DateTime::utc(2026, 5, 1),
                                        .audit = StoreWriteAuditInput{.strategyLabel = "PPP", .basePriceUsd = 4.99}}));

    EXPECT_EQ(result.status, ProductPriceWriteStatus::ended);
    EXPECT_TRUE(result.written());
    EXPECT_TRUE(result.recorded);
    ASSERT_EQ(apple->writes().size(), 1U);
    EXPECT_EQ(apple->writes()[0].startDate, DateTime::utc(2026, 5, 1));
    EXPECT_EQ(steps.back(), 2);
    const std::optional<ProgressState> done = operation(id);
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->success);
    // The card closes with the outcome in the one table's words.
    EXPECT_TRUE(done->completionMessage.value_or("").starts_with("write_outcome.app_store.written"))
        << done->completionMessage.value_or("");
    EXPECT_EQ(done->totalSteps, 2);
    const std::vector<AuditLogEntry> entries = database->loadAuditLogs(10, 0);
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_TRUE(entries[0].success);
    EXPECT_EQ(entries[0].appId, pro.appId());
    ASSERT_EQ(entries[0].changes.size(), 2U);
    EXPECT_EQ(entries[0].changes[0].indexName, "PPP");
    EXPECT_FALSE(writer().busy(pro));
}

// A program stopped while the store has the request must leave the entry behind: it is stored, in
// progress and with its rows, before the request goes out, and the same entry is completed after.
TEST_F(ProductPriceWriterTest, TheEntryIsInProgressWhileTheStoreHasTheRequestAndDoneAfter)
{
    const PricingEntity pro = product("app|subscription|pro", StorePlatform::google);
    const Completer<StoreAnswer> release;
    const auto asked = std::make_shared<bool>(false);
    const std::unique_ptr<ProductPriceWriter> writer = heldWriter(release, asked);

    QCoro::Task<ProductPriceWriteResult> writing
        = writer->writePrices({.start = {.entity = pro, .operationId = priceUpdateOperationId(pro), .title = "t"},
                               .rows = {row("FRA", 1, 2), row("DEU", 1, 3)},
                               .audit = StoreWriteAuditInput{.strategyLabel = "PPP"}});
    runUntil(asked);
    ASSERT_TRUE(*asked);

    const std::vector<AuditLogEntry> during = database->loadAuditLogs(10, 0);
    ASSERT_EQ(during.size(), 1U);
    EXPECT_EQ(during[0].status, AuditEntryStatus::inProgress);
    ASSERT_EQ(during[0].changes.size(), 2U);
    EXPECT_EQ(during[0].appId, pro.appId());
    // Stored before the request left: nothing of it is told as sent.
    for (const AuditLogChange& line : during[0].changes) {
        EXPECT_EQ(line.outcome.state, WriteLineState::notAttempted) << line.countryCode;
    }

    release.complete(StoreAnswer::takesEveryRow);
    const ProductPriceWriteResult result = waitFor(std::move(writing));

    EXPECT_TRUE(result.written());
    EXPECT_TRUE(result.recorded);
    const std::vector<AuditLogEntry> after = database->loadAuditLogs(10, 0);
    ASSERT_EQ(after.size(), 1U);
    EXPECT_EQ(after[0].id, during[0].id);
    EXPECT_EQ(after[0].status, AuditEntryStatus::done);
    EXPECT_TRUE(after[0].success);
    EXPECT_EQ(after[0].timestamp, during[0].timestamp);
}

// However the store answers, no entry stays in progress: a write that records its failures
// completes the entry, one that does not takes it back when the store took nothing and can hold
// nothing. A write the store took in part, or may have (it broke off without an answer), changed
// or may have changed prices in the store: its entry always stays, naming what is known.
TEST_F(ProductPriceWriterTest, NoEntryStaysInProgressOnceTheStoreAnswered)
{
    using Lines = std::vector<WriteLineState>;  // DEU, FRA: the entry's lines are sorted by code
    constexpr WriteLineState ok = WriteLineState::written;
    constexpr WriteLineState failed = WriteLineState::refused;
    constexpr WriteLineState unknown = WriteLineState::unknown;
    struct Case {
        const char* name;
        StoreAnswer answer;
        bool recordFailures;
        WriteOutcomeKind kind;
        std::optional<Lines> lines;  // none: no entry
    };
    const std::vector<Case> cases{
        {"refused, recorded", StoreAnswer::refusesEveryRow, true, WriteOutcomeKind::refused, Lines{failed, failed}},
        {"threw, recorded", StoreAnswer::throws, true, WriteOutcomeKind::unknown, Lines{unknown, unknown}},
        {"took part, recorded", StoreAnswer::takesFirstRowOnly, true, WriteOutcomeKind::partlyWritten,
         Lines{failed, ok}},
        {"refused, not recorded", StoreAnswer::refusesEveryRow, false, WriteOutcomeKind::refused, std::nullopt},
        {"threw, not recorded", StoreAnswer::throws, false, WriteOutcomeKind::unknown, Lines{unknown, unknown}},
        {"took part, not recorded", StoreAnswer::takesFirstRowOnly, false, WriteOutcomeKind::partlyWritten,
         Lines{failed, ok}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database->clearAll();
        const PricingEntity pro = product("app|subscription|pro" + std::to_string(index++), StorePlatform::google);
        const Completer<StoreAnswer> release;
        const auto asked = std::make_shared<bool>(false);
        const std::unique_ptr<ProductPriceWriter> writer = heldWriter(release, asked);
        QCoro::Task<ProductPriceWriteResult> writing
            = writer->writePrices({.start = {.entity = pro, .operationId = priceUpdateOperationId(pro), .title = "t"},
                                   .rows = {row("FRA", 1, 2), row("DEU", 1, 3)},
                                   .recordFailures = c.recordFailures});
        runUntil(asked);
        ASSERT_EQ(database->loadAuditLogs(10, 0).size(), 1U);

        release.complete(c.answer);
        const ProductPriceWriteResult result = waitFor(std::move(writing));

        EXPECT_EQ(result.status, ProductPriceWriteStatus::ended);
        EXPECT_EQ(result.outcome.kind, c.kind);
        const std::vector<AuditLogEntry> entries = database->loadAuditLogs(10, 0);
        if (!c.lines) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1U);
        EXPECT_EQ(entries[0].status, AuditEntryStatus::done);
        EXPECT_FALSE(entries[0].success);
        ASSERT_EQ(entries[0].changes.size(), c.lines->size());
        for (std::size_t i = 0; i < c.lines->size(); ++i) {
            EXPECT_EQ(entries[0].changes[i].countryCode, i == 0 ? "DEU" : "FRA");
            EXPECT_EQ(entries[0].changes[i].outcome.state, (*c.lines)[i]) << entries[0].changes[i].countryCode;
        }
    }
}

// A run is RAII: dropped before its end it frees its product and ends its card as not done; one
// that outlives its writer touches nothing of it.
TEST_F(ProductPriceWriterTest, ADroppedRunFreesItsProductEvenAfterItsWriterIsGone)
{
    const PricingEntity pro = product("app|subscription|pro");
    const std::string id = priceUpdateOperationId(pro) + "::bulk";
    for (const bool writerGoesFirst : {false, true}) {
        SCOPED_TRACE(writerGoesFirst ? "writer gone first" : "writer alive");
        auto own = std::make_unique<ProductPriceWriter>(scope());
        std::unique_ptr<ProductWriteRun> run = begin(*own, {.entity = pro, .operationId = id, .title = "t"});
        ASSERT_NE(run, nullptr);
        run->sending({row("FRA", 1, 2)});
        EXPECT_TRUE(writer().busy(pro));
        if (writerGoesFirst) {
            own.reset();
        }
        run.reset();
        EXPECT_FALSE(writer().busy(pro));
        const std::optional<ProgressState> ended = operation(id);
        ASSERT_TRUE(ended);
        EXPECT_TRUE(ended->isCompleted);
        EXPECT_FALSE(ended->success);
        // Its running title ("Updating …") is no longer true: the card goes by the product.
        EXPECT_EQ(ended->name, isolatedValue(pro.name));
        if (own) {
            EXPECT_EQ(own->rowsInFlight(id), nullptr);
        }
    }
}

// A store that goes away mid-write: no progress event ever shows a territory done that the store
// did not take, and once it answered, the territory it took but could not read back is unknown
// to the overlay and the others failed, whatever the step count says.
TEST_F(ProductPriceWriterTest, DuringAnOutageOnlyTakenTerritoriesShowDone)
{
    const PricingEntity pro = product("app|subscription|pro");
    const std::string id = priceUpdateOperationId(pro) + "::set-1";
    ProductPriceWriter::Options options;
    options.appleWrite = [](PricingEntity entity, AppleClient::ProgressCallback onProgress, std::string operationId,
                            bool, std::vector<TerritoryPricing> rows, DateTime) {
        return outageAppleWrite(std::move(entity), std::move(onProgress), std::move(operationId), std::move(rows));
    };
    ProductPriceWriter own(scope(), std::move(options));
    std::vector<std::map<std::string, UpdatingRowPhase>> seen;
    QObject::connect(&scope().progressServiceProvider(), &ProgressService::changed, [&] {
        if (const auto* answered = own.territoriesAnswered(id)) {
            seen.push_back(*answered);
        }
    });

    const ProductPriceWriteResult result
        = waitFor(own.writePrices({.start = {.entity = pro, .operationId = id, .title = "t"},
                                   .rows = {row("DEU", 1, 2), row("FRA", 1, 2), row("GBR", 1, 2)}}));

    EXPECT_EQ(result.outcome.kind, WriteOutcomeKind::partlyWritten);
    ASSERT_FALSE(seen.empty());
    for (const std::map<std::string, UpdatingRowPhase>& answered : seen) {
        EXPECT_FALSE(answered.contains("FRA") && answered.at("FRA") == UpdatingRowPhase::done);
        EXPECT_FALSE(answered.contains("GBR") && answered.at("GBR") == UpdatingRowPhase::done);
    }
    EXPECT_TRUE(std::ranges::any_of(seen, [](const std::map<std::string, UpdatingRowPhase>& answered) {
        return answered == std::map<std::string, UpdatingRowPhase>{{"DEU", UpdatingRowPhase::done}};
    })) << "the store's take of DEU shows while the write runs";
    EXPECT_EQ(seen.back(),
              (std::map<std::string, UpdatingRowPhase>{{"DEU", UpdatingRowPhase::unknown},
                                                       {"FRA", UpdatingRowPhase::failed},
                                                       {"GBR", UpdatingRowPhase::failed}}));
    const std::vector<AuditLogEntry> entries = database->loadAuditLogs(10, 0);
    ASSERT_EQ(entries.size(), 1U);
    ASSERT_EQ(entries[0].changes.size(), 3U);
    EXPECT_EQ(entries[0].changes[0].outcome.state, WriteLineState::writtenNotConfirmed);
}

// An App Store write reads the store's prices before it sends the first territory, which takes a
// while for many: until the store takes one the card says what the write does rather than a bare
// count, and then counts each territory as the store takes it, one by one.
TEST_F(ProductPriceWriterTest, AnAppStoreWriteSaysItPreparesThenCountsEachTerritoryTaken)
{
    const PricingEntity pro = product("app|subscription|pro");
    const std::string id = priceUpdateOperationId(pro) + "::set-1";
    ProgressService& progress = scope().progressServiceProvider();
    // What the card said when the client began, before any answer of the store.
    std::optional<ProgressState> atStart;
    ProductPriceWriter::Options options;
    options.appleWrite = [&](PricingEntity entity, AppleClient::ProgressCallback onProgress, std::string operationId,
                             bool, std::vector<TerritoryPricing> rows, DateTime) {
        atStart = operation(operationId);
        return takenOneByOne(std::move(entity), std::move(onProgress), std::move(operationId), std::move(rows));
    };
    ProductPriceWriter own(scope(), std::move(options));
    std::vector<std::pair<int, std::string>> seen;
    QObject::connect(&progress, &ProgressService::changed, [&] {
        if (const std::optional<ProgressState> state = operation(id); state && !state->isCompleted) {
            const std::pair shown{state->currentStep, state->currentStepDescription.value_or("")};
            if (seen.empty() || seen.back() != shown) {
                seen.push_back(shown);
            }
        }
    });

    const ProductPriceWriteResult result
        = waitFor(own.writePrices({.start = {.entity = pro, .operationId = id, .title = "t"},
                                   .rows = {row("DEU", 1, 2), row("FRA", 1, 2), row("GBR", 1, 2)}}));

    EXPECT_EQ(result.outcome.kind, WriteOutcomeKind::allWritten);
    ASSERT_TRUE(atStart.has_value());
    EXPECT_EQ(atStart->currentStep, 0);
    EXPECT_FALSE(atStart->currentStepDescription.value_or("").empty()) << "a bare 0 while the store is read";
    const std::string preparing = *atStart->currentStepDescription;
    std::vector<int> counts;
    for (const auto& [count, text] : seen) {
        if (counts.empty() || counts.back() != count) {
            counts.push_back(count);
        }
        EXPECT_TRUE(count == 0 || text != preparing) << "still preparing at " << count;
    }
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3}));
}

// A subscription territory sold in two plans holds a scheduled price of each, on days of their
// own: the revert records each plan's price apart (never the earliest of either for both), and
// a plan the store keeps scheduled fails only its own line.
TEST_F(ProductPriceWriterTest, ARevertKeepsEachPlansScheduledPriceApart)
{
    using Line = std::tuple<std::string, double, double, WriteLineState>;  // territory, from, to, state
    struct Case {
        const char* name;
        std::set<std::string> refused;
        WriteOutcomeKind kind;
        std::set<std::string> reverted;
        std::vector<Line> lines;
        UserText title;  // the revert's words: counted by territory, Germany's two plans one
    };
    const std::vector<Case> cases{
        {"both plans reverted",
         {},
         WriteOutcomeKind::allWritten,
         {"DEU", "FRA"},
         {{"DEU", 59.99, 49.99, WriteLineState::written},
          {"DEU", 5.99, 4.99, WriteLineState::written},
          {"FRA", 54.99, 44.99, WriteLineState::written}},
         {.key = "feature_ux.pricing_editor.revert_success", .args = {{"count", "2"}}}},
        {"the monthly price stays",
         {"DEU|MONTHLY"},
         WriteOutcomeKind::partlyWritten,
         {"FRA"},
         {{"DEU", 59.99, 49.99, WriteLineState::written},
          {"DEU", 5.99, 4.99, WriteLineState::refused},
          {"FRA", 54.99, 44.99, WriteLineState::written}},
         {.key = "feature_ux.pricing_editor.revert_partial", .args = {{"reverted", "2"}, {"skipped", "1"}}}},
        // The store deleted a price, yet every territory keeps a plan scheduled: the store's
        // prices changed, so the revert keeps its entry.
        {"a price deleted, every territory still scheduled",
         {"DEU|MONTHLY", "FRA"},
         WriteOutcomeKind::partlyWritten,
         {},
         {{"DEU", 59.99, 49.99, WriteLineState::written},
          {"DEU", 5.99, 4.99, WriteLineState::refused},
          {"FRA", 54.99, 44.99, WriteLineState::refused}},
         {.key = "feature_ux.pricing_editor.revert_partial", .args = {{"reverted", "1"}, {"skipped", "2"}}}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database->clearAll();
        const PricingEntity pro = product("app|subscription|pro" + std::to_string(index++));
        const std::optional<std::string> upfront = "UPFRONT";
        const std::optional<std::string> monthly = "MONTHLY";
        apple->upcomingChanges = {
            // The monthly price changes first; the upfront one later, then once more.
            {.territoryCode = "DEU",
             .currencyCode = "EUR",
             .currentPrice = 49.99,
             .newPrice = 59.99,
             .effectiveDate = DateTime::utc(2026, 5, 1, 7),
             .planType = upfront},
            {.territoryCode = "DEU",
             .currencyCode = "EUR",
             .currentPrice = 59.99,
             .newPrice = 64.99,
             .effectiveDate = DateTime::utc(2026, 7, 1, 7),
             .planType = upfront},
            {.territoryCode = "DEU",
             .currencyCode = "EUR",
             .currentPrice = 4.99,
             .newPrice = 5.99,
             .effectiveDate = DateTime::utc(2026, 4, 1, 7),
             .planType = monthly},
            {.territoryCode = "FRA",
             .currencyCode = "EUR",
             .currentPrice = 44.99,
             .newPrice = 54.99,
             .effectiveDate = DateTime::utc(2026, 5, 1, 7),
             .planType = upfront},
        };
        apple->refusedReverts = c.refused;

        const ScheduledPriceRevertResult result = waitFor(writer().revertScheduledPrices(
            {.start = {.entity = pro, .operationId = priceUpdateOperationId(pro), .title = "t"},
             .territories = {"DEU", "FRA"},
             .audit = StoreWriteAuditInput{.strategyLabel = "revert"}}));

        EXPECT_EQ(result.outcome.kind, c.kind);
        EXPECT_EQ(result.reverted, c.reverted);
        const std::vector<AuditLogEntry> entries = database->loadAuditLogs(10, 0);
        ASSERT_EQ(entries.size(), 1U);
        ASSERT_EQ(entries[0].changes.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const AuditLogChange& change = entries[0].changes[i];
            SCOPED_TRACE(std::to_string(i) + " " + change.countryCode);
            EXPECT_EQ(change.countryCode, std::get<0>(c.lines[i]));
            EXPECT_DOUBLE_EQ(change.oldPrice, std::get<1>(c.lines[i]));
            EXPECT_DOUBLE_EQ(change.newPrice, std::get<2>(c.lines[i]));
            EXPECT_EQ(change.outcome.state, std::get<3>(c.lines[i]));
        }
        // The entry names itself a revert; what it did is told from its lines, in the one table.
        EXPECT_EQ(entries[0].summary, storedUserText({.key = "feature_ux.pricing_editor.revert_success", .args = {}}));
        EXPECT_EQ(
            writeOutcomeWords(writeOutcome(entries[0]), StorePlatform::apple, std::nullopt, WriteAction::revert).title,
            c.title);
    }
}

// No write without its record: when the entry in progress cannot be stored, no request of any
// kind of write leaves, the card ends failed, and the outcome names why in the cause's code.
TEST_F(ProductPriceWriterTest, AWriteWhoseEntryCannotBeStoredSendsNothing)
{
    struct Case {
        const char* name;
        std::function<WriteOutcome(ProductPriceWriter&, const PricingEntity&)> write;
        StorePlatform platform = StorePlatform::apple;
    };
    const auto start = [](const PricingEntity& entity) {
        return ProductWriteStart{.entity = entity, .operationId = priceUpdateOperationId(entity), .title = "t"};
    };
    const std::vector<Case> cases{
        {"App Store prices",
         [&start](ProductPriceWriter& writer, const PricingEntity& entity) {
             return waitFor(writer.writePrices({.start = start(entity), .rows = {row("FRA", 1, 2), row("DEU", 1, 3)}}))
                 .outcome;
         }},
        {"Google Play prices",
         [&start](ProductPriceWriter& writer, const PricingEntity& entity) {
             return waitFor(writer.writePrices({.start = start(entity), .rows = {row("FRA", 1, 2), row("DEU", 1, 3)}}))
                 .outcome;
         },
         StorePlatform::google},
        {"a revert of scheduled prices",
         [&start](ProductPriceWriter& writer, const PricingEntity& entity) {
             return waitFor(writer.revertScheduledPrices(
                                {.start = start(entity), .territories = {"FRA"}, .currentPrices = {{"FRA", 1.0}}}))
                 .outcome;
         }},
        {"introductory offers",
         [&start](ProductPriceWriter& writer, const PricingEntity& entity) {
             AuditLogChange line;
             line.countryCode = "FRA";
             line.entityId = entity.id;
             line.oldPrice = 1;
             line.newPrice = 0.5;
             return waitFor(writer.writeIntroductoryOffers(
                                {.start = start(entity), .rows = {row("FRA", 1, 0.5)}, .changes = {line}}))
                 .outcome;
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PricingEntity pro = product("app|subscription|unrecorded" + std::to_string(index++), c.platform);
        apple->upcomingChanges
            = {{.territoryCode = "FRA", .currencyCode = "EUR", .currentPrice = 1.0, .newPrice = 2.0}};
        database->failNextAuditLogWrites(1);

        const WriteOutcome outcome = c.write(writer(), pro);

        EXPECT_EQ(outcome.kind, WriteOutcomeKind::notAttempted);
        EXPECT_EQ(outcome.reasonCode, "local_data_locked");
        EXPECT_TRUE(apple->writes().empty());
        EXPECT_TRUE(apple->reverts().empty());
        EXPECT_TRUE(google->calls().empty());
        EXPECT_TRUE(database->loadAuditLogs(10, 0).empty());
        const std::optional<ProgressState> card = operation(priceUpdateOperationId(pro));
        ASSERT_TRUE(card);
        EXPECT_TRUE(card->isCompleted);
        EXPECT_FALSE(card->success);
        EXPECT_FALSE(writer().busy(pro));
    }
}

// A territory whose scheduled list names no price in effect goes back to what the store holds
// once the revert is done: read after it, never the price read before.
TEST_F(ProductPriceWriterTest, ARevertedTerritoryGoesBackToThePriceTheStoreHoldsAfterTheRevert)
{
    const PricingEntity pack = product("app|iap|pack");
    apple->upcomingChanges = {{.territoryCode = "FRA",
                               .currencyCode = "EUR",
                               .currentPrice = std::nullopt,
                               .newPrice = 5.99,
                               .effectiveDate = DateTime::utc(2026, 5, 1, 7)}};
    apple->currentPrices = {};
    // Once the scheduled price is gone, the store's own price stands.
    apple->beforeRevert = [this] {
        apple->currentPrices = {StorePrice{.territoryCode = "FRA", .currencyCode = "EUR", .amount = 3.99}};
    };

    const ScheduledPriceRevertResult result = waitFor(writer().revertScheduledPrices(
        {.start = {.entity = pack, .operationId = priceUpdateOperationId(pack), .title = "t"},
         .territories = {"FRA"},
         .audit = StoreWriteAuditInput{.strategyLabel = "revert"}}));

    EXPECT_EQ(result.reverted, std::set<std::string>{"FRA"});
    const std::vector<AuditLogEntry> entries = database->loadAuditLogs(10, 0);
    ASSERT_EQ(entries.size(), 1U);
    ASSERT_EQ(entries[0].changes.size(), 1U);
    EXPECT_DOUBLE_EQ(entries[0].changes[0].oldPrice, 5.99);
    EXPECT_DOUBLE_EQ(entries[0].changes[0].newPrice, 3.99);
}

// What a failed write names: the first refusal's code, else the cause of the first row the write
// never sent; none where no such row says why (a line whose outcome is not known names none).
TEST(WriteOutcomeReason, NamesARefusalFirstThenWhatKeptTheWriteFromARow)
{
    using S = WriteLineState;
    const auto rowOf = [](S state, std::optional<std::string> code) {
        return StorePriceUpdateRowResult{.iso3Code = "DEU",
                                         .outcome = WriteLineOutcome{.state = state, .reasonCode = std::move(code)}};
    };
    struct Case {
        const char* name;
        std::vector<StorePriceUpdateRowResult> rows;
        std::optional<std::string> code;
    };
    const std::vector<Case> cases{
        {"a refusal after a row not reached",
         {rowOf(S::notAttempted, "network_unavailable"), rowOf(S::refused, "store_refused")},
         "store_refused"},
        {"only rows not reached",
         {rowOf(S::written, std::nullopt), rowOf(S::notAttempted, std::nullopt),
          rowOf(S::notAttempted, "rate_limited")},
         "rate_limited"},
        // A lost answer's code says how it was lost, not why a price was not written.
        {"a row not known beside a row not sent",
         {rowOf(S::unknown, "timeout"), rowOf(S::notAttempted, "rate_limited")},
         "rate_limited"},
        {"only rows not known", {rowOf(S::unknown, "timeout"), rowOf(S::written, std::nullopt)}, std::nullopt},
        {"a refusal without a code", {rowOf(S::refused, std::nullopt)}, std::nullopt},
        {"every row written", {rowOf(S::written, std::nullopt)}, std::nullopt},
        {"a row outside the store's range beside a written one",
         {rowOf(S::written, std::nullopt), rowOf(S::notAttempted, "price_above_store_range")},
         "price_above_store_range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writeOutcomeOfResult(StorePriceUpdateResult{.rowResults = c.rows}).reasonCode, c.code);
    }
    // A price outside the range is told as such: never as a failure to try again.
    for (const char* code : {"price_below_store_range", "price_above_store_range"}) {
        SCOPED_TRACE(code);
        const WriteOutcome outcome
            = writeOutcomeOfResult(StorePriceUpdateResult{.rowResults = {rowOf(S::notAttempted, code)}});
        EXPECT_EQ(writeOutcomeReason(outcome), (UserText{.key = std::string("errors.") + code, .args = {}}));
    }
}

// A Google Play write carries the rates its review checked the store's range at down to the client,
// whose last check before the request uses them.
TEST_F(ProductPriceWriterTest, AGoogleWriteCarriesTheRatesOfItsReviewToTheClient)
{
    const PricingEntity plan = product("app|subscription|rated", StorePlatform::google);
    const std::map<std::string, double> rates{{"EUR", 0.853}, {"JPY", 150.0}};
    const ProductPriceWriteResult result = waitFor(
        writer().writePrices({.start = {.entity = plan, .operationId = priceUpdateOperationId(plan), .title = "t"},
                              .rows = {row("FRA", 1, 2)},
                              .googleUsdRates = rates}));
    EXPECT_EQ(result.status, ProductPriceWriteStatus::ended);
    ASSERT_EQ(google->calls().size(), 1U);
    EXPECT_EQ(google->calls()[0].usdRates, rates);
}

// A Google Play write whose answer was lost is settled by reading the prices back: the history
// names a region Google shows at its new price as written, one it shows otherwise as refused by
// the lost answer's cause, and, when the read failed too, every region as not known: never as
// written, never as refused.
TEST_F(ProductPriceWriterTest, AGoogleWriteWhoseAnswerWasLostIsRecordedAsReadBack)
{
    using Line = std::pair<WriteLineState, std::optional<std::string>>;  // DEU, FRA: sorted by code
    const TerritoryWriteOutcome deuShown{.iso3Code = "DEU", .state = WriteLineState::written};
    const TerritoryWriteOutcome fraNotShown{.iso3Code = "FRA",
                                            .state = WriteLineState::refused,
                                            .reason = "Google Play does not show the new price of FR.",
                                            .cause = FailureCause{.kind = FailureKind::timeout}};
    TerritoryWriteOutcome unread{.iso3Code = "",
                                 .state = WriteLineState::unknown,
                                 .reason = "Could not read the price back",
                                 .cause = FailureCause{.kind = FailureKind::network}};
    TerritoryWriteOutcome deuUnread = unread;
    deuUnread.iso3Code = "DEU";
    TerritoryWriteOutcome fraUnread = unread;
    fraUnread.iso3Code = "FRA";
    struct Case {
        const char* name;
        std::vector<TerritoryWriteOutcome> outcomes;  // in row order: FRA, DEU
        WriteOutcomeKind kind;
        bool success;
        std::vector<Line> lines;
        bool cardSucceeded;
    };
    const std::vector<Case> cases{
        {"read back, one region differs",
         {fraNotShown, deuShown},
         WriteOutcomeKind::partlyWritten,
         false,
         {Line{WriteLineState::written, std::nullopt}, Line{WriteLineState::refused, "timeout"}},
         false},
        {"the read failed too",
         {fraUnread, deuUnread},
         WriteOutcomeKind::unknown,
         false,
         {Line{WriteLineState::unknown, "network_unavailable"}, Line{WriteLineState::unknown, "network_unavailable"}},
         false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database->clearAll();
        const PricingEntity pro = product("app|subscription|pro" + std::to_string(index++), StorePlatform::google);
        google->answerWith(c.outcomes);

        const ProductPriceWriteResult result = waitFor(
            writer().writePrices({.start = {.entity = pro, .operationId = priceUpdateOperationId(pro), .title = "t"},
                                  .rows = {row("FRA", 1, 2), row("DEU", 1, 3)},
                                  .recordFailures = true}));

        EXPECT_EQ(result.outcome.kind, c.kind);
        const std::vector<AuditLogEntry> entries = database->loadAuditLogs(10, 0);
        ASSERT_EQ(entries.size(), 1U);
        EXPECT_EQ(entries[0].status, AuditEntryStatus::done);
        EXPECT_EQ(entries[0].success, c.success);
        // What nobody saw taken is never a green card.
        const std::optional<ProgressState> card = operation(priceUpdateOperationId(pro));
        ASSERT_TRUE(card);
        EXPECT_EQ(card->success, c.cardSucceeded);
        ASSERT_EQ(entries[0].changes.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            SCOPED_TRACE(entries[0].changes[i].countryCode);
            EXPECT_EQ(entries[0].changes[i].countryCode, i == 0 ? "DEU" : "FRA");
            EXPECT_EQ(entries[0].changes[i].outcome.state, c.lines[i].first);
            EXPECT_EQ(entries[0].changes[i].outcome.reasonCode, c.lines[i].second);
        }
    }
}

}  // namespace
}  // namespace ferrolin
