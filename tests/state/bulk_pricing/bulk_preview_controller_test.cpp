#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "logic/bulk_pricing/bulk_preview_rules.h"
#include "logic/bulk_pricing_template_service.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/product_write_operation.h"
#include "models/audit_log_entry.h"
#include "models/bulk_pricing_preview.h"
#include "services/progress_service.h"
#include "services/progress_state.h"
#include "services/store_price_update_result_adapters.h"
#include "services/support/completer.h"
#include "services/support/time_slice.h"
#include "state/audit_log_controller.h"
#include "state/bulk_pricing/bulk_pricing_catalogue.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/bulk_pricing/refusing_google_client.h"
#include "state/connections_controller.h"
#include "state/pricing_editor/editor_store_writer.h"
#include "state/pricing_editor/recording_message_sink.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_scope_fixture.h"
#include "support/english_texts.h"
#include "support/time_scale.h"

namespace ferrolin {
namespace {

// The page's side, scripted: confirmations answer as told and everything shown is recorded.
class ScriptedUi : public BulkPreviewUi {
public:
    QCoro::Task<bool> confirmApply(BulkApplyConfirmation confirmation) override
    {
        applyConfirmations.push_back(std::move(confirmation));
        if (whileAsked) {
            whileAsked();
        }
        co_return answer;
    }
    QCoro::Task<bool> confirmRevert(BulkRevertConfirmation confirmation) override
    {
        revertConfirmations.push_back(std::move(confirmation));
        co_return answer;
    }
    void notify(const BulkNotice& notice) override { notices.push_back(notice); }
    void scrollToPreview() override { ++scrolls; }

    bool answer = true;
    // Runs while an apply's confirmation is open, before the user answers.
    std::function<void()> whileAsked;
    std::vector<BulkApplyConfirmation> applyConfirmations;
    std::vector<BulkRevertConfirmation> revertConfirmations;
    std::vector<BulkNotice> notices;
    int scrolls = 0;
};

// The key itself, once the shipped en-US texts are found to hold it; a key they do not hold fails
// as the application's strict translator does.
std::string shippedKey(const std::string& key, const std::map<std::string, std::string>&)
{
    static_cast<void>(test::shippedEnglishText(key));
    return key;
}

// The key and its arguments, once the shipped en-US texts are found to hold the key: what a text
// names shows in the test without depending on the English wording.
std::string shippedKeyWithArgs(const std::string& key, const std::map<std::string, std::string>& args)
{
    std::string text = shippedKey(key, args);
    for (const auto& [name, value] : args) {
        text += " " + name + "=" + value;
    }
    return text;
}

// A clock that moves on a second each time it is read: every write of a test has its own moment,
// and so its own change-history entry, in the order they were made.
class SteppingClock : public Clock {
public:
    [[nodiscard]] DateTime now() const override { return DateTime::utc(2026, 3, 1, 12).addSeconds(++reads_); }

private:
    mutable int reads_ = 0;
};

BulkNotice titled(BulkNotice::Kind kind, const std::string& key, std::map<std::string, std::string> args = {})
{
    return {.kind = kind, .title = UserText{key, std::move(args)}};
}

TerritoryPricing priced(const std::string& iso3, double oldPrice, double newPrice)
{
    return TerritoryPricing{.countryCode = iso3.substr(0, 2),
                            .iso3Code = iso3,
                            .currencyCode = "EUR",
                            .oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = oldPrice},
                            .newPricePoint = ApplePricePoint{.id = "new", .customerPrice = newPrice}};
}

// An App Store write that holds its product's operation until the test releases it.
QCoro::Task<StorePriceUpdateResult> heldAppleWrite(Completer<StorePriceUpdateResult> release)
{
    co_return co_await release.result();
}

// What the editor sends for one product: FRA from 1 to 2.
AppleStoreWriteRequest editorWrite(const PricingEntity& entity,
                                   std::vector<TerritoryPricing> rows = {priced("FRA", 1, 2)})
{
    return AppleStoreWriteRequest{
        .entity = entity,
        .strategyLabel = "PPP",
        .operationId = priceUpdateOperationId(entity) + "::set-1",
        .write = EditorWriteRequests{.rows = std::move(rows), .startDate = DateTime::utc(2026, 5, 1)}};
}

class BulkPreviewController : public test::PricingScopeTest {
protected:
    void TearDown() override
    {
        controller_.reset();
        settle();
    }

    static void settle()
    {
        for (int turn = 0; turn < 60; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    BulkPricingScreenController& open(AppScope::Overrides given = {}, bool seeded = true)
    {
        if (seeded) {
            test::BulkPricingCatalogue::seed(*database);
        }
        if (!given.database) {
            given = overrides();
        }
        given.remoteConfigService = test::offlineRemoteConfig();
        scope_ = std::make_unique<AppScope>(given);
        ProgressService& progress = scope_->progressServiceProvider();
        QObject::connect(&progress, &ProgressService::changed, [this, &progress] {
            for (const ProgressState& operation : progress.operations()) {
                if (operation.isCompleted) {
                    completed_[operation.id]
                        = operation.completionMessage.value_or("") + (operation.success ? "" : " (failed)");
                    completedNames_[operation.id] = operation.name;
                }
            }
        });
        controller_ = std::make_unique<BulkPricingScreenController>(*scope_, translator_);
        controller_->setUi(&ui);
        settle();
        return *controller_;
    }

    // The workspace over every account with a preview of Pro Monthly at 19.99; null when none
    // was built.
    BulkPricingScreenController* previewedProMonthly()
    {
        BulkPricingScreenController& workspace = open();
        workspace.setExportScope(BulkExportScope::allAccounts);
        type("Pro Monthly", "19.99");
        waitFor(workspace.preparePreview());
        settle();
        return workspace.preview() != nullptr ? &workspace : nullptr;
    }

    const BulkProductRow& rowNamed(const std::string& name) const
    {
        for (const BulkProductRow& row : controller_->rows()) {
            if (row.entity.name == name) {
                return row;
            }
        }
        throw std::runtime_error("no row " + name);
    }

    void type(const std::string& name, const std::string& price)
    {
        controller_->setPriceText(rowNamed(name).key, price);
    }

    std::vector<std::string> operations(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const auto& [id, outcome] : completed_) {
            if (id.starts_with(prefix)) {
                found.push_back(outcome);
            }
        }
        return found;
    }

    // The names the finished operations whose ids start with `prefix` go by.
    std::vector<std::string> finishedNames(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const auto& [id, name] : completedNames_) {
            if (id.starts_with(prefix)) {
                found.push_back(name);
            }
        }
        return found;
    }

    std::vector<AuditLogEntry> history() { return database->loadAuditLogs(100); }

    // A preview of one product of the catalogue, its rows as given.
    BulkPricingPreviewItem itemOf(const std::string& name, std::vector<TerritoryPricing> rows)
    {
        BulkPricingPreviewItem item;
        item.entity = rowNamed(name).entity;
        item.draft.productId = item.entity->storeProductId.value_or("");
        item.rows = std::move(rows);
        item.requestedUsBasePrice = 4.99;
        item.usedUsBasePrice = 4.99;
        return item;
    }

    // A Google Play product's item in a preview that raises France and Germany from 1 euro.
    static BulkPricingPreviewItem playItem(const PricingEntity& entity)
    {
        BulkPricingPreviewItem item;
        item.entity = entity;
        item.draft = {.platform = StorePlatform::google, .productId = *entity.storeProductId};
        item.storePrices = test::playPrices(1, 1);
        item.rows = {priced("FRA", 1, 2), priced("DEU", 1, 3)};
        item.requestedUsBasePrice = 4.99;
        item.usedUsBasePrice = 4.99;
        return item;
    }

    // The scope with Google Play refusing what `client` refuses and every write at a moment of
    // its own.
    AppScope::Overrides playOverrides(const std::shared_ptr<test::RefusingGoogleClient>& client)
    {
        AppScope::Overrides given = overrides();
        given.googleClient = client;
        given.pricingNow = std::make_shared<SteppingClock>();
        return given;
    }

    // The operations the tray would show as cards of their own: those that are no step of an
    // operation listed.
    static std::vector<std::string> cards(const ProgressService& progress)
    {
        const std::vector<ProgressState> operations = progress.operations();
        std::vector<std::string> shown;
        for (const ProgressState& operation : operations) {
            const bool step = operation.partOf && std::ranges::any_of(operations, [&](const ProgressState& owner) {
                                  return owner.id == *operation.partOf;
                              });
            if (!step) {
                shown.push_back(operation.id);
            }
        }
        return shown;
    }

