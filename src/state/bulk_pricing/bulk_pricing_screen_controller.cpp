#include "state/bulk_pricing/bulk_pricing_screen_controller.h"

#include <algorithm>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "logic/bulk_pricing_template_service.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "models/bulk_pricing_preview.h"
#include "models/dashboard_snapshot.h"
#include "services/apple/apple_client.h"
#include "services/apple/upcoming_changes_repository.h"
#include "services/bulk_pricing/bulk_pricing_update_service.h"
#include "services/google/google_client.h"
#include "services/platform/file_picker.h"
#include "services/platform/save_file_dialog.h"
#include "services/progress_service.h"
#include "services/support/safe_error_service.h"
#include "services/support/sleeper.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/state_cell.h"
#include "state/watch.h"

namespace ferrolin {

BulkPricingScreenController::BulkPricingScreenController(AppScope& scope, MessageTranslator translate, QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , translate_(std::move(translate))
{
    const auto rebuildAndNotify = [this] {
        rebuild();
        emit changed();
    };
    watch(scope_.shouldShowGooglePlayProvider(), this, rebuildAndNotify);
    watch(scope_.selectedPlatformProvider(), this, rebuildAndNotify);
    watch(scope_.appCatalogProvider(), this, rebuildAndNotify);
    watch(scope_.connectionsProvider(), this, rebuildAndNotify);
    watch(scope_.customStrategiesProvider(), this, rebuildAndNotify);
    watch(scope_.appPreferencesProvider(), this, [this] { emit changed(); });
    // New price points change every computed price: a preview on screen is computed again.
    watch(scope_.ladderRevisionProvider(), this, [this] {
        if (preview_) {
            spawn(this, preparePreview(true, false), "BulkPricingScreenController.preview");
        }
        emit changed();
    });
    rebuild();
}

BulkPricingScreenController::~BulkPricingScreenController() = default;

const AsyncValue<std::vector<AppCatalogEntry>>& BulkPricingScreenController::catalogue() const
{
    return scope_.appCatalogProvider().value();
}

void BulkPricingScreenController::retryCatalogue()
{
    scope_.pricingEntitiesProvider().invalidate();
}

void BulkPricingScreenController::rebuild()
{
    const bool* showGoogle = scope_.shouldShowGooglePlayProvider().value().dataOrNull();
    googleOffered_ = showGoogle == nullptr || *showGoogle;
    const StorePlatform selected = scope_.selectedPlatformProvider().get();
    platform_ = googleOffered_ ? selected : StorePlatform::apple;
    if (!googleOffered_ && selected == StorePlatform::google) {
        afterFrame(this, [this] { selectPlatform(StorePlatform::apple); });
    }

    const std::vector<CustomStrategy>* strategies = scope_.customStrategiesProvider().state().dataOrNull();
    customStrategies_ = strategies ? *strategies : std::vector<CustomStrategy>{};

    // While the catalogue loads or has failed the page shows only that; rows and typed prices
    // wait for its data rather than being emptied by a reload.
    const std::vector<AppCatalogEntry>* entries = catalogue().dataOrNull();
    if (entries == nullptr) {
        followCoverage();
        return;
    }
    const std::vector<AppConnection>* connections = scope_.connectionsProvider().state().dataOrNull();
    apps_ = bulkApps(*entries, platform_);
    accounts_ = connections ? bulkAccounts(*connections, platform_) : std::vector<AppConnection>{};
    refreshRows();
}

void BulkPricingScreenController::refreshRows()
{
    selections_ = normalizeSelections(selections_, apps_, accounts_);
    rows_ = rowsForScope(apps_, exportScope_, selections_);
    std::erase_if(priceTexts_, [this](const auto& typed) {
        return std::none_of(rows_.begin(), rows_.end(),
                            [&](const BulkProductRow& row) { return row.key == typed.first; });
    });
    visibleRows_ = filterRows(rows_, searchQuery_);
    pricedCount_ = drafts().drafts.size();
    rulesEntityType_ = rulesEntityTypeFor(rows_);
    followCoverage();
}

void BulkPricingScreenController::followCoverage()
{
    if (coverage_ && coverage_.key() == rulesEntityType_) {
        return;
    }
    QObject::disconnect(coverageWatch_);
    coverage_ = scope_.strategyCoverageProvider().watch(rulesEntityType_);
    coverageWatch_ = watch(*coverage_, this, [this] { emit changed(); });
}

const AsyncValue<StrategyCoverageSnapshot>& BulkPricingScreenController::coverage() const
{
    return coverage_->value();
}

std::optional<TableDensity> BulkPricingScreenController::tableDensity() const
{
    const AppPreferences* preferences = scope_.appPreferencesProvider().state().dataOrNull();
    return preferences ? std::optional<TableDensity>(preferences->tableDensity) : std::nullopt;
}

void BulkPricingScreenController::setExportScope(BulkExportScope scope)
{
    exportScope_ = scope;
    clearPreview();
    refreshRows();
    emit changed();
}

void BulkPricingScreenController::selectApp(std::string appKey)
{
    selections_.appKey = std::move(appKey);
    refreshRows();
    emit changed();
}

void BulkPricingScreenController::selectAccount(std::string connectionId)
{
    selections_.connectionId = std::move(connectionId);
    refreshRows();
    emit changed();
}

void BulkPricingScreenController::selectPlatform(StorePlatform platform)
{
    StateCell<StorePlatform>& selected = scope_.selectedPlatformProvider();
    if (selected.get() == platform) {
        return;
    }
    selections_ = {};
    clearPreview();
    warnings_.clear();
    searchText_.clear();
    searchQuery_.clear();
    ++searchEdits_;  // a search still waiting must not come back
    priceTexts_.clear();
    // The choice is shared with the apps list; its change rebuilds the rows.
    selected.set(platform);
    rebuild();
    emit changed();
}

void BulkPricingScreenController::setSearchText(std::string text)
{
    searchText_ = std::move(text);
    spawn(this, applySearchLater(++searchEdits_), "BulkPricingScreenController.search");
    emit changed();
}

QCoro::Task<> BulkPricingScreenController::applySearchLater(std::uint64_t edit)
{
    const Liveness::Token alive = liveness_.token();
    co_await scope_.sleeper().sleep(kSearchDebounce);
    if (!alive.alive() || edit != searchEdits_) {
        co_return;
    }
    searchQuery_ = searchText_;
    visibleRows_ = filterRows(rows_, searchQuery_);
    emit changed();
}

std::string BulkPricingScreenController::priceText(const std::string& rowKey) const
{
    const auto found = priceTexts_.find(rowKey);
    return found == priceTexts_.end() ? std::string{} : found->second;
}

void BulkPricingScreenController::setPriceText(const std::string& rowKey, std::string text)
{
    if (std::none_of(rows_.begin(), rows_.end(), [&](const BulkProductRow& row) { return row.key == rowKey; })) {
        return;
    }
    if (text.empty()) {
        priceTexts_.erase(rowKey);
    } else {
        priceTexts_[rowKey] = std::move(text);
    }
    clearPreview();
    pricedCount_ = drafts().drafts.size();
    emit changed();
}

BulkDrafts BulkPricingScreenController::drafts() const
{
    return draftsFromRows(rows_, priceTexts_, strategyKey_);
}

void BulkPricingScreenController::setMinimumText(std::string text)
{
    clearPreview();
    previewMinimumText_ = text;
    minimumText_ = std::move(text);
    emit changed();
}

void BulkPricingScreenController::setPreviewMinimumText(std::string text)
{
    minimumText_ = text;
    previewMinimumText_ = std::move(text);
    emit changed();
}

double BulkPricingScreenController::minimumBasePrice() const
{
    return ferrolin::minimumBasePrice(minimumText_);
}

void BulkPricingScreenController::setStrategyKey(std::string key)
{
    strategyKey_ = std::move(key);
    clearPreview();
    emit changed();
}

void BulkPricingScreenController::setPreferredEnding(std::optional<double> ending)
{
    preferredEnding_ = ending;
    clearPreview();
    emit changed();
}

void BulkPricingScreenController::setBusy(bool busy)
{
    busy_ = busy;
    emit changed();
}

void BulkPricingScreenController::setExporting(bool exporting)
{
    exporting_ = exporting;
    emit changed();
}

void BulkPricingScreenController::setWarnings(std::vector<std::string> warnings)
{
    warnings_ = std::move(warnings);
    emit changed();
}

void BulkPricingScreenController::setPreview(std::shared_ptr<const BulkPricingPreview> preview)
{
    preview_ = std::move(preview);
    emit changed();
}

void BulkPricingScreenController::clearPreview()
{
    preview_.reset();
}

// ---- Preview, apply, revert ------------------------------------------------------------------

namespace {

constexpr const char* kProducts = "bulk_pricing.labels.products";
constexpr const char* kRetry = "feature_ux.preview.retry";

BulkNotice notice(BulkNotice::Kind kind, std::string key, std::vector<BulkCount> counts = {})
{
    return {.kind = kind, .title = UserText{std::move(key), {}}, .counts = std::move(counts)};
}

BulkNotice retryNotice(BulkNotice::Kind kind = BulkNotice::Kind::error)
{
    return notice(kind, kRetry);
}

// What the per-product record of an apply needs; it must not reach the controller, which may
// be gone while the service still writes.
struct AuditRecorder {
    AuditLogController& auditLog;
    const Clock& now;
    MessageTranslator translate;
    std::vector<CustomStrategy> strategies;
};

double basePriceOf(const BulkPricingPreviewItem& item)
{
    return item.usedUsBasePrice.value_or(item.requestedUsBasePrice.value_or(0.0));
}

QCoro::Task<> recordBulkWrite(std::string idPrefix, BulkPricingPreviewItem item, std::vector<TerritoryPricing> rows,
                              AuditRecorder recorder)
{
    if (!item.entity) {
        co_return;
    }
    const std::string indexName = strategyLabel(item.draft.strategy, recorder.strategies, recorder.translate);
    std::optional<AuditLogEntry> entry
        = bulkAuditEntry(idPrefix, *item.entity, auditChangesFor(basePriceOf(item), *item.entity, indexName, rows),
                         recorder.now.now(), recorder.translate);
    if (entry) {
        co_await recorder.auditLog.addEntry(std::move(*entry));
    }
}

std::vector<std::string> territoriesOf(const std::vector<AppleUpcomingPriceChange>& changes)
{
    // A territory can hold several scheduled prices; it is named once.
    std::vector<std::string> codes;
    for (const AppleUpcomingPriceChange& change : changes) {
        if (std::ranges::find(codes, change.territoryCode) == codes.end()) {
            codes.push_back(change.territoryCode);
        }
    }
    return codes;
}

std::string previewOutcome(const BulkPricingPreview& preview, const MessageTranslator& translate)
{
    if (preview.errorCount() > 0) {
        return countLabels({{preview.errorCount(), "bulk_pricing.labels.rows_needing_attention"}}, translate);
    }
    return translate("bulk_pricing.titles.review_changes", {});
}

}  // namespace

std::unique_ptr<BulkPricingUpdateService> BulkPricingScreenController::makeService() const
{
    const Clock* now = &scope_.clock();
    PppComputer computer([now] { return now->now().toLocal(); }, translate_);
    return std::make_unique<BulkPricingUpdateService>(scope_.assetRepositoryProvider(),
                                                      scope_.exchangeRateRepositoryProvider(), std::move(computer),
                                                      scope_.appleClientProvider(), scope_.googleClientProvider(),
                                                      scope_.progressServiceProvider(), scope_.clock(), translate_);
}

BulkPricingRules BulkPricingScreenController::rules() const
{
    return {.preferredEnding = preferredEnding_,
            .minBasePrice = minimumBasePrice(),
            .useNearestRank = strategyKey_ == "nearest"};
}

std::string BulkPricingScreenController::operationId(const char* prefix) const
{
    return prefix + std::to_string(scope_.clock().now().microsecondsSinceEpoch() / 1000);
}

void BulkPricingScreenController::notify(BulkNotice notice) const
{
    if (ui_ != nullptr) {
        ui_->notify(notice);
    }
}

void BulkPricingScreenController::finish(bool& running, bool failed, BulkNotice::Kind failureKind)
{
    if (failed) {
        notify(retryNotice(failureKind));
    }
    running = false;
    emit changed();
}

void BulkPricingScreenController::showPreview(BulkPricingPreview preview, std::vector<std::string> warnings)
{
    preview_ = std::make_shared<const BulkPricingPreview>(std::move(preview));
    warnings_ = std::move(warnings);
    appleRevert_.clear();
    emit changed();
    spawn(this, refreshAppleRevertAvailability(preview_), "BulkPricingScreenController.revertAvailability");
}

QCoro::Task<> BulkPricingScreenController::preparePreview(bool preserveCurrent, bool scrollTo)
{
    if (busy_) {
        co_return;
    }
    BulkDrafts built = drafts();
    if (built.drafts.empty()) {
        notify(notice(BulkNotice::Kind::warning, "bulk_pricing.errors.missing_us_base_price"));
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    busy_ = true;
    if (!preserveCurrent) {
        preview_.reset();
    }
    warnings_ = built.warnings;
    emit changed();

    ProgressService& progress = scope_.progressServiceProvider();
    const std::string id = operationId("bulk_inline_preview_");
    bool failed = false;
    try {
        BulkPricingPreview preview = co_await previewUnder(id, built.drafts);
        if (!alive.alive()) {
            co_return;
        }
        showPreview(std::move(preview), std::move(built.warnings));
        if (scrollTo && ui_ != nullptr) {
            ui_->scrollToPreview();
        }
    } catch (...) {
        progress.completeOperation(id, false, "bulk_preview_failed");
        failed = true;
    }
    if (!alive.alive()) {
        co_return;
    }
    finish(busy_, failed);
}

QCoro::Task<BulkPricingPreview> BulkPricingScreenController::previewUnder(std::string id,
                                                                          std::vector<BulkPricingTemplateDraft> drafts)
{
    // Everything of the controller is read before the wait: it may be gone after it.
    ProgressService& progress = scope_.progressServiceProvider();
    const MessageTranslator translate = translate_;
    const std::vector<PricingEntity>* known = scope_.pricingEntitiesProvider().state().dataOrNull();
    std::vector<PricingEntity> entities = known ? *known : std::vector<PricingEntity>{};
    std::vector<CustomStrategy> strategies = customStrategies_;
    const BulkPricingRules previewRules = rules();
    const std::unique_ptr<BulkPricingUpdateService> service = makeService();
    const int count = static_cast<int>(drafts.size());
    progress.startOperation(
        id, translate("bulk_pricing.titles.building_preview", {}),
        {.description = countLabels({{count, kProducts}}, translate), .totalSteps = count, .isForeground = false});
    BulkPricingUpdateService::PreviewProgress onProgress = [&progress, id](int step, int, const std::string& label) {
        progress.updateProgress(id, step, {.description = label});
    };
    BulkPricingPreview preview = co_await service->buildPreview(std::move(strategies), std::move(drafts),
                                                                std::move(entities), onProgress, previewRules);
    progress.completeOperation(id, preview.errorCount() == 0, previewOutcome(preview, translate));
    co_return preview;
}

void BulkPricingScreenController::changePreviewStrategy(std::string key)
{
    strategyKey_ = std::move(key);
    emit changed();
    spawn(this, preparePreview(true, false), "BulkPricingScreenController.preview");
}

void BulkPricingScreenController::changePreviewEnding(std::optional<double> ending)
{
    preferredEnding_ = ending;
    emit changed();
    spawn(this, preparePreview(true, false), "BulkPricingScreenController.preview");
}

void BulkPricingScreenController::changePreviewMinimum(std::string text)
{
    setPreviewMinimumText(std::move(text));
    spawn(this, previewAfterMinimum(++minimumEdits_), "BulkPricingScreenController.previewMinimum");
}

QCoro::Task<> BulkPricingScreenController::previewAfterMinimum(std::uint64_t edit)
{
    const Liveness::Token alive = liveness_.token();
    co_await scope_.sleeper().sleep(kPreviewMinimumDebounce);
    if (!alive.alive() || edit != minimumEdits_) {
        co_return;
    }
    co_await preparePreview(true, false);
}

QCoro::Task<>
BulkPricingScreenController::refreshAppleRevertAvailability(std::shared_ptr<const BulkPricingPreview> preview)
{
    const Liveness::Token alive = liveness_.token();
    AppleRevertAvailability found;
    for (const BulkPricingPreviewItem& item : preview->readyItems()) {
        if (!isAppleItem(item)) {
            continue;
        }
        bool revertible = false;
        try {
            revertible = !(co_await appleRevertTerritoriesOf(item)).empty();
        } catch (...) {
            revertible = false;
        }
        if (!alive.alive()) {
            co_return;
        }
        found[previewItemKey(item)] = revertible;
    }
    if (found.empty()) {
        co_return;
    }
    for (const auto& [key, revertible] : found) {
        appleRevert_[key] = revertible;
    }
    emit changed();
}

QCoro::Task<std::set<std::string>> BulkPricingScreenController::appleRevertTerritoriesOf(BulkPricingPreviewItem item)
{
    UpcomingChangesRepository repository(scope_.appleClientProvider(), scope_.databaseProvider(), scope_.clock());
    const std::vector<AppleUpcomingPriceChange> scheduled = co_await repository.fetchAndCache(*item.entity);
    co_return appleRevertTerritories(territoriesOf(scheduled), item);
}

bool BulkPricingScreenController::canRevertItem(const BulkPricingPreviewItem& item) const
{
    return canRevert(item, appleRevert_);
}

bool BulkPricingScreenController::isCheckingRevertItem(const BulkPricingPreviewItem& item) const
{
    return isCheckingRevert(item, appleRevert_);
}

bool BulkPricingScreenController::isPreparingRevertItem(const BulkPricingPreviewItem& item) const
{
    return preparingRevert_.contains(previewItemKey(item));
}

BulkApplyConfirmation BulkPricingScreenController::applyConfirmation(const BulkPricingPreview& preview) const
{
    BulkApplyConfirmation confirmation{.counts
                                       = {{preview.changedProductCount(), "bulk_pricing.labels.products_to_update"},
                                          {preview.changedTerritoryCount(), "bulk_pricing.labels.territory_changes"}}};
    const std::vector<AppConnection>* connections = scope_.connectionsProvider().state().dataOrNull();
    for (const BulkOutsideScope& group : outsideScope(preview, rows_)) {
        std::string account = group.connectionId;
        if (connections != nullptr) {
            for (const AppConnection& connection : *connections) {
                if (connection.id == group.connectionId && !connection.label.empty()) {
                    account = connection.label;
                }
            }
        }
        const char* store = group.platform == StorePlatform::google ? "play_store" : "app_store";
        confirmation.outsideScope.push_back(
            {.key = "bulk_pricing.dialogs.outside_scope_products",
             .args = {{"store", translated(store)}, {"account", account}, {"count", std::to_string(group.count)}}});
    }
    return confirmation;
}

QCoro::Task<> BulkPricingScreenController::applyPreview()
{
    if (!preview_ || busy_ || ui_ == nullptr) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    const std::shared_ptr<const BulkPricingPreview> shown = preview_;
    BulkApplyConfirmation confirmation = applyConfirmation(*shown);
    const bool confirmed = co_await ui_->confirmApply(std::move(confirmation));
    if (!alive.alive() || !confirmed || busy_) {
        co_return;
    }
    busy_ = true;
    emit changed();

    bool failed = false;
    try {
        const std::unique_ptr<BulkPricingUpdateService> service = makeService();
        AuditRecorder recorder{.auditLog = scope_.auditLogProvider(),
                               .now = scope_.pricingNowProvider(),
                               .translate = translate_,
                               .strategies = customStrategies_};
        BulkPricingUpdateService::ItemWritten record = [recorder](BulkPricingPreviewItem item) {
            std::vector<TerritoryPricing> rows = item.rows;
            return recordBulkWrite("bulk", std::move(item), std::move(rows), recorder);
        };
        const BulkPricingRules applyRules = rules();
        const BulkPricingRunResult result
            = co_await service->applyPreview(*shown, customStrategies_, std::move(record), applyRules);
        if (!alive.alive()) {
            co_return;
        }
        showPreview(mergeAppliedItems(*shown, result.updatedItems), warnings_);
        if (result.failedCount > 0) {
            notify({.kind = BulkNotice::Kind::warning,
                    .counts = {{result.updatedCount, kProducts}, {result.failedCount, "bulk_pricing.labels.errors"}}});
        } else {
            notify(notice(BulkNotice::Kind::success, "bulk_pricing.titles.update", {{result.updatedCount, kProducts}}));
        }
        if (!result.unrecordedItems.empty()) {
            notify({.kind = BulkNotice::Kind::warning,
                    .title = UserText{"bulk_pricing.messages.unrecorded_products",
                                      {{"count", std::to_string(result.unrecordedItems.size())}}}});
        }
    } catch (...) {
        failed = true;
    }
    if (!alive.alive()) {
        co_return;
    }
    finish(busy_, failed);
}

QCoro::Task<> BulkPricingScreenController::revertPreviewItem(BulkPricingPreviewItem item)
{
    const std::string key = previewItemKey(item);
    if (!item.entity || busy_ || preparingRevert_.contains(key) || ui_ == nullptr) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    preparingRevert_.insert(key);
    emit changed();

    std::set<std::string> territories;
    if (isAppleItem(item)) {
        bool lookupFailed = false;
        try {
            territories = co_await appleRevertTerritoriesOf(item);
        } catch (...) {
            lookupFailed = true;
        }
        if (!alive.alive()) {
            co_return;
        }
        preparingRevert_.erase(key);
        if (lookupFailed) {
            notify(retryNotice());
        } else if (territories.empty()) {
            appleRevert_[key] = false;
            notify(notice(BulkNotice::Kind::info, "bulk_pricing.messages.no_app_store_changes"));
        }
        emit changed();
        if (lookupFailed || territories.empty()) {
            co_return;
        }
    } else {
        preparingRevert_.erase(key);
        emit changed();
    }

    const bool confirmed = co_await ui_->confirmRevert(item);
    if (!alive.alive() || !confirmed || busy_) {
        co_return;
    }
    co_await revertInStore(std::move(item), std::move(territories));
}

QCoro::Task<> BulkPricingScreenController::revertInStore(BulkPricingPreviewItem item, std::set<std::string> territories)
{
    const Liveness::Token alive = liveness_.token();
    busy_ = true;
    emit changed();
    ProgressService& progress = scope_.progressServiceProvider();
    const std::string id = operationId("bulk_revert_");
    const bool apple = isAppleItem(item);
    const int steps = static_cast<int>(item.rows.size());
    bool failed = false;
    try {
        progress.startOperation(id, translated("bulk_pricing.titles.reverting_update"),
                                {.description = item.displayName(), .totalSteps = steps, .isForeground = false});
        std::vector<TerritoryPricing> restored = swappedPriceRows(apple ? rowsIn(item.rows, territories) : item.rows);
        if (apple) {
            co_await scope_.appleClientProvider().revertUpcomingPriceChanges(*item.entity, territories);
            UpcomingChangesRepository repository(scope_.appleClientProvider(), scope_.databaseProvider(),
                                                 scope_.clock());
            repository.cache(*item.entity, {});
        } else {
            if (restored.empty()) {
                throw StateError("rollback_rows_missing");
            }
            co_await scope_.googleClientProvider().updatePrices(*item.entity, restored);
        }
        // A revert changes store prices as much as an apply does, so the history shows it too.
        AuditRecorder recorder{.auditLog = scope_.auditLogProvider(),
                               .now = scope_.pricingNowProvider(),
                               .translate = translate_,
                               .strategies = customStrategies_};
        // The store has the old prices by now: a history that cannot be saved is told, not
        // reported as a failed revert.
        bool recorded = true;
        try {
            co_await recordBulkWrite("bulk_revert", item, std::move(restored), std::move(recorder));
        } catch (...) {
            recorded = false;
        }
        const std::string completed = translated("bulk_pricing.messages.revert_completed");
        progress.updateProgress(id, steps, {.currentStepDescription = completed});
        progress.completeOperation(id, true, completed);
        if (alive.alive()) {
            if (apple) {
                appleRevert_[previewItemKey(item)] = false;
            }
            notify(notice(BulkNotice::Kind::success, "bulk_pricing.messages.revert_completed"));
            if (!recorded) {
                notify({.kind = BulkNotice::Kind::warning,
                        .title = UserText{"bulk_pricing.messages.unrecorded_products", {{"count", "1"}}}});
            }
            scope_.dashboardSnapshotProvider().invalidate();
        }
    } catch (const std::exception& error) {
        progress.completeOperation(id, false, SafeErrorService::sanitize(error).code);
        failed = true;
    }
    if (!alive.alive()) {
        co_return;
    }
    finish(busy_, failed);
}

// ---- Template ----------------------------------------------------------------------------------

QCoro::Task<> BulkPricingScreenController::importTemplate()
{
    if (busy_) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    FilePickRequest request{.title = translated("bulk_pricing.buttons.import_template"),
                            .extension = "csv",
                            .maxBytes = BulkPricingTemplateService::kMaxFileBytes};
    const std::optional<PickedFile> file = co_await scope_.filePickerProvider().pickFile(std::move(request));
    if (!alive.alive() || !file || busy_) {
        co_return;
    }
    busy_ = true;
    preview_.reset();
    warnings_.clear();
    emit changed();

    ProgressService& progress = scope_.progressServiceProvider();
    const std::string id = operationId("bulk_template_import_");
    std::optional<BulkNotice::Kind> failure;
    try {
        const BulkPricingTemplateService templates;
        if (file->tooLarge) {
            templates.checkFileSize(file->size);
        }
        // The reader refuses rows that are not valid UTF-8, naming them, rather than guessing.
        BulkPricingTemplateParseResult parsed = templates.parseCsv(file->bytes);
        for (auto& [rowKey, text] : pricesFromDrafts(parsed.drafts, rows_)) {
            priceTexts_[rowKey] = text;
        }
        pricedCount_ = drafts().drafts.size();
        emit changed();

        BulkPricingPreview preview = co_await previewUnder(id, parsed.drafts);
        if (!alive.alive()) {
            co_return;
        }
        const std::vector<BulkCount> counts{{preview.changedProductCount(), "bulk_pricing.labels.products_to_update"},
                                            {preview.changedTerritoryCount(), "bulk_pricing.labels.territory_changes"}};
        showPreview(std::move(preview), std::move(parsed.errors));
        if (ui_ != nullptr) {
            ui_->scrollToPreview();
        }
        notify({.kind = BulkNotice::Kind::success, .counts = counts});
    } catch (const FormatError&) {
        // Completing an operation that never started leaves no card.
        progress.completeOperation(id, false, "bulk_import_invalid_format");
        failure = BulkNotice::Kind::warning;
    } catch (...) {
        progress.completeOperation(id, false, "bulk_import_failed");
        failure = BulkNotice::Kind::error;
    }
    if (!alive.alive()) {
        co_return;
    }
    finish(busy_, failure.has_value(), failure.value_or(BulkNotice::Kind::error));
}

QCoro::Task<> BulkPricingScreenController::exportTemplate()
{
    if (exporting_) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    exporting_ = true;
    emit changed();

    ProgressService& progress = scope_.progressServiceProvider();
    const std::string id = operationId("bulk_template_export_");
    bool failed = false;
    try {
        const std::vector<BulkPricingTemplateProduct> products = exportProducts(rows_, priceTexts_, strategyKey_);
        const std::string title = translated("bulk_pricing.titles.exporting_template");
        progress.startOperation(
            id, title,
            {.description = countLabels({{static_cast<int>(products.size()), kProducts}}, translate_),
             .totalSteps = 1,
             .isForeground = false});
        progress.updateProgress(id, 1, {.description = title});
        SaveFileRequest request{.title = title,
                                .suggestedName = "bulk_pricing_template.csv",
                                .extension = "csv",
                                .bytes = BulkPricingTemplateService().buildCsv(products)};
        const std::optional<std::string> path = co_await scope_.saveFileDialogProvider().save(std::move(request));
        if (path) {
            const std::string exported = translated("bulk_pricing.messages.template_exported");
            progress.completeOperation(id, true, exported);
            if (alive.alive()) {
                notify(notice(BulkNotice::Kind::success, "bulk_pricing.messages.template_exported"));
            }
        } else {
            // Nothing was exported, so no card says it was.
            progress.removeOperation(id);
        }
    } catch (...) {
        progress.completeOperation(id, false, "bulk_export_failed");
        failed = true;
    }
    if (!alive.alive()) {
        co_return;
    }
    finish(exporting_, failed);
}

}  // namespace ferrolin
