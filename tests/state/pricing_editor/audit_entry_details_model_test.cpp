/*
 * Checks the audit entry details sheet: opening it on a recorded push, choosing changes,
 * downloading them as CSV through the save dialog, and rolling them back to Google Play. The
 * fixture builds an AppScope whose translator returns each key without its arguments, so messages
 * are compared as keys plus the arguments the sink records. open() builds the model over a
 * three-region push, counts its closeRequested signals and pumps the event loop so queued work has
 * run before a test asserts. Held fakes gated by a Completer pause a coroutine part-way, so a test
 * can close the sheet or read a loading state before it resumes. A progress operation named after
 * the product decides whether rollback may run.
 */
#include "state/pricing_editor/audit_entry_details_model.h"

#include <QCoreApplication>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../pricing_scope_fixture.h"
#include "fakes/fake_google_client.h"
#include "fakes/task_test_support.h"
#include "foundation/csv.h"
#include "foundation/errors.h"
#include "foundation/text.h"
#include "logic/audit_log_export_service.h"
#include "logic/pricing_editor/pricing_editor_rules.h"
#include "price_history_fixture.h"
#include "recording_message_sink.h"
#include "services/progress_service.h"
#include "services/support/completer.h"
#include "services/support/safe_error_service.h"
#include "state/audit_log_controller.h"
#include "state/pricing_editor/editor_store_writer.h"

namespace ferrolin {
namespace {

using test::historyChange;
using test::RecordingSink;

// A Google Play subscription whose name holds ':' and '/', so the download's suggested name has to
// pass through safeFileNamePart.
const PricingEntity kGoogleProduct{.id = "com.acme|subscription|pro|yearly",
                                   .name = "Pro: Plan/Yearly",
                                   .type = EntityType::subscription,
                                   .platform = StorePlatform::google,
                                   .storeProductId = "pro",
                                   .basePlanId = "yearly",
                                   .connectionId = "g1",
                                   .connectionLabel = "Acme Play"};

// An App Store product, used to show that rollback is not offered for App Store pushes.
const PricingEntity kAppleProduct{.id = "com.acme|subscription|6450002",
                                  .name = "Pro Monthly",
                                  .type = EntityType::subscription,
                                  .platform = StorePlatform::apple,
                                  .storeProductId = "pro.monthly",
                                  .storeResourceId = "6450002",
                                  .connectionId = "c1"};

// A push of three regions of the product, each moved up by one.
PriceHistoryItem pushOf(const PricingEntity& product, bool success)
{
    // Every call builds an entry with the same id, so each opened sheet shows the same push; FRA,
    // DEU and ITA each rise by one.
    PriceHistoryItem item;
    item.entry.id = "push-1";
    item.entry.platform = product.platform;
    item.entry.appId = "com.acme";
    item.entry.timestamp = DateTime::utc(2025, 5, 30, 9);
    item.entry.connectionId = product.connectionId;
    item.entry.success = success;
    item.changes = {historyChange(product, "FRA", 4.99, 5.99), historyChange(product, "DEU", 4.49, 5.49),
                    historyChange(product, "ITA", 3.99, 4.99)};
    if (!success) {
        // The store refused every line of a failed push.
        for (AuditLogChange& change : item.changes) {
            change.outcome = WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = "store_refused"};
        }
    }
    // The entry takes its copy after the refusal outcomes are set, so the details' changes and the
    // entry's changes agree.
    item.entry.changes = item.changes;
    return item;
}

// Holds the price reads until the test lets them through.
class HeldPricesGoogleClient : public FakeGoogleClient {
public:
    // The read waits on the gate, so while the gate is open-ended the model sees its store prices
    // as still loading; a gate completed beforehand lets the read go on at once.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchCurrentPrices(PricingEntity entity) override
    {
        co_await gate.result();
        co_return co_await FakeGoogleClient::fetchCurrentPrices(std::move(entity));
    }
    // Never completed in the "still loading" pass, so that pass's price read stays pending for the
    // rest of it.
    Completer<bool> gate;
};

// A save dialog that stays open until the test answers it.
class HeldSaveFileDialog : public SaveFileDialog {
public:
    // The request is ignored and the answer the test completes is returned; until then the
    // download is still running.
    [[nodiscard]] QCoro::Task<std::optional<std::string>> save(SaveFileRequest) override
    {
        co_return co_await answer.result();
    }
    Completer<std::optional<std::string>> answer;
};

// Sets ended once download() has returned, so a test that spawns this can see that the coroutine
// ran to its end.
QCoro::Task<> downloadThenMark(AuditEntryDetailsModel& model, bool& ended)
{
    co_await model.download();
    ended = true;
}

// Drops the arguments: the sink still records them, so tests compare keys and arguments
// separately.
std::string keyOnly(const std::string& key, const std::map<std::string, std::string>&)
{
    return key;
}

class AuditEntryDetailsModelTest : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        // Each region already holds the push's new price, keyed by two-letter codes while the
        // changes use three-letter ones, so a rollback finds store prices for FRA, DEU and ITA.
        google->currentPrices = {{"FR", "EUR", 5.99}, {"DE", "EUR", 5.49}, {"IT", "EUR", 4.99}};
        AppScope::Overrides given = overrides();
        given.messageTranslator = &keyOnly;
        scope_ = std::make_unique<AppScope>(std::move(given));
    }

    // Each call replaces model_, destroying the sheet before it. closeRequests_ is never reset, so
    // in a looped test any close in any pass shows in the count.
    AuditEntryDetailsModel& open(const PricingEntity& product, bool success = true)
    {
        // The model gets the sink's raw pointer, so a test that replaces sink_ must do so before
        // calling open.
        model_ = std::make_unique<AuditEntryDetailsModel>(*scope_, product, pushOf(product, success), sink_.get());
        QObject::connect(model_.get(), &AuditEntryDetailsModel::closeRequested, [this] { ++closeRequests_; });
        settle();
        return *model_;
    }

    // A fixed five turns rather than running until idle: enough for the chained queued events
    // these tests produce.
    static void settle()
    {
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    // Throws when no change has the code, so a test fails there instead of holding a reference to
    // nothing.
    static const AuditLogChange& changeOf(const AuditEntryDetailsModel& model, const std::string& code)
    {
        for (const AuditLogChange& change : model.details().changes()) {
            if (change.countryCode == code) {
                return change;
            }
        }
        throw StateError("no change of " + code);
    }

    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<RecordingSink> sink_ = std::make_unique<RecordingSink>();
    std::unique_ptr<AuditEntryDetailsModel> model_;
    int closeRequests_ = 0;
};