    ScriptedUi ui;
    MessageTranslator translator_ = &shippedKey;
    // The outcome of every operation that completed, by id; completed cards go by themselves.
    std::map<std::string, std::string> completed_;
    // The name each finished operation goes by.
    std::map<std::string, std::string> completedNames_;
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<BulkPricingScreenController> controller_;
};

TEST_F(BulkPreviewController, OnlyInvalidPricesWarnAndChangeNothingAndAValidOneIsPricedWithTheOthersWarning)
{
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    type("Coins", "abc");
    waitFor(workspace.preparePreview());
    EXPECT_EQ(ui.notices,
              std::vector<BulkNotice>{titled(BulkNotice::Kind::warning, "bulk_pricing.errors.missing_us_base_price")});
    EXPECT_EQ(workspace.preview(), nullptr);
    EXPECT_TRUE(workspace.warnings().empty());
    EXPECT_TRUE(operations("bulk_inline_preview_").empty());

    type("Pro Monthly", "9.99");
    waitFor(workspace.preparePreview());
    settle();
    ASSERT_NE(workspace.preview(), nullptr);
    ASSERT_EQ(workspace.preview()->items.size(), 1U);
    EXPECT_EQ(workspace.preview()->items[0].entity->name, "Pro Monthly");
    EXPECT_EQ(workspace.warnings(), std::vector<std::string>{"Coins: US base price is invalid."});
    EXPECT_EQ(ui.scrolls, 1);
    EXPECT_FALSE(workspace.isBusy());
    EXPECT_EQ(operations("bulk_inline_preview_").size(), 1U);
    // The finished card goes by what it made, not by "Building preview".
    EXPECT_EQ(finishedNames("bulk_inline_preview_"), std::vector<std::string>{"bulk_pricing.buttons.preview"});
    // A built preview succeeded and says what it found.
    EXPECT_EQ(operations("bulk_inline_preview_"), std::vector<std::string>{"bulk_pricing.titles.review_changes"});
    // The background check asked the App Store about the product's scheduled changes.
    EXPECT_FALSE(workspace.isCheckingRevertItem(workspace.preview()->items[0]));
}

TEST_F(BulkPreviewController, PreviewRulesRebuildKeepingTheShownPreviewWhileTheWorkspaceRulesRemoveIt)
{
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    type("Pro Monthly", "9.99");
    waitFor(workspace.preparePreview());
    settle();
    const BulkPricingPreview* first = workspace.preview();
    ASSERT_NE(first, nullptr);

    std::vector<const BulkPricingPreview*> shownWhileBusy;
    const QMetaObject::Connection watching = QObject::connect(&workspace, &Observable::changed, [&] {
        if (workspace.isBusy()) {
            shownWhileBusy.push_back(workspace.preview());
        }
    });
    workspace.changePreviewStrategy("bigmac");
    settle();
    QObject::disconnect(watching);
    ASSERT_FALSE(shownWhileBusy.empty());
    EXPECT_EQ(shownWhileBusy.front(), first) << "the old preview stays while the new one is built";
    EXPECT_NE(workspace.preview(), nullptr);
    EXPECT_NE(workspace.preview(), first);
    EXPECT_EQ(workspace.strategyKey(), "bigmac");
    EXPECT_EQ(ui.scrolls, 1) << "a rebuild from the preview's rules does not scroll";

    workspace.changePreviewEnding(0.99);
    settle();
    EXPECT_NE(workspace.preview(), nullptr);

    workspace.setStrategyKey("ppp");
    EXPECT_EQ(workspace.preview(), nullptr);
}

TEST_F(BulkPreviewController, TheMinimumRebuildsOnce350MsAfterTheLastKeystroke)
{
    auto sleeper = std::make_shared<ManualSleeper>();
    AppScope::Overrides given = overrides();
    given.sleeper = sleeper;
    BulkPricingScreenController& workspace = open(given);
    workspace.setExportScope(BulkExportScope::allAccounts);
    type("Pro Monthly", "9.99");
    waitFor(workspace.preparePreview());
    settle();
    ASSERT_NE(workspace.preview(), nullptr);

    int rebuilds = 0;
    const BulkPricingPreview* shown = workspace.preview();
    QObject::connect(&workspace, &Observable::changed, [&] {
        if (workspace.preview() != shown) {
            shown = workspace.preview();
            ++rebuilds;
        }
    });
    for (const char* text : {"1", "1.", "1.5"}) {
        workspace.changePreviewMinimum(text);
        settle();
        sleeper->advance(std::chrono::milliseconds(100));
        settle();
    }
    sleeper->advance(std::chrono::milliseconds(249));
    settle();
    EXPECT_EQ(rebuilds, 0);
    sleeper->advance(std::chrono::milliseconds(1));
    settle();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(workspace.minimumText(), "1.5");
    EXPECT_EQ(workspace.previewMinimumText(), "1.5");
    EXPECT_DOUBLE_EQ(workspace.minimumBasePrice(), 1.5);
}

TEST_F(BulkPreviewController, ApplyRecordsOneEntryPerProductAndWarnsWithBothCountsWhenSomeFail)
{
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    for (const char* name : {"Pro Monthly", "Pro Yearly", "Notes Plus", "Season Pass"}) {
        type(name, "19.99");
    }
    // The preview is built against the store's prices, and the apply writes it as built.
    apple->currentPrices = {{"FRA", "EUR", 1.0}, {"GBR", "GBP", 1.0}, {"DEU", "EUR", 1.0}, {"CAN", "CAD", 1.0}};
    waitFor(workspace.preparePreview());
    settle();
    ASSERT_NE(workspace.preview(), nullptr);
    ASSERT_EQ(workspace.preview()->changedProductCount(), 4);
    apple->failingWrites.insert(rowNamed("Season Pass").entity.id);

    waitFor(workspace.applyPreview());
    settle();
    ASSERT_EQ(ui.applyConfirmations.size(), 1U);
    EXPECT_EQ(ui.applyConfirmations[0].counts[0], (BulkCount{4, "bulk_pricing.counts.products_to_update"}));
    EXPECT_TRUE(ui.applyConfirmations[0].outsideScope.empty());
    // The page stays where the user was reading: the outcome shows where the rows are.
    EXPECT_EQ(ui.scrolls, 1);
    ASSERT_FALSE(ui.notices.empty());
    // The product the store refused is named, with the writer's sentence of the store's reason.
    const std::string reason = scope_->productPriceWriterProvider().failureText("store_refused");
    const BulkNotice expected{
        .kind = BulkNotice::Kind::warning,
        .counts = {{3, "bulk_pricing.counts.products"}, {1, "bulk_pricing.counts.errors"}},
        .details = {{"bulk_pricing.messages.product_not_updated", {{"product", "Season Pass"}, {"reason", reason}}}}};
    EXPECT_EQ(ui.notices.back(), expected);
    // One card for the run, failed with its counts and the product it could not write.
    EXPECT_EQ(operations("bulk_price_update_"),
              std::vector<std::string>{
                  "bulk_pricing.progress.partly_failed\nbulk_pricing.messages.product_not_updated (failed)"});
    const std::vector<AuditLogEntry> entries = history();
    ASSERT_EQ(entries.size(), 3U);
    for (const AuditLogEntry& entry : entries) {
        EXPECT_TRUE(entry.id.starts_with("apple_")) << entry.id;
        EXPECT_FALSE(entry.changes.empty());
    }
    EXPECT_FALSE(workspace.isBusy());
}

// A store whose prices moved after the preview is not written with rows the user never saw:
// the apply stops, says so, and shows a preview built against the store's prices now.
TEST_F(BulkPreviewController, AStoreThatChangedSinceThePreviewStopsTheApplyAndShowsANewPreview)
{
    BulkPricingScreenController* previewed = previewedProMonthly();
    ASSERT_NE(previewed, nullptr);
    BulkPricingScreenController& workspace = *previewed;
    apple->currentPrices = {{"FRA", "EUR", 1.0}};

    waitFor(workspace.applyPreview());
    settle();

    EXPECT_TRUE(apple->writes().empty());
    EXPECT_TRUE(history().empty());
    ASSERT_FALSE(ui.notices.empty());
    EXPECT_NE(std::ranges::find(ui.notices, titled(BulkNotice::Kind::warning, "feature_ux.review.stale")),
              ui.notices.end());
    ASSERT_NE(workspace.preview(), nullptr);
    for (const BulkPricingPreviewItem& item : workspace.preview()->items) {
        EXPECT_EQ(item.storePrices, apple->currentPrices) << item.displayName();
    }
    EXPECT_FALSE(workspace.isBusy());
}

// A preview belongs to the store it was built for: choosing another store anywhere (the page's
// own tab, or the apps list and a link, which set the choice the page shares) drops it, and Apply
// then has nothing to write.
class BulkPreviewStoreSwitch
    : public BulkPreviewController
    , public ::testing::WithParamInterface<bool> { };

TEST_P(BulkPreviewStoreSwitch, AnotherStoreChosenAnywhereDropsThePreview)
{
    const bool onThePage = GetParam();
    BulkPricingScreenController* previewed = previewedProMonthly();
    ASSERT_NE(previewed, nullptr);
    BulkPricingScreenController& workspace = *previewed;

    if (onThePage) {
        workspace.selectPlatform(StorePlatform::google);
    } else {
        scope_->selectedPlatformProvider().set(StorePlatform::google);
    }
    settle();

    EXPECT_EQ(workspace.platform(), StorePlatform::google);
    EXPECT_EQ(workspace.preview(), nullptr);
    EXPECT_TRUE(workspace.priceTexts().empty());
    waitFor(workspace.applyPreview());
    settle();
    EXPECT_TRUE(ui.applyConfirmations.empty());
    EXPECT_TRUE(apple->writes().empty());
    EXPECT_TRUE(google->calls().empty());
    EXPECT_TRUE(history().empty());
}

INSTANTIATE_TEST_SUITE_P(Where, BulkPreviewStoreSwitch, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& where) {
                             return where.param ? std::string("ThePagesTab") : std::string("TheAppsListOrALink");
                         });

