/*
 * Keeps the change-history screen's view as an AsyncValue that rebuild() recomputes from scratch
 * whenever one of the watched cells changes or the database reports a write to the audit-log
 * table. The filter setters adjust the filters that depend on the changed one, then rebuild.
 * Search text waits out a debounce, and a generation counter cancels any pause a later key
 * overtook. The count of stored entries is cached per query in tallies_, and talliedQuery_ is
 * reset whenever the log may have changed. The controller also builds rollback models for
 * single-product entries and writes the chosen entries to CSV through the save dialog.
 */
#include "state/change_history/audit_log_screen_controller.h"

#include <algorithm>

#include "data/local_db/local_database_api.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "logic/audit_log_export_service.h"
#include "services/platform/save_file_dialog.h"
#include "services/support/sleeper.h"
#include "state/app_metadata_notifier.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/connections_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/state_cell.h"
#include "state/table_watch.h"
#include "state/watch.h"

namespace ferrolin {

AuditLogScreenController::AuditLogScreenController(AppScope& scope, MessageTranslator translate, std::string locale,
                                                   QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , translate_(std::move(translate))
    , locale_(std::move(locale))
    , assetSources_(auditAssetSources(scope, translate_))
{
    // Every source feeds the same full rebuild: the lookup, the filtered list and the option lists
    // are all recomputed, so nothing partial goes stale.
    const auto update = [this] { rebuild(); };
    watch(scope.pricingEntitiesProvider(), this, update);
    watch(scope.connectionsProvider(), this, update);
    watch(scope.appMetadataProvider(), this, update);
    watch(scope.selectedAuditIdProvider(), this, update);
    watch(scope.appPreferencesProvider(), this, update);
    // Whoever writes the change history, the stored count follows it: a reload of the pages, or
    // a write the pages did not see.
    const auto recount = [this] {
        // Dropping the cached query makes savedCount() tally again on this rebuild; without it the
        // old tallies_ would be reused for an unchanged query.
        talliedQuery_.reset();
        rebuild();
    };
    watch(scope.auditLogProvider(), this, recount);
    reloadOnWrite(scope.databaseProvider(), {DatabaseTable::auditLogs}, this, recount);
    // Fills view_ with loading, data or error before any watched cell has fired.
    rebuild();
}

std::optional<std::string> AuditLogScreenController::selectedAuditId() const
{
    return scope_.selectedAuditIdProvider().get();
}

TableDensity AuditLogScreenController::density() const
{
    const AppPreferences* preferences = scope_.appPreferencesProvider().state().valueOrNull();
    // While preferences have not loaded, the table uses standard density.
    return preferences != nullptr ? preferences->tableDensity : TableDensity::standard;
}

AuditLookup AuditLogScreenController::buildLookup()
{
    return auditLookupOf(scope_, assetSources_);
}

std::optional<std::size_t> AuditLogScreenController::savedCount(const std::optional<DateTime>& cutoff)
{
    const std::optional<AuditSavedCountRequest> request = savedCountRequest(filters_, cutoff);
    // No request yields zero, which differs from nullopt: nullopt means the count failed and is
    // left out.
    if (!request) {
        return 0;
    }
    // A rebuild whose query equals the last successful one reuses tallies_ without asking the
    // store; only a changed or reset query tallies again.
    if (talliedQuery_ != request->query) {
        try {
            tallies_ = scope_.auditLogProvider().tally(request->query);
            talliedQuery_ = request->query;
        } catch (const std::exception&) {
            // The list still shows what loaded; only the count is left out, and the next
            // rebuild asks again.
            logWarning("AuditLogScreenController",
                       "Counting the stored changes failed: " + errorText(std::current_exception()));
            // Clearing the key means the next call retries instead of reusing tallies that never
            // loaded.
            talliedQuery_.reset();
            return std::nullopt;
        }
    }
    // The account is worked out from the catalogue, which may have changed since the tally.
    return savedEntryCount(tallies_, request->accountId, lookup_);
}

AuditLogScreenView AuditLogScreenController::buildView(const std::vector<AuditLogEntry>& entries,
                                                       const std::optional<DateTime>& cutoff) const
{
    const AuditLogController& log = scope_.auditLogProvider();
    AuditLogScreenView view;
    view.listed = auditEntryViewModels(entries, lookup_, locale_, translate_);
    // The options below come from every listed entry, not from the shown ones, so a filter never
    // hides its own alternatives; accounts are narrowed by platform, apps by platform and account.
    view.shown = filterEntries(view.listed, filters_, selectedAuditId(), cutoff);
    view.platformOptions = platformOptions(view.listed, translate_("apple", {}), translate_("play_store", {}));
    view.accountOptions = accountOptions(view.listed, filters_.platform);
    view.appOptions = appOptions(view.listed, filters_.platform, filters_.account);
    // Both counts are of entries, as the list shows them, not of the territory rows inside them:
    // the saved ones (counted by the caller) and of the loaded ones those shown (one when the
    // dashboard singled an entry out).
    view.shownChangeCount = view.shown.size();
    view.singledOut = selectedAuditId().has_value();
    view.hasMore = log.hasMore();
    view.isLoadingMore = log.isLoadingMore();
    // The file name is worked out from the entries actually shown, so it follows the active
    // filters.
    view.exportFileName = exportFileNameFor(view.shown);
    return view;
}

void AuditLogScreenController::rebuild()
{
    lookup_ = buildLookup();
    const AsyncValue<std::vector<AuditLogEntry>>& entries = scope_.auditLogProvider().state();
    // The view mirrors the log's three states. The saved count is set after buildView because
    // savedCount() updates the cache and buildView is const.
    if (const std::vector<AuditLogEntry>* loaded = entries.dataOrNull()) {
        const std::optional<DateTime> cutoff = dateRangeCutoff(filters_.range, scope_.pricingNowProvider().now());
        AuditLogScreenView view = buildView(*loaded, cutoff);
        view.savedChangeCount = savedCount(cutoff);
        view_ = AsyncValue<AuditLogScreenView>::data(std::move(view));
    } else if (entries.error()) {
        view_ = AsyncValue<AuditLogScreenView>::error(entries.error());
    } else {
        view_ = AsyncValue<AuditLogScreenView>::loading();
    }
    emit changed();
}

void AuditLogScreenController::setPlatformFilter(const std::string& platform)
{
    // The entries listed by the previous view are used to keep or drop the current account under
    // the new platform; before any data exists, the account falls back to all.
    const std::vector<AuditEntryViewModel>* listed
        = view_.dataOrNull() != nullptr ? &view_.dataOrNull()->listed : nullptr;
    filters_.account = listed != nullptr ? accountFilterForPlatform(*listed, platform, filters_.account)
                                         : std::string(kAuditFilterAll);
    filters_.platform = platform;
    // Apps belong to an account on a platform, so a platform change always widens the app filter
    // back to all.
    filters_.app = std::string(kAuditFilterAll);
    rebuild();
}

void AuditLogScreenController::setAccountFilter(const std::string& account)
{
    filters_.account = account;
    // The chosen app may not exist under the new account, so it resets to all.
    filters_.app = std::string(kAuditFilterAll);
    rebuild();
}

void AuditLogScreenController::setAppFilter(const std::string& app)
{
    filters_.app = app;
    rebuild();
}

void AuditLogScreenController::setDateRange(AuditDateRange range)
{
    filters_.range = range;
    rebuild();
}

void AuditLogScreenController::restoreFilters(const AuditFilters& filters)
{
    filters_ = filters;
    pendingSearch_ = filters.searchText;
    // A pause under way would apply the text it started with.
    ++searchGeneration_;
    rebuild();
}

void AuditLogScreenController::searchChanged(const std::string& text)
{
    pendingSearch_ = text;
    // Every key restarts the pause; a pause that a later key overtook applies nothing.
    ++searchGeneration_;
    // Each call captures the current generation. Typing "ab" spawns pauses for generations 5 and
    // 6; when the pause for 5 wakes, the counter reads 6, so only the pause for 6 applies its
    // text.
    spawn(this, applySearchAfterPause(searchGeneration_), "AuditLogScreenController.search");
    // Releasing the entry rebuilds at once, so the list widens before the text applies.
    scope_.selectedAuditIdProvider().set(std::nullopt);
}

void AuditLogScreenController::showAllEntries()
{
    // Releasing the entry rebuilds through its cell.
    scope_.selectedAuditIdProvider().set(std::nullopt);
}

QCoro::Task<> AuditLogScreenController::applySearchAfterPause(std::uint64_t generation)
{
    const Liveness::Token alive = liveness_.token();
    co_await scope_.sleeper().sleep(kSearchDebounce);
    // The controller may be gone after the sleep; the token is checked before any member is
    // touched.
    if (!alive.alive() || generation != searchGeneration_) {
        co_return;
    }
    filters_.searchText = pendingSearch_;
    rebuild();
}

QCoro::Task<> AuditLogScreenController::load()
{
    // The view does not change here; it follows through the audit-log watch, which recounts and
    // rebuilds.
    return scope_.auditLogProvider().load();
}

QCoro::Task<> AuditLogScreenController::loadMore()
{
    return scope_.auditLogProvider().loadMore();
}

std::unique_ptr<AuditRollbackModel> AuditLogScreenController::rollbackFor(const AuditEntryViewModel& model,
                                                                          AuditRollbackModel::Tell tell) const
{
    const AuditLogEntry& entry = model.entry;
    AuditRollbackSelection selection(entry.changes, entry.status, entry.platform);
    // The selection decides from the entry's changes, status and platform whether any rollback
    // applies.
    if (!selection.offered()) {
        return nullptr;
    }
    // A rollback writes one product: an entry of several is not offered one.
    const std::string& entityId = entry.changes.front().entityId;
    const bool oneProduct = std::ranges::all_of(
        entry.changes, [&entityId](const AuditLogChange& change) { return change.entityId == entityId; });
    // Only when every change names the same product is that product looked up, through the entry's
    // first change.
    const PricingEntity* product = oneProduct ? lookup_.entityFor(entry, entry.changes.front()) : nullptr;
    // A product that is missing from the catalogue, or that now sits on another platform than the
    // entry, gets no rollback.
    if (product == nullptr || product->platform != entry.platform) {
        return nullptr;
    }
    return std::make_unique<AuditRollbackModel>(scope_, *product, std::move(selection), std::move(tell));
}

QCoro::Task<AuditExportOutcome> AuditLogScreenController::exportEntries(std::vector<AuditEntryViewModel> exported,
                                                                        std::string fileName, std::string title)
{
    const Liveness::Token alive = liveness_.token();
    // Before data has loaded, the exported entries themselves serve as the list the rows are
    // resolved against.
    const AuditLogScreenView* view = view_.dataOrNull();
    const std::vector<AuditLogExportRow> rows = withStoredTextsInWords(
        toExportRows(lookup_, exported, view != nullptr ? view->listed : exported), translate_);
    // An empty selection opens no dialog and reports nothing to export.
    if (rows.empty()) {
        co_return AuditExportOutcome{.kind = AuditExportOutcome::Kind::nothingToExport};
    }
    // Named before the wait: GCC 12 destroys a braced temporary in a co_await expression twice.
    SaveFileRequest request{.title = std::move(title),
                            .suggestedName = std::move(fileName),
                            .extension = "csv",
                            .bytes = AuditLogExportService().buildCsv(rows)};
    std::optional<std::string> path = co_await scope_.saveFileDialogProvider().save(std::move(request));
    alive.check();
    // Closing the dialog without choosing a path is a cancellation, not a failure.
    if (!path) {
        co_return AuditExportOutcome{.kind = AuditExportOutcome::Kind::cancelled};
    }
    co_return AuditExportOutcome{.kind = AuditExportOutcome::Kind::saved, .path = std::move(*path)};
}

}  // namespace ferrolin