TEST_F(AuditEntryDetailsModelTest, DownloadSavesEveryChangeOfTheEntryUnderTheProductsName)
{
    // Earlier pushes of FRA on the same connection and of DEU on another one.
    AuditLogEntry sameConnection = pushOf(kGoogleProduct, true).entry;
    // An earlier push on the same connection, recorded with a lower-case "fra"; rows[1] below
    // still gets its timestamp.
    sameConnection.id = "earlier";
    sameConnection.timestamp = DateTime::utc(2025, 5, 1, 9);
    sameConnection.changes = {historyChange(kGoogleProduct, "fra", 3.99, 4.99)};
    AuditLogEntry otherConnection = sameConnection;
    otherConnection.id = "elsewhere";
    // The same push moved to connection g2, so its DEU change gives the DEU row no previous change
    // date.
    otherConnection.connectionId = "g2";
    otherConnection.changes = {historyChange(kGoogleProduct, "DEU", 3.49, 4.49)};
    database->saveAuditLog(sameConnection);
    database->saveAuditLog(otherConnection);
    AuditEntryDetailsModel& model = open(kGoogleProduct);
    // The sheet opens with every change chosen; toggleAll clears that, then toggle picks DEU
    // alone.
    model.toggleAll();
    model.toggle(changeOf(model, "DEU"));
    ASSERT_EQ(model.details().selectedChanges().size(), 1U);

    waitFor(model.download());

    ASSERT_EQ(saveFileDialog->requests.size(), 1U);
    const SaveFileRequest& request = saveFileDialog->requests[0];
    EXPECT_EQ(request.title, "feature_ux.audit.titles.download_changes");
    EXPECT_EQ(request.suggestedName, safeFileNamePart(kGoogleProduct.name) + ".csv");
    EXPECT_EQ(request.extension, "csv");
    AuditLookupSources sources = auditAssetSources(*scope_, &keyOnly);
    sources.entities = {kGoogleProduct};
    // The expected rows come from the same details and both earlier entries: three rows though one
    // change is chosen, so the download writes every change of the entry, ordered DEU, FRA, ITA.
    const std::vector<AuditLogExportRow> rows = priceHistoryExportRows(
        model.details(), auditLookupOf(*scope_, std::move(sources)), {sameConnection, otherConnection});
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].countryCode, "DEU");
    EXPECT_FALSE(rows[0].previousChangeDate);
    EXPECT_EQ(rows[1].countryCode, "FRA");
    EXPECT_EQ(rows[1].previousChangeDate, sameConnection.timestamp);
    EXPECT_EQ(request.bytes, AuditLogExportService().buildCsv(rows));
    // Each column holds what its name says: the app's name is not the product's.
    const std::optional<std::vector<CsvRecord>> records = splitCsvRecords(request.bytes);
    // A header record plus one record per row.
    ASSERT_TRUE(records && records->size() == 4U);
    const CsvRecord& header = records->front();
    // Reads the first data record by column name; a missing column yields "(no column)", so the
    // comparison fails with a readable value.
    const auto cell = [&](std::string_view column) {
        const auto at = std::ranges::find(header, column);
        return at == header.end() ? std::string("(no column)") : (*records)[1][std::size_t(at - header.begin())];
    };
    EXPECT_EQ(cell("Product Name"), kGoogleProduct.name);
    EXPECT_EQ(cell("App Name"), "com.acme");
    EXPECT_EQ(cell("Account"), "g1");
    // Downloading leaves the selection as the user left it.
    EXPECT_EQ(model.details().selectedChanges().size(), 1U);
    EXPECT_FALSE(model.downloading());
    EXPECT_EQ(sink_->messages,
              (std::vector<UserText>{{"feature_ux.audit.messages.downloaded_to", {{"path", "/tmp/saved-file"}}}}));
    EXPECT_EQ(sink_->tones, std::vector<EditorMessageTone>{EditorMessageTone::success});
}