// The confirmation names the store on the page; a store chosen while it is open is not the one the
// user said yes to: nothing is written, and the other store's page shows no preview of this one.
TEST_F(BulkPreviewController, AStoreChosenWhileTheApplyIsAskedWritesNothing)
{
    BulkPricingScreenController* previewed = previewedProMonthly();
    ASSERT_NE(previewed, nullptr);
    BulkPricingScreenController& workspace = *previewed;
    ui.whileAsked = [this] { scope_->selectedPlatformProvider().set(StorePlatform::google); };

    waitFor(workspace.applyPreview());
    settle();

    ASSERT_EQ(ui.applyConfirmations.size(), 1U);
    EXPECT_EQ(ui.applyConfirmations[0].store, StorePlatform::apple);
    EXPECT_TRUE(apple->writes().empty());
    EXPECT_TRUE(google->calls().empty());
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(workspace.preview(), nullptr);
    EXPECT_FALSE(workspace.isBusy());
}

TEST_F(BulkPreviewController, ACancelledApplyWritesNothing)
{
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    type("Pro Monthly", "19.99");
    waitFor(workspace.preparePreview());
    settle();
    ui.answer = false;
    waitFor(workspace.applyPreview());
    EXPECT_TRUE(apple->writes().empty());
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(ui.scrolls, 1);
    EXPECT_FALSE(workspace.isBusy());
}

TEST_F(BulkPreviewController, AnApplyReachingOtherAccountsNamesThemInTheConfirmation)
{
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    const BulkPricingPreviewItem outside = itemOf("Pro Monthly", {priced("FRA", 1, 2)});
    const BulkPricingPreviewItem inside = itemOf("Themes", {priced("FRA", 1, 2)});
    // The scope shows the Journal app only, as a template of the whole catalogue was imported.
    workspace.setExportScope(BulkExportScope::app);
    workspace.setPreview(std::make_shared<BulkPricingPreview>(BulkPricingPreview{.items = {inside, outside}}));
    ui.answer = false;
    waitFor(workspace.applyPreview());
    ASSERT_EQ(ui.applyConfirmations.size(), 1U);
    const std::vector<UserText> expected{
        {.key = "bulk_pricing.dialogs.outside_scope_products",
         .args = {{"store", "app_store"}, {"account", "Zeta Studio"}, {"count", "1"}}}};
    EXPECT_EQ(ui.applyConfirmations[0].outsideScope, expected);
}

class BulkPreviewRevert : public BulkPreviewController {
protected:
    void SetUp() override
    {
        open().setExportScope(BulkExportScope::allAccounts);
        item_ = itemOf("Pro Monthly", {priced("FRA", 5, 6), priced("DEU", 4, 3)});
        controller_->setPreview(std::make_shared<BulkPricingPreview>(BulkPricingPreview{.items = {item_}}));
    }

    static AppleUpcomingPriceChange scheduled(const std::string& territory)
    {
        return {.territoryCode = territory, .currencyCode = "EUR", .newPrice = 6};
    }

    // The monthly plan as a Google Play product in the preview, its write of the item's rows
    // recorded in the change history and its prices in the store now those the write set.
    BulkPricingPreviewItem recordedGoogleItem()
    {
        PricingEntity playProduct = item_.entity.value();
        playProduct.platform = StorePlatform::google;
        playProduct.id = "com.habits|subscription|pro.monthly|monthly";
        BulkPricingPreviewItem item = item_;
        item.entity = playProduct;
        std::vector<AuditLogChange> lines;
        for (const TerritoryPricing& row : item.rows) {
            lines.push_back({.countryCode = row.iso3Code,
                             .entityId = playProduct.id,
                             .oldPrice = row.oldPricePoint->customerPrice,
                             .newPrice = row.newPricePoint->customerPrice,
                             .countryName = row.iso3Code,
                             .currencyCode = "EUR",
                             .indexName = "PPP",
                             .basePriceUsd = 4.99,
                             .multiplier = 1.0,
                             .outcome = {},
                             .created = false});
        }
        database->saveAuditLog({.id = "google_" + playProduct.id + "_1",
                                .platform = StorePlatform::google,
                                .appId = playProduct.appId(),
                                .timestamp = DateTime::utc(2025, 5, 1, 9),
                                .summary = "",
                                .connectionId = "play",
                                .changes = std::move(lines),
                                .success = true,
                                .preserveCurrentPrices = std::nullopt,
                                .automationRuleId = std::nullopt,
                                .automationRunId = std::nullopt,
                                .changeSetId = std::nullopt});
        google->currentPrices = {{"FR", "EUR", 6}, {"DE", "EUR", 3}};
        controller_->setPreview(std::make_shared<BulkPricingPreview>(BulkPricingPreview{.items = {item}}));
        settle();
        return item;
    }

    BulkPricingPreviewItem item_;
};

TEST_F(BulkPreviewRevert, AppleWithNothingScheduledInItsTerritoriesSaysSoWithoutADialog)
{
    apple->upcomingChanges = {scheduled("USA")};
    waitFor(controller_->revertPreviewItem(item_));
    EXPECT_TRUE(ui.revertConfirmations.empty());
    EXPECT_EQ(ui.notices,
              std::vector<BulkNotice>{titled(BulkNotice::Kind::info, "bulk_pricing.messages.no_app_store_changes")});
    EXPECT_FALSE(controller_->canRevertItem(item_));
    EXPECT_FALSE(controller_->isCheckingRevertItem(item_));
    EXPECT_FALSE(controller_->isPreparingRevertItem(item_));
    EXPECT_TRUE(apple->reverts().empty());
}

TEST_F(BulkPreviewRevert, AppleDeletesExactlyItsScheduledTerritoriesAndRecordsIt)
{
    apple->upcomingChanges = {scheduled("FRA"), scheduled("USA")};
    waitFor(controller_->revertPreviewItem(item_));
    settle();
    ASSERT_EQ(apple->reverts().size(), 1U);
    EXPECT_EQ(apple->reverts()[0].territories, std::set<std::string>{"FRA"})
        << "a change scheduled elsewhere is left alone";
    // The revert is told in the one table's words: one territory reverted.
    EXPECT_EQ(ui.notices.back(),
              titled(BulkNotice::Kind::success, "feature_ux.pricing_editor.revert_success", {{"count", "1"}}));
    const std::vector<AuditLogEntry> entries = history();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_TRUE(entries[0].id.starts_with("apple_" + item_.entity->id + "_"));
    ASSERT_EQ(entries[0].changes.size(), 1U);
    EXPECT_EQ(entries[0].changes[0].countryCode, "FRA");
    EXPECT_EQ(entries[0].changes[0].oldPrice, 6.0);
    EXPECT_EQ(entries[0].changes[0].newPrice, 5.0);
    EXPECT_FALSE(controller_->canRevertItem(item_));
    EXPECT_FALSE(controller_->isBusy());
    EXPECT_EQ(operations("price_update_"), std::vector<std::string>{"feature_ux.pricing_editor.revert_success"});
}