TEST_F(AuditEntryDetailsModelTest, DownloadTellsHowTheSaveEndedAndKeepsTheSheet)
{
    // The raw failure names a path; the message is expected to carry only SafeErrorService's code
    // for it.
    const std::string failure = "Permission denied: /Volumes/Locked/prices.csv";
    struct Case {
        const char* name;
        std::optional<std::string> chosenPath;
        std::optional<std::string> failure;
        std::vector<UserText> messages;
        std::vector<EditorMessageTone> tones;
    };
    // A cancelled dialog says nothing, an empty chosen path gives the message without a path, and
    // a failed write gives the error message with the sanitised code.
    const std::vector<Case> cases{
        {"cancelled", std::nullopt, std::nullopt, {}, {}},
        {"saved without a path",
         std::string(),
         std::nullopt,
         {{"feature_ux.audit.messages.downloaded", {}}},
         {EditorMessageTone::success}},
        {"write failed",
         std::string("/tmp/x.csv"),
         failure,
         {{"feature_ux.audit.errors.download_failed",
           {{"error", SafeErrorService::sanitize(Exception(failure)).code}}}},
         {EditorMessageTone::error}},
    };
    for (const Case& given : cases) {
        SCOPED_TRACE(given.name);
        // A fresh sink per case, made before open() so the new model holds it.
        sink_ = std::make_unique<RecordingSink>();
        saveFileDialog->chosenPath = given.chosenPath;
        saveFileDialog->failure = given.failure;
        AuditEntryDetailsModel& model = open(kGoogleProduct);

        waitFor(model.download());

        EXPECT_EQ(sink_->messages, given.messages);
        EXPECT_EQ(sink_->tones, given.tones);
        // Whatever the outcome, the sheet stays open, keeps its full selection and asks for no
        // close.
        EXPECT_FALSE(model.isClosed());
        EXPECT_TRUE(model.details().allSelected());
        EXPECT_EQ(closeRequests_, 0);
    }
}

TEST_F(AuditEntryDetailsModelTest, DownloadOfAClosedSheetShowsNothing)
{
    AuditEntryDetailsModel& model = open(kGoogleProduct);
    // Closing before downloading: no dialog is shown and nothing is said.
    model.close();

    waitFor(model.download());

    EXPECT_TRUE(saveFileDialog->requests.empty());
    EXPECT_TRUE(sink_->messages.empty());
}

TEST_F(AuditEntryDetailsModelTest, SheetClosedWhileTheDialogIsOpenShowsNothing)
{
    // A scope of its own whose save dialog waits for the test's answer.
    auto dialog = std::make_shared<HeldSaveFileDialog>();
    AppScope::Overrides given = overrides();
    given.messageTranslator = &keyOnly;
    given.saveFileDialog = dialog;
    scope_ = std::make_unique<AppScope>(std::move(given));
    AuditEntryDetailsModel& model = open(kGoogleProduct);
    bool ended = false;
    // The download now waits on the dialog, so downloading() reads true.
    spawn(&model, downloadThenMark(model, ended), "download");
    EXPECT_TRUE(model.downloading());

    // The sheet closes while the dialog is still open; the answer arrives after.
    model.close();
    dialog->answer.complete(std::string("/tmp/prices.csv"));
    settle();

    // The download still runs to its end, but says nothing; the one close request is the close
    // itself.
    EXPECT_TRUE(ended);
    EXPECT_TRUE(sink_->messages.empty());
    EXPECT_EQ(closeRequests_, 1);
}

TEST_F(AuditEntryDetailsModelTest, RollbackSendsOnlyTheSelectedRegionsThenCloses)
{
    AuditEntryDetailsModel& model = open(kGoogleProduct);
    ASSERT_TRUE(model.canRollback());
    // Deselects DEU from the full selection, leaving FRA and ITA.
    model.toggle(changeOf(model, "DEU"));

    waitFor(model.rollback());

    ASSERT_EQ(google->calls().size(), 1U);
    std::vector<std::string> sent;
    for (const TerritoryPricing& row : google->calls()[0].rows) {
        sent.push_back(row.iso3Code);
        ASSERT_TRUE(row.newPricePoint);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"FRA", "ITA"}));
    // FRA goes back to its recorded old price of 4.99.
    EXPECT_DOUBLE_EQ(google->calls()[0].rows[0].newPricePoint->customerPrice, 4.99);
    EXPECT_TRUE(model.isClosed());
    EXPECT_EQ(closeRequests_, 1);
    ASSERT_EQ(sink_->messages.size(), 1U);
    // The count argument is the two regions sent, not the three in the push.
    EXPECT_EQ(sink_->messages[0], (UserText{"feature_ux.pricing_editor.google_revert_success", {{"count", "2"}}}));
}

TEST_F(AuditEntryDetailsModelTest, RollbackWithoutStorePricesOnlySaysTheyAreLoading)
{
    // Two passes: a price read that has failed, and one still held by the gate.
    for (const bool readFails : {false, true}) {
        SCOPED_TRACE(readFails ? "read failed" : "still loading");
        auto held = std::make_shared<HeldPricesGoogleClient>();
        // Once released, the held client answers with the same prices as the fixture's client.
        held->currentPrices = google->currentPrices;
        if (readFails) {
            held->currentPricesFailure = std::make_exception_ptr(Exception("HTTP 503"));
            held->gate.complete(true);
        }
        // SetUp is rerun so the scope is rebuilt after the client is swapped.
        google = held;
        SetUp();
        sink_ = std::make_unique<RecordingSink>();
        AuditEntryDetailsModel& model = open(kGoogleProduct);
        // Loading only while the read is held; a failed read is no longer loading, yet the prices
        // are missing either way.
        EXPECT_EQ(model.storePricesLoading(), !readFails);
        EXPECT_EQ(model.rollbackGate(), PriceRollbackGate::storePricesMissing);
        // The gate reports missing prices, yet rollback may still be pressed, so the press only
        // says the prices are loading.
        EXPECT_TRUE(model.canRollback());

        waitFor(model.rollback());

        EXPECT_TRUE(google->calls().empty());
        EXPECT_EQ(sink_->messages, (std::vector<UserText>{{"pricing.store_prices_loading", {}}}));
        EXPECT_FALSE(model.isClosed());
        // The model refers to the scope; it is destroyed here so it does not outlive the scope the
        // next pass's SetUp replaces.
        model_.reset();
    }
}

TEST_F(AuditEntryDetailsModelTest, RollbackIsOfferedOnlyForASuccessfulGooglePush)
{
    struct Case {
        const char* name;
        const PricingEntity* product;
        bool success;
    };
    // Neither an App Store push nor a failed Google Play push offers rollback, and pressing it
    // sends nothing and keeps the sheet open.
    for (const Case& given :
         {Case{"App Store push", &kAppleProduct, true}, Case{"failed Google Play push", &kGoogleProduct, false}}) {
        SCOPED_TRACE(given.name);
        AuditEntryDetailsModel& model = open(*given.product, given.success);
        EXPECT_FALSE(model.details().rollbackOffered());
        EXPECT_FALSE(model.canRollback());

        waitFor(model.rollback());

        EXPECT_TRUE(google->calls().empty());
        EXPECT_FALSE(model.isClosed());
    }
    // One sink serves both cases, so this checks that neither said anything.
    EXPECT_TRUE(sink_->messages.empty());
}

TEST_F(AuditEntryDetailsModelTest, RollbackIsDisabledWhileAWriteOfTheProductRuns)
{
    AuditEntryDetailsModel& model = open(kGoogleProduct);
    int changes = 0;
    QObject::connect(&model, &Observable::changed, [&changes] { ++changes; });
    ProgressService& progress = scope_->progressServiceProvider();
    // Any operation id under the product's prefix, here with a change set suffix, counts as a
    // write of the product.
    const std::string operation = priceUpdateOperationId(kGoogleProduct) + "::set-1";

    // Starting it must notify the model's observers, or the sheet would not repaint its disabled
    // rollback.
    progress.startOperation(operation, "writing");
    EXPECT_GT(changes, 0);
    EXPECT_EQ(model.rollbackGate(), PriceRollbackGate::operationRunning);
    EXPECT_FALSE(model.canRollback());
    waitFor(model.rollback());
    EXPECT_TRUE(google->calls().empty());

    // Completing the operation lifts the block.
    progress.completeOperation(operation, true, "done");
    EXPECT_TRUE(model.canRollback());
}

}  // namespace
}  // namespace ferrolin