// The store's answer decides: a territory it refused is never reported as reverted, and a revert
// it took nothing of leaves no entry and a failed card.
TEST_F(BulkPreviewRevert, AnAppleRefusalIsNeverACompletedRevert)
{
    apple->upcomingChanges = {scheduled("FRA")};
    apple->refusedReverts = {"FRA"};
    waitFor(controller_->revertPreviewItem(item_));
    settle();
    ASSERT_EQ(apple->reverts().size(), 1U);
    ASSERT_EQ(apple->upcomingChanges.size(), 1U) << "the store still has France scheduled";
    // It says what the store answered and what to do, not only "Retry".
    EXPECT_EQ(ui.notices.back(),
              (BulkNotice{.kind = BulkNotice::Kind::error,
                          .title = UserText{"feature_ux.pricing_editor.revert_skipped", {{"count", "1"}}},
                          .details = {writeReasonText("store_refused"), {"write_outcome.apply_again", {}}}}));
    EXPECT_TRUE(history().empty());
    const std::vector<std::string> cards = operations("price_update_");
    ASSERT_EQ(cards.size(), 1U);
    EXPECT_TRUE(cards[0].ends_with(" (failed)")) << cards[0];
    EXPECT_FALSE(controller_->isBusy());
}

// The page may be rebuilt while the store deletes: the revert runs to its end in the writer and
// touches nothing of the controller that started it.
TEST_F(BulkPreviewRevert, ARevertOutlivesItsController)
{
    apple->upcomingChanges = {scheduled("FRA")};
    apple->beforeRevert = [this] { controller_.reset(); };
    waitFor(controller_->revertPreviewItem(item_));
    settle();
    EXPECT_EQ(controller_, nullptr);
    EXPECT_TRUE(apple->upcomingChanges.empty());
    const std::vector<AuditLogEntry> entries = history();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].status, AuditEntryStatus::done);
    EXPECT_EQ(operations("price_update_"), std::vector<std::string>{"feature_ux.pricing_editor.revert_success"});
    EXPECT_FALSE(scope_->productPriceWriterProvider().busy(*item_.entity));
}

// A Google Play product's revert puts back the prices its newest recorded write replaced, after
// a dialog that names that write; once reverted, there is nothing left to revert.
TEST_F(BulkPreviewRevert, GoogleWritesTheRecordedOldPricesBackAndACancelledDialogChangesNothing)
{
    const BulkPricingPreviewItem item = recordedGoogleItem();
    ASSERT_TRUE(controller_->canRevertItem(item));

    ui.answer = false;
    waitFor(controller_->revertPreviewItem(item));
    ASSERT_EQ(ui.revertConfirmations.size(), 1U);
    EXPECT_EQ(ui.revertConfirmations[0].product, "Pro Monthly");
    EXPECT_EQ(ui.revertConfirmations[0].body.key, "bulk_pricing.dialogs.revert_body_google_recorded");
    EXPECT_TRUE(this->google->calls().empty());
    EXPECT_TRUE(controller_->canRevertItem(item));
    EXPECT_FALSE(controller_->isBusy());
    EXPECT_FALSE(controller_->isPreparingRevertItem(item));

    ui.answer = true;
    waitFor(controller_->revertPreviewItem(item));
    settle();
    ASSERT_EQ(this->google->calls().size(), 1U);
    const std::vector<TerritoryPricing>& written = this->google->calls()[0].rows;
    ASSERT_EQ(written.size(), 2U);
    EXPECT_EQ(written[0].iso3Code, "FRA");
    EXPECT_EQ(written[0].newPricePoint->customerPrice, 5.0);
    EXPECT_EQ(written[1].newPricePoint->customerPrice, 4.0);
    // Bound by today's rates, as the apply was.
    ASSERT_TRUE(this->google->calls()[0].usdRates.contains("EUR"));
    EXPECT_EQ(this->google->calls()[0].usdRates.at("EUR"), 0.9);
    EXPECT_EQ(ui.notices.back(),
              titled(BulkNotice::Kind::success, "feature_ux.pricing_editor.google_revert_success", {{"count", "2"}}));
    const std::vector<AuditLogEntry> entries = history();
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_TRUE(entries[0].id.starts_with("google_"));
    EXPECT_NE(entries[0].id, entries[1].id);
    EXPECT_FALSE(controller_->canRevertItem(item)) << "the revert is the newest write: nothing is left to revert";
}

// Rates that cannot be loaded never stop putting back the prices the store held.
TEST_F(BulkPreviewRevert, AGoogleRevertIsSentWhenTodaysRatesCannotBeLoaded)
{
    ratesFail = true;
    const BulkPricingPreviewItem item = recordedGoogleItem();
    ASSERT_TRUE(controller_->canRevertItem(item));

    waitFor(controller_->revertPreviewItem(item));
    settle();
    ASSERT_EQ(this->google->calls().size(), 1U);
    EXPECT_EQ(this->google->calls()[0].rows.size(), 2U);
    EXPECT_EQ(ui.notices.back(),
              titled(BulkNotice::Kind::success, "feature_ux.pricing_editor.google_revert_success", {{"count", "2"}}));
}

TEST_F(BulkPreviewRevert, AFailedStoreCallIsRecordedWithItsSafeCode)
{
    const BulkPricingPreviewItem item = recordedGoogleItem();
    this->google->failWith(std::make_exception_ptr(StateError("boom")));
    waitFor(controller_->revertPreviewItem(item));
    settle();
    // The notice and the card say what happened in the sentence of the failure's code, never the
    // code itself and not only "Retry": nothing was sent.
    const std::string sentence = scope_->productPriceWriterProvider().failureText("store_sync_failed");
    EXPECT_EQ(sentence, shippedKey("errors.store_sync_failed", {}));
    EXPECT_EQ(ui.notices.back(),
              (BulkNotice{.kind = BulkNotice::Kind::error,
                          .title = UserText{"write_outcome.google_play.not_attempted", {}},
                          .details = {writeReasonText("store_sync_failed"), {"write_outcome.apply_again", {}}}}));
    const std::vector<std::string> recorded = operations("price_update_");
    ASSERT_EQ(recorded.size(), 1U);
    EXPECT_EQ(recorded[0],
              "write_outcome.google_play.not_attempted\n" + sentence + " write_outcome.apply_again (failed)");
    EXPECT_EQ(history().size(), 1U) << "only the write it could not undo";
    EXPECT_TRUE(controller_->canRevertItem(item));
    EXPECT_FALSE(controller_->isBusy());
}

// No write without its record: a revert whose entry cannot be stored before its request leaves
// sends nothing, and says why in the words of the cause.
TEST_F(BulkPreviewRevert, AHistoryThatCannotRecordTheRevertKeepsItFromTheStoreAndSaysWhy)
{
    const BulkPricingPreviewItem item = recordedGoogleItem();
    database->failNextAuditLogWrites(1);
    waitFor(controller_->revertPreviewItem(item));
    settle();
    EXPECT_TRUE(this->google->calls().empty());
    ASSERT_EQ(ui.notices.size(), 1U);
    EXPECT_EQ(ui.notices[0],
              (BulkNotice{.kind = BulkNotice::Kind::error,
                          .title = UserText{"write_outcome.google_play.not_attempted", {}},
                          .details = {writeReasonText("local_data_locked"), {"write_outcome.apply_again", {}}}}));
    EXPECT_EQ(history().size(), 1U) << "only the write it would have undone";
    EXPECT_TRUE(controller_->canRevertItem(item));
    EXPECT_FALSE(controller_->isBusy());
}

// The entry in progress stored, the revert goes to the store; a completed entry that cannot be
// stored is told, not reported as a failed revert.
TEST_F(BulkPreviewRevert, AHistoryThatFailsToCompleteLeavesTheRevertDoneAndSaysSo)
{
    const BulkPricingPreviewItem item = recordedGoogleItem();
    bool failing = false;
    QObject::connect(&scope_->progressServiceProvider(), &ProgressService::changed, controller_.get(), [&] {
        for (const ProgressState& state : scope_->progressServiceProvider().operations()) {
            if (!failing && state.id.starts_with("price_update_") && !this->google->calls().empty()) {
                failing = true;
                database->failNextAuditLogWrites(1);
            }
        }
    });
    waitFor(controller_->revertPreviewItem(item));
    settle();
    EXPECT_EQ(this->google->calls().size(), 1U);
    EXPECT_EQ(operations("price_update_"), std::vector<std::string>{"feature_ux.pricing_editor.google_revert_success"});
    ASSERT_EQ(ui.notices.size(), 2U);
    EXPECT_EQ(ui.notices[0],
              titled(BulkNotice::Kind::success, "feature_ux.pricing_editor.google_revert_success", {{"count", "2"}}));
    EXPECT_EQ(ui.notices[1].title, (UserText{"bulk_pricing.messages.unrecorded_products", {{"count", "1"}}}));
    EXPECT_FALSE(controller_->isBusy());
}

std::string templateOf(const std::vector<std::vector<std::string>>& rows)
{
    std::string text;
    for (std::size_t i = 0; i < BulkPricingTemplateService::kColumns.size(); ++i) {
        text += (i == 0 ? "" : ",") + std::string(BulkPricingTemplateService::kColumns[i]);
    }
    text += "\n";
    for (const std::vector<std::string>& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < BulkPricingTemplateService::kColumns.size(); ++i) {
            line += (i == 0 ? "" : ",") + (i < row.size() ? row[i] : std::string{});
        }
        text += line + "\n";
    }
    return text;
}

// enabled, platform, account, connection, app name, app id, product name, product id, type,
// base plan, option id, option type, option state, current, new price, strategy.
std::vector<std::string> templateRow(const std::string& connection, const std::string& appId,
                                     const std::string& productId, const std::string& type, const std::string& price)
{
    return {"true", "apple", "", connection, "", appId, "", productId, type, "", "", "", "", "", price, "ppp"};
}

TEST_F(BulkPreviewController, ImportFillsMatchingRowsAndPricesEveryGoodRow)
{
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    filePicker->queueFile("prices.csv",
                          templateOf({templateRow("c-zeta", "com.habits", " pro.monthly ", "subscription", "12"),
                                      templateRow("c-acme", "com.notes", "notes.plus", "subscription", "not a price"),
                                      templateRow("c-acme", "com.notes", "notes.plus", "subscription", "3.5")}));
    waitFor(workspace.importTemplate());
    settle();
    EXPECT_EQ(filePicker->requests.at(0).extension, "csv");
    EXPECT_EQ(workspace.priceText(rowNamed("Pro Monthly").key), "12.00");
    EXPECT_EQ(workspace.priceText(rowNamed("Notes Plus").key), "3.50");
    ASSERT_NE(workspace.preview(), nullptr);
    EXPECT_EQ(workspace.preview()->items.size(), 2U);
    EXPECT_EQ(workspace.warnings().size(), 1U);
    EXPECT_EQ(ui.scrolls, 0) << "an import leaves the page where the user was reading";
    EXPECT_EQ(ui.notices.back().kind, BulkNotice::Kind::success);
    EXPECT_FALSE(workspace.isBusy());
}

// A template holding products of both stores, imported on the App Store page: its Google Play
// rows are no part of the preview (never listed as outside this scope, never written), and one
// warning counts them, naming the store they are for.
TEST_F(BulkPreviewController, ATemplateOfBothStoresPreviewsOnlyThePagesStoreAndCountsTheOthersRows)
{
    translator_ = [](const std::string& key, const std::map<std::string, std::string>& args) {
        std::string text = key;
        for (const auto& [name, value] : args) {
            text += " " + name + "=" + value;
        }
        return text;
    };
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    const auto playRow = [](const std::string& productId) {
        std::vector<std::string> row = templateRow("play-account", "com.habits", productId, "subscription", "9");
        row[1] = "google";
        return row;
    };
    filePicker->queueFile(
        "both.csv",
        templateOf({playRow("pro.monthly"), templateRow("c-zeta", "com.habits", "pro.monthly", "subscription", "12"),
                    playRow("pro.yearly"), playRow("coins"),
                    templateRow("c-acme", "com.notes", "notes.plus", "subscription", "3.5")}));
    waitFor(workspace.importTemplate());
    settle();

    ASSERT_NE(workspace.preview(), nullptr);
    std::vector<StorePlatform> stores;
    for (const BulkPricingPreviewItem& item : workspace.preview()->items) {
        stores.push_back(item.draft.platform);
    }
    EXPECT_EQ(stores, (std::vector<StorePlatform>{StorePlatform::apple, StorePlatform::apple}));
    EXPECT_EQ(workspace.warnings(),
              std::vector<std::string>{"bulk_pricing.messages.other_store_rows count=3 store=play_store"});
    EXPECT_TRUE(google->calls().empty());
}

// The preview shown stays while a template is read, so that the page neither loses it nor moves;
// the file's own preview replaces it once read.
TEST_F(BulkPreviewController, AnImportKeepsThePreviewShownUntilItsOwnReplacesIt)
{
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    const auto shown = std::make_shared<BulkPricingPreview>();
    workspace.setPreview(shown);
    filePicker->queueFile("prices.csv",
                          templateOf({templateRow("c-acme", "com.notes", "notes.plus", "subscription", "3.5")}));
    QCoro::Task<> importing = workspace.importTemplate();
    for (int turn = 0; turn < 100 && !workspace.isBusy(); ++turn) {
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(workspace.isBusy());
    EXPECT_EQ(workspace.preview(), shown.get());
    waitFor(std::move(importing));
    settle();
    ASSERT_NE(workspace.preview(), nullptr);
    EXPECT_NE(workspace.preview(), shown.get());
    EXPECT_EQ(workspace.preview()->items.size(), 1U);
}

TEST_F(BulkPreviewController, AnUnusableTemplateSaysWhyLeavesNoCardAndDropsThePreview)
{
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    workspace.setPreview(std::make_shared<BulkPricingPreview>());
    filePicker->queueFile("empty.csv", "");
    waitFor(workspace.importTemplate());
    settle();
    EXPECT_EQ(ui.notices,
              std::vector<BulkNotice>{titled(BulkNotice::Kind::warning, "bulk_pricing.import_refusals.empty")});
    EXPECT_TRUE(operations("bulk_template_import_").empty());
    EXPECT_EQ(workspace.preview(), nullptr);
    EXPECT_FALSE(workspace.isBusy());

    filePicker->queueCancel();
    waitFor(workspace.importTemplate());
    EXPECT_EQ(ui.notices.size(), 1U);

    // A row of millions of cells is refused where it goes past the template's columns, off the
    // event thread, saying the row and the limit, with no card left.
    filePicker->queueFile("commas.csv", "enabled,platform\n" + std::string(19'000'000, ','));
    waitFor(workspace.importTemplate());
    settle();
    EXPECT_EQ(ui.notices.size(), 2U);
    EXPECT_EQ(ui.notices.back(),
              (BulkNotice{.kind = BulkNotice::Kind::warning,
                          .title = UserText{"bulk_pricing.import_refusals.too_many_columns",
                                            {{"row", "2"}, {"limit", "100"}}}}));
    EXPECT_TRUE(operations("bulk_template_import_").empty());
    EXPECT_FALSE(workspace.isBusy());
}

// What the scheduler counted for the event thread so far: its time on a processor, and its time
// ready to run while other threads had the processors. The rest of its life it waited on
// something (a timer, a lock, another thread), which is what a load on the machine cannot stretch.
struct EventThreadTimes {
    std::chrono::nanoseconds running{0};
    std::chrono::nanoseconds ready{0};
};

EventThreadTimes eventThreadTimes()
{
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    // The scheduler's counts: time on a processor (the clock above has it exactly), then time
    // ready on its queue, complete up to now while the thread runs.
    std::ifstream schedstat("/proc/thread-self/schedstat");
    long long onProcessor = 0;
    long long ready = 0;
    schedstat >> onProcessor >> ready;
    EXPECT_TRUE(schedstat) << "the scheduler's counts of the event thread could not be read";
    return {std::chrono::seconds(cpu.tv_sec) + std::chrono::nanoseconds(cpu.tv_nsec), std::chrono::nanoseconds(ready)};
}

// What the event thread did while an import ran: the longest it waited on anything but a
// processor between two ticks of a 10 ms timer, and the most rows of the preview its card counted
// within one turn of the event loop.
struct ImportTurns {
    std::chrono::milliseconds longestWait{0};
    int mostRowsInATurn = 0;
    int previewRows = 0;
};

// Runs the import to its end while the timer ticks. A turn of the loop starts where its event
// dispatcher is about to wait or wakes up: the work of a turn runs between the two. The preview's
// card counts the rows built so far; it is the import's only card with more than one step.
ImportTurns turnsDuring(BulkPricingScreenController& workspace, const ProgressService& progress)
{
    ImportTurns turns;
    int rowsAtTurn = 0;
    const auto turn = [&] { rowsAtTurn = turns.previewRows; };
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const QMetaObject::Connection blocking
        = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, turn);
    const QMetaObject::Connection waking = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, turn);
    const QMetaObject::Connection counting = QObject::connect(&progress, &ProgressService::changed, [&] {
        for (const ProgressState& operation : progress.operations()) {
            if (operation.id.starts_with("bulk_template_import_") && operation.totalSteps.value_or(1) > 1
                && !operation.isCompleted) {
                turns.previewRows = operation.currentStep;
                turns.mostRowsInATurn = std::max(turns.mostRowsInATurn, turns.previewRows - rowsAtTurn);
            }
        }
    });

    QElapsedTimer sinceTick;
    EventThreadTimes atTick = eventThreadTimes();
    const auto tick = [&] {
        const std::chrono::nanoseconds wall = std::chrono::nanoseconds(sinceTick.nsecsElapsed());
        sinceTick.restart();
        const EventThreadTimes now = eventThreadTimes();
        const std::chrono::nanoseconds running = now.running - atTick.running;
        const std::chrono::nanoseconds ready = now.ready - atTick.ready;
        turns.longestWait = std::max(turns.longestWait,
                                     std::chrono::duration_cast<std::chrono::milliseconds>(wall - running - ready));
        atTick = now;
    };
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, tick);
    sinceTick.start();
    ticks.start();
    // Time to finish is not what is checked: a Debug build on a busy machine is given plenty.
    waitFor(workspace.importTemplate(), std::chrono::minutes(2));
    tick();
    QObject::disconnect(blocking);
    QObject::disconnect(waking);
    QObject::disconnect(counting);
    return turns;
}

// A file of the largest size a template may have, 50,000 rows: the window keeps answering while
// it is read, previewed and its row problems are worded, and a file that names no product of the
// catalogue says so instead of showing a preview that updates nothing. How long the event thread
// works at a stretch depends on the machine and its load: bulk_screen_bench measures it (its
// `longest_work_ms`, under 100 ms). What does not is checked here: the preview is built in slices
// of a bounded number of rows with a turn of the event loop between them, and the event thread
// never waits on the worker that reads the file.
TEST_F(BulkPreviewController, ALargestTemplateNeverHoldsTheWindowAndUnknownProductsAreSaidSo)
{
    constexpr std::size_t kRows = BulkPricingTemplateService::kMaxRows;
    // A wait that blocks the event thread (on the worker reading the file, say) costs it no
    // processor time, but shows as waiting: reading 50,000 rows takes seconds, while between two
    // ticks the thread waits for little more than the timer. Its time ready to run on a busy
    // machine is not counted as waiting, so the load on the machine does not move this.
    const std::chrono::milliseconds kLongestWait = test::scaledBound(std::chrono::milliseconds(1000));
    struct Case {
        const char* name;
        std::size_t problems;  // rows whose price does not read
        std::size_t known;     // rows of catalogue products; the rest name unknown ones
    };
    for (const Case& c : {Case{"unknown products", 0, 0}, Case{"problems, unknown and known products", 25'000, 2}}) {
        SCOPED_TRACE(c.name);
        BulkPricingScreenController& workspace = open();
        workspace.setExportScope(BulkExportScope::allAccounts);
        ui.notices.clear();
        std::vector<std::vector<std::string>> rows;
        rows.reserve(kRows);
        for (std::size_t i = 0; i < kRows; ++i) {
            const std::string id = "unknown." + std::to_string(i);
            if (i < c.problems) {
                rows.push_back(templateRow("c-zeta", "com.habits", id, "subscription", "not a price"));
            } else if (i < c.problems + c.known) {
                rows.push_back(templateRow("c-zeta", "com.habits", "pro.monthly", "subscription", "12"));
            } else {
                rows.push_back(templateRow("c-zeta", "com.habits", id, "subscription", "12"));
            }
        }
        filePicker->queueFile("large.csv", templateOf(rows));

        const ImportTurns turns = turnsDuring(workspace, scope_->progressServiceProvider());
        settle();
        EXPECT_LE(turns.mostRowsInATurn, TimeSlice::kMostItems);
        EXPECT_LT(turns.longestWait, kLongestWait);
        EXPECT_FALSE(workspace.isBusy());
        if (c.known == 0) {
            EXPECT_EQ(
                ui.notices,
                (std::vector<BulkNotice>{BulkNotice{.kind = BulkNotice::Kind::warning,
                                                    .title = UserText{"bulk_pricing.import_refusals.no_known_products",
                                                                      {{"count", std::to_string(kRows)}}}}}));
            EXPECT_EQ(workspace.preview(), nullptr);
            EXPECT_TRUE(workspace.warnings().empty());
            EXPECT_TRUE(scope_->progressServiceProvider().operations().empty());
            EXPECT_EQ(workspace.priceText(rowNamed("Pro Monthly").key), "");
        } else {
            EXPECT_EQ(turns.previewRows, static_cast<int>(kRows - c.problems)) << "the card counted every row";
            ASSERT_NE(workspace.preview(), nullptr);
            EXPECT_EQ(workspace.preview()->items.size(), kRows - c.problems);
            EXPECT_EQ(workspace.preview()->readyItems().size(), c.known);
            EXPECT_EQ(workspace.warnings().size(), c.problems);
            EXPECT_EQ(workspace.warnings().back(), "bulk_pricing.import_problems.missing_price");
            EXPECT_EQ(workspace.priceText(rowNamed("Pro Monthly").key), "12.00");
            ASSERT_FALSE(ui.notices.empty());
            EXPECT_EQ(ui.notices.back().kind, BulkNotice::Kind::success);
        }
        controller_.reset();
        settle();
    }
}

TEST_F(BulkPreviewController, ExportWritesEveryRowOfTheScopeWithoutAMark)
{
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    type("Pro Monthly", "12");
    type("Coins", "0");
    workspace.setSearchText("notes");
    settle();
    waitFor(workspace.exportTemplate());
    settle();
    ASSERT_EQ(saveFileDialog->requests.size(), 1U);
    const SaveFileRequest& saved = saveFileDialog->requests[0];
    EXPECT_EQ(saved.suggestedName, "bulk_pricing_template.csv");
    EXPECT_EQ(saved.extension, "csv");
    EXPECT_FALSE(saved.bytes.starts_with("\xEF\xBB\xBF"));
    EXPECT_EQ(std::count(saved.bytes.begin(), saved.bytes.end(), '\n'), 7) << "rows the search hides are written too";
    const BulkPricingTemplateParseResult parsed = BulkPricingTemplateService().parseCsv(saved.bytes);
    // Only the valid typed price is written; the rows left blank read back as left alone, none a fault.
    std::vector<BulkPricingTemplateDraft> priced;
    std::ranges::copy_if(parsed.drafts, std::back_inserter(priced),
                         [](const BulkPricingTemplateDraft& draft) { return draft.enabled; });
    ASSERT_EQ(priced.size(), 1U);
    EXPECT_EQ(priced[0].newUsBasePrice, 12.0);
    EXPECT_TRUE(parsed.problems.empty());
    EXPECT_EQ(ui.notices.back(), titled(BulkNotice::Kind::success, "bulk_pricing.messages.template_exported"));
    // The finished card goes by what was done, not by its running title.
    EXPECT_EQ(finishedNames("bulk_template_export_"),
              std::vector<std::string>{"bulk_pricing.messages.template_exported"});
    EXPECT_FALSE(workspace.isExporting());
}

TEST_F(BulkPreviewController, ACancelledSaveLeavesNoCardAndNoToast)
{
    BulkPricingScreenController& workspace = open();
    saveFileDialog->chosenPath.reset();
    waitFor(workspace.exportTemplate());
    settle();
    EXPECT_TRUE(ui.notices.empty());
    EXPECT_TRUE(operations("bulk_template_export_").empty());
    EXPECT_FALSE(workspace.isExporting());
}

// A save that fails used to close its card on an internal code under its running title.
TEST_F(BulkPreviewController, FaultAFailedSaveClosesItsCardInWords)
{
    BulkPricingScreenController& workspace = open();
    saveFileDialog->failure = "disk full";
    waitFor(workspace.exportTemplate());
    settle();
    EXPECT_EQ(operations("bulk_template_export_"), std::vector<std::string>{" (failed)"});
    EXPECT_EQ(finishedNames("bulk_template_export_"), std::vector<std::string>{"export_csv"});
    EXPECT_FALSE(workspace.isExporting());
}

TEST_F(BulkPreviewController, AnAccountWithoutAppsExportsTheHeaderOnly)
{
    database->upsertConnections({test::BulkPricingCatalogue::account("c-solo", "Solo")});
    BulkPricingScreenController& workspace = open({}, false);
    workspace.setExportScope(BulkExportScope::account);
    waitFor(workspace.exportTemplate());
    ASSERT_EQ(saveFileDialog->requests.size(), 1U);
    const std::string& bytes = saveFileDialog->requests[0].bytes;
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1);
    EXPECT_TRUE(bytes.starts_with("enabled,platform"));
}

// A product is written by one operation at a time, whoever starts it: an apply leaves a product
// the editor is writing, counted as failed, and writes the others.
TEST_F(BulkPreviewController, AnApplyLeavesAProductTheEditorIsWriting)
{
    // The scope's one writer holds the editor's write of the monthly plan; the others go to the
    // store as usual.
    const Completer<StorePriceUpdateResult> release;
    AppScope::Overrides given = overrides();
    given.productPriceWriter = [release](AppScope& made) {
        auto adapter = std::make_shared<AppleStorePriceUpdateResultAdapter>(made.appleClientProvider(),
                                                                            made.pricingNowProvider());
        return std::make_shared<ProductPriceWriter>(
            made,
            ProductPriceWriter::Options{
                .appleWrite =
                    [release, adapter](PricingEntity entity, AppleClient::ProgressCallback onProgress,
                                       std::string operationId, bool preserve, std::vector<TerritoryPricing> rows,
                                       DateTime start) {
                        return entity.name == "Pro Monthly"
                            ? heldAppleWrite(release)
                            : adapter->updatePricesWithResult(std::move(entity), std::move(onProgress),
                                                              std::move(operationId), preserve, std::move(rows), start);
                    },
                .googleWrite = {}});
    };
    BulkPricingScreenController& workspace = open(given);
    workspace.setExportScope(BulkExportScope::allAccounts);
    type("Pro Monthly", "19.99");
    type("Pro Yearly", "19.99");
    // The preview is built against the store's prices, and the apply writes it as built.
    apple->currentPrices = {{"FRA", "EUR", 1.0}, {"GBR", "GBP", 1.0}, {"DEU", "EUR", 1.0}, {"CAN", "CAD", 1.0}};
    waitFor(workspace.preparePreview());
    settle();
    ASSERT_NE(workspace.preview(), nullptr);
    const PricingEntity monthly = rowNamed("Pro Monthly").entity;
    const PricingEntity yearly = rowNamed("Pro Yearly").entity;
    EditorStoreWriter editor(*scope_, EditorStoreWriter::Options{.directDownloadMacOS = true});
    test::RecordingSink sink;
    QCoro::Task<bool> editing = editor.updateApplePrices(editorWrite(monthly), &sink);

    waitFor(workspace.applyPreview());
    settle();
    ASSERT_EQ(apple->writes().size(), 1U);
    EXPECT_EQ(apple->writes()[0].entity.id, yearly.id);
    const BulkNotice expected{.kind = BulkNotice::Kind::warning,
                              .counts = {{1, "bulk_pricing.counts.products"}, {1, "bulk_pricing.counts.errors"}},
                              .details = {{"bulk_pricing.messages.product_not_updated",
                                           {{"product", "Pro Monthly"}, {"reason", "pricing.write_in_progress"}}}}};
    EXPECT_EQ(ui.notices.back(), expected);

    const std::string fra = "FRA";
    release.complete(StorePriceUpdateResult{.rowResults = {{.iso3Code = fra}}});
    EXPECT_TRUE(waitFor(std::move(editing)));
    EXPECT_EQ(sink.messages.back().key, "write_outcome.app_store.written");
}

// And the editor leaves a product an apply is writing.
TEST_F(BulkPreviewController, TheEditorLeavesAProductAnApplyIsWriting)
{
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    type("Pro Monthly", "19.99");
    // The preview is built against the store's prices, and the apply writes it as built.
    apple->currentPrices = {{"FRA", "EUR", 1.0}, {"GBR", "GBP", 1.0}, {"DEU", "EUR", 1.0}, {"CAN", "CAD", 1.0}};
    waitFor(workspace.preparePreview());
    settle();
    const PricingEntity monthly = rowNamed("Pro Monthly").entity;
    EditorStoreWriter editor(*scope_, EditorStoreWriter::Options{.directDownloadMacOS = true});
    test::RecordingSink sink;
    std::vector<QCoro::Task<bool>> attempts;
    ProgressService& progress = scope_->progressServiceProvider();
    // The editor tries while the apply's write of the product runs.
    const QMetaObject::Connection tryEditor = QObject::connect(&progress, &ProgressService::changed, [&] {
        const std::optional<ProgressState> running = progress.getActiveOperationFamily(priceUpdateOperationId(monthly));
        if (running && running->id.ends_with("::bulk") && attempts.empty()) {
            attempts.push_back(editor.updateApplePrices(editorWrite(monthly), &sink));
        }
    });

    waitFor(workspace.applyPreview());
    settle();
    QObject::disconnect(tryEditor);
    ASSERT_EQ(attempts.size(), 1U);
    EXPECT_FALSE(waitFor(std::move(attempts[0])));
    EXPECT_EQ(sink.messages, (std::vector<UserText>{UserText{"pricing.write_in_progress", {}}}));
    ASSERT_EQ(apple->writes().size(), 1U) << "only the apply's write reached the store";
    const BulkNotice written{.kind = BulkNotice::Kind::success,
                             .title = UserText{"bulk_pricing.titles.update", {}},
                             .counts = {{1, "bulk_pricing.counts.products"}}};
    EXPECT_EQ(ui.notices.back(), written);
}

// One product, the same rows, written once by the editor and once by an apply: both entries
// follow the one rule for the id, the app id and the price text.
TEST_F(BulkPreviewController, AnApplyIsRecordedByTheEditorsRules)
{
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    type("Pro Monthly", "19.99");
    // The preview is built against the store's prices, and the apply writes it as built.
    apple->currentPrices = {{"FRA", "EUR", 1.0}, {"GBR", "GBP", 1.0}, {"DEU", "EUR", 1.0}, {"CAN", "CAD", 1.0}};
    waitFor(workspace.preparePreview());
    settle();
    const PricingEntity monthly = rowNamed("Pro Monthly").entity;
    waitFor(workspace.applyPreview());
    settle();
    ASSERT_EQ(apple->writes().size(), 1U);
    const std::vector<AuditLogEntry> bulk = history();
    ASSERT_EQ(bulk.size(), 1U);

    EditorStoreWriter editor(*scope_, EditorStoreWriter::Options{.directDownloadMacOS = true});
    test::RecordingSink sink;
    ASSERT_TRUE(waitFor(editor.updateApplePrices(editorWrite(monthly, apple->writes()[0].rows), &sink)));
    std::vector<AuditLogEntry> both = history();
    ASSERT_EQ(both.size(), 2U);

    for (const AuditLogEntry& entry : both) {
        const std::string micros = std::to_string(entry.timestamp.microsecondsSinceEpoch());
        EXPECT_EQ(entry.id, "apple_" + monthly.id + "_" + micros);
        EXPECT_EQ(entry.appId, monthly.appId());
    }
    ASSERT_EQ(both[0].changes.size(), both[1].changes.size());
    for (std::size_t index = 0; index < both[0].changes.size(); ++index) {
        const std::string text = auditChangePricesText(both[0].changes[index]);
        EXPECT_NE(text.find("\u2192"), std::string::npos) << text;
        EXPECT_EQ(text, auditChangePricesText(both[1].changes[index]));
    }
}

// A Google Play product whose preview left regions out (the store sells it nowhere there, or no
// rate reaches their currency): its change-history entry names them, as the editor's does, apart
// from the lines it wrote.
TEST_F(BulkPreviewController, AGoogleApplyNamesTheRegionsItLeftOutInItsHistory)
{
    auto play = std::make_shared<test::RefusingGoogleClient>();
    play->currentPrices = test::playPrices(1, 1);
    // The store sells in Brazil; it shows no price of India.
    play->currentPrices.push_back(StorePrice{.territoryCode = "BR", .currencyCode = "BRL", .amount = 19.9});
    const PricingEntity basic = test::playProduct("plan.basic", "Basic Plan");
    BulkPricingScreenController& workspace = open(playOverrides(play));
    BulkPricingPreviewItem item = playItem(basic);
    item.storePrices = play->currentPrices;
    item.leftOutTerritories = {"BRA", "IND"};
    workspace.setPreview(std::make_shared<BulkPricingPreview>(BulkPricingPreview{.items = {item}}));
    settle();

    waitFor(workspace.applyPreview());
    settle();

    ASSERT_EQ(play->calls().size(), 1U);
    const std::vector<AuditLogEntry> entries = history();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(withoutLeftOutChanges(entries[0].changes).size(), 2U);
    std::vector<std::string> leftOut;
    for (const AuditLogChange& change : entries[0].changes) {
        if (isLeftOutChange(change)) {
            leftOut.push_back(change.countryCode);
        }
    }
    EXPECT_EQ(leftOut, (std::vector<std::string>{"BRA", "IND"}));
    // A region left out keeps what the store held, which its line says; none where it was not read.
    const auto brazil = std::ranges::find(entries[0].changes, std::string("BRA"), &AuditLogChange::countryCode);
    ASSERT_NE(brazil, entries[0].changes.end());
    EXPECT_EQ(brazil->oldPrice, 19.9);
    EXPECT_EQ(brazil->newPrice, 19.9);
    EXPECT_EQ(brazil->currencyCode, "BRL");
    const auto india = std::ranges::find(entries[0].changes, std::string("IND"), &AuditLogChange::countryCode);
    ASSERT_NE(india, entries[0].changes.end());
    EXPECT_TRUE(holdsNoPrice(*india));
}

// Three Google Play products applied, one refused by the store: the notice and the run's card
// name it with the store's reason, its row carries the reason, the errors count it, and only the
// two written can be reverted. The run shows as one card throughout.
TEST_F(BulkPreviewController, AGoogleProductTheStoreRefusesIsNamedMarkedCountedAndNotRevertible)
{
    auto play = std::make_shared<test::RefusingGoogleClient>();
    play->currentPrices = test::playPrices(1, 1);
    const PricingEntity basic = test::playProduct("plan.basic", "Basic Plan");
    const PricingEntity plus = test::playProduct("plan.plus", "Plus Plan");
    const PricingEntity family = test::playProduct("plan.family", "Family Plan");
    play->refused = {plus.id};
    translator_ = &shippedKeyWithArgs;
    BulkPricingScreenController& workspace = open(playOverrides(play));
    workspace.setPreview(std::make_shared<BulkPricingPreview>(
        BulkPricingPreview{.items = {playItem(basic), playItem(plus), playItem(family)}}));
    settle();

    ProgressService& progress = scope_->progressServiceProvider();
    std::size_t mostCards = 0;
    const QMetaObject::Connection counting = QObject::connect(&progress, &ProgressService::changed, [&] {
        std::size_t bulk = 0;
        for (const std::string& id : cards(progress)) {
            bulk += id.starts_with("bulk_price_update_") || id.ends_with("::bulk") ? 1U : 0U;
        }
        mostCards = std::max(mostCards, bulk);
    });
    waitFor(workspace.applyPreview());
    settle();
    QObject::disconnect(counting);
    EXPECT_EQ(mostCards, 1U) << "the products' writes are steps of the run's one card";

    ASSERT_EQ(play->calls().size(), 3U);
    const std::string reason = scope_->productPriceWriterProvider().failureText(
        failureCodeOf(std::make_exception_ptr(test::RefusingGoogleClient::refusal())).value_or(""));
    EXPECT_EQ(reason, shippedKey("errors.store_refused", {})) << "a 400 is the store's refusal";
    const std::string named = shippedKeyWithArgs("bulk_pricing.messages.product_not_updated",
                                                 {{"product", "Plus Plan"}, {"reason", reason}});
    ASSERT_FALSE(ui.notices.empty());
    const BulkNotice expected{
        .kind = BulkNotice::Kind::warning,
        .counts = {{2, "bulk_pricing.counts.products"}, {1, "bulk_pricing.counts.errors"}},
        .details = {{"bulk_pricing.messages.product_not_updated", {{"product", "Plus Plan"}, {"reason", reason}}}}};
    EXPECT_EQ(ui.notices.back(), expected);
    const std::vector<std::string> run = operations("bulk_price_update_");
    ASSERT_EQ(run.size(), 1U);
    EXPECT_NE(run[0].find(named), std::string::npos) << run[0];
    for (const ProgressState& operation : progress.operations()) {
        EXPECT_FALSE(operation.id.ends_with("::bulk")) << "no product's write is left as a card of its own";
    }

    const BulkPricingPreview& shown = *workspace.preview();
    ASSERT_EQ(shown.items.size(), 3U);
    EXPECT_FALSE(shown.items[0].writeFailure);
    ASSERT_TRUE(shown.items[1].writeFailure);
    EXPECT_EQ(shown.items[1].writeFailure->reason, (UserText{"errors.store_refused", {}}));
    EXPECT_FALSE(shown.items[1].writeFailure->partlyWritten);
    EXPECT_FALSE(shown.items[2].writeFailure);
    EXPECT_EQ(previewSummary(shown, 12, 8).errors, 1) << "the errors tile counts the refused product";
    EXPECT_TRUE(workspace.canRevertItem(shown.items[0]));
    EXPECT_FALSE(workspace.canRevertItem(shown.items[1]));
    EXPECT_FALSE(workspace.isCheckingRevertItem(shown.items[1]));
    EXPECT_TRUE(workspace.canRevertItem(shown.items[2]));
    EXPECT_EQ(workspace.previewStats().revertUnavailable, 1);
    // Only what the store took is in the change history.
    const std::vector<AuditLogEntry> entries = history();
    ASSERT_EQ(entries.size(), 2U);
    for (const AuditLogEntry& entry : entries) {
        EXPECT_NE(entry.changes.front().entityId, plus.id) << entry.id;
    }
}

// A Google Play write can be reverted only once it is written, from the change history: after
// the preview is built again, and after a restart over the same database, until the revert, the
// newest write of the product, leaves nothing to revert.
TEST_F(BulkPreviewController, AGoogleWriteIsRevertedFromTheHistoryAfterARebuildAndARestartNeverBefore)
{
    auto play = std::make_shared<test::RefusingGoogleClient>();
    play->currentPrices = test::playPrices(1, 1);
    const PricingEntity basic = test::playProduct("plan.basic", "Basic Plan");
    const AppScope::Overrides given = playOverrides(play);
    BulkPricingScreenController& workspace = open(given);
    const BulkPricingPreviewItem before = playItem(basic);
    workspace.setPreview(std::make_shared<BulkPricingPreview>(BulkPricingPreview{.items = {before}}));
    settle();

    // Nothing written yet: nothing to revert, and asking changes nothing.
    EXPECT_FALSE(workspace.isCheckingRevertItem(before));
    EXPECT_FALSE(workspace.canRevertItem(before));
    waitFor(workspace.revertPreviewItem(before));
    EXPECT_TRUE(ui.revertConfirmations.empty());
    EXPECT_EQ(ui.notices.back(), titled(BulkNotice::Kind::info, "bulk_pricing.messages.no_google_changes"));
    EXPECT_TRUE(play->calls().empty());

    waitFor(workspace.applyPreview());
    settle();
    ASSERT_EQ(play->calls().size(), 1U);
    play->currentPrices = test::playPrices(2, 3);
    EXPECT_TRUE(workspace.canRevertItem(workspace.preview()->items[0]));

    // A preview built again after the write finds the store at the written prices: no rows.
    BulkPricingPreviewItem rebuilt = before;
    rebuilt.storePrices = test::playPrices(2, 3);
    rebuilt.rows.clear();
    workspace.setPreview(std::make_shared<BulkPricingPreview>(BulkPricingPreview{.items = {rebuilt}}));
    settle();
    EXPECT_TRUE(workspace.canRevertItem(rebuilt)) << "after the preview is built again";

    // The program starts again over the same database.
    controller_.reset();
    settle();
    BulkPricingScreenController& restarted = open(given);
    restarted.setPreview(std::make_shared<BulkPricingPreview>(BulkPricingPreview{.items = {rebuilt}}));
    settle();
    EXPECT_TRUE(restarted.canRevertItem(rebuilt)) << "after a restart";

    waitFor(restarted.revertPreviewItem(rebuilt));
    settle();
    ASSERT_EQ(ui.revertConfirmations.size(), 1U);
    EXPECT_EQ(ui.revertConfirmations[0].body.key, "bulk_pricing.dialogs.revert_body_google_recorded");
    ASSERT_EQ(play->calls().size(), 2U);
    const std::vector<TerritoryPricing>& back = play->calls()[1].rows;
    // From the store's prices now back to those before the write, in the history's order.
    ASSERT_EQ(back.size(), 2U);
    EXPECT_EQ(back[0].iso3Code, "DEU");
    EXPECT_EQ(back[0].oldPricePoint->customerPrice, 3.0);
    EXPECT_EQ(back[0].newPricePoint->customerPrice, 1.0);
    EXPECT_EQ(back[1].iso3Code, "FRA");
    EXPECT_EQ(back[1].oldPricePoint->customerPrice, 2.0);
    EXPECT_EQ(back[1].newPricePoint->customerPrice, 1.0);
    EXPECT_EQ(ui.notices.back(),
              titled(BulkNotice::Kind::success, "feature_ux.pricing_editor.google_revert_success", {{"count", "2"}}));
    EXPECT_EQ(history().size(), 2U);
    // Reverted: the revert is the product's newest write, and it is not offered again.
    EXPECT_FALSE(restarted.canRevertItem(rebuilt));
    play->currentPrices = test::playPrices(1, 1);
    waitFor(restarted.revertPreviewItem(rebuilt));
    EXPECT_EQ(ui.revertConfirmations.size(), 1U);
    EXPECT_EQ(play->calls().size(), 2U);
}

}  // namespace
}  // namespace ferrolin
