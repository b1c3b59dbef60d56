/*
 * Builds the dashboard's shared state. The drafts list purges expired drafts on its first load
 * only. The sync statuses are invalidated whenever the catalogue changes. A bridge turns
 * progress-service changes into Observable changes. The snapshot is a Computed rebuilt from those
 * observable sources plus direct database reads. It is invalidated both by its observable
 * dependencies and by writes to the tables it reads itself.
 */
#include "state/dashboard_state.h"

#include <algorithm>

#include "data/local_db/local_database_api.h"
#include "foundation/clock.h"
#include "logic/dashboard_action_service.h"
#include "models/dashboard_snapshot.h"
#include "models/dashboard_source_data.h"
#include "services/progress_service.h"
#include "state/app_metadata_notifier.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/table_watch.h"

namespace ferrolin {

namespace {

constexpr int kRecentAuditCount = 5;
constexpr int kSnapshotsPerWatchItem = 20;
// Upcoming change summaries are read from now minus 86,400 seconds onward.
constexpr std::int64_t kUpcomingChangeWindowSeconds = 24 * 3600;

template <typename T>
std::vector<T> dataOrEmpty(const AsyncValue<std::vector<T>>& value)
{
    // Loading and error states give null here and count as empty lists in the snapshot.
    const std::vector<T>* data = value.dataOrNull();
    return data != nullptr ? *data : std::vector<T>{};
}

// The newest entries, which the recent changes list, and every entry still open however many came
// after it, which stays an item until a read of its product settles it.
std::vector<AuditLogEntry> dashboardAudits(LocalDatabaseApi& database)
{
    // Open entries come first, and a recent entry already among them is skipped by id: 2 open plus
    // 5 recent with 1 shared gives 6 entries.
    std::vector<AuditLogEntry> audits = database.loadOpenAuditLogs();
    for (AuditLogEntry& recent : database.loadAuditLogs(kRecentAuditCount)) {
        if (std::ranges::find(audits, recent.id, &AuditLogEntry::id) == audits.end()) {
            audits.push_back(std::move(recent));
        }
    }
    return audits;
}

DashboardSnapshot buildSnapshot(const DashboardSnapshotSources& sources)
{
    DashboardSourceData data;
    data.connections = dataOrEmpty(sources.connections.state());
    data.entities = dataOrEmpty(sources.catalogue.state());
    data.syncStatuses = dataOrEmpty(sources.syncStatuses.state());
    data.drafts = dataOrEmpty(sources.drafts.state());
    data.apps = sources.metadata.get().values();
    const DateTime now = sources.now.now();
    // The same clock reading is used for the window and for the build, so both agree on now.
    data.upcomingChanges = sources.database.loadUpcomingChangeSummaries(now.addSeconds(-kUpcomingChangeWindowSeconds));
    data.audits = dashboardAudits(sources.database);
    data.dismissedAudits = sources.database.loadDismissedAuditOutcomes();
    data.competitorWatchItems = sources.database.loadCompetitorWatchItems();
    for (const CompetitorWatchItem& item : data.competitorWatchItems) {
        // One read per watch item, each capped at 20 snapshots, so n items cost n + 1 reads; the
        // snapshots are concatenated in item order.
        std::vector<CompetitorSnapshot> snapshots
            = sources.database.loadCompetitorSnapshots(item.id, kSnapshotsPerWatchItem);
        data.competitorSnapshots.insert(data.competitorSnapshots.end(), snapshots.begin(), snapshots.end());
    }
    data.activeOperations = sources.progress.activeOperationCount();
    // Every database read above runs on each rebuild; any read that throws leaves this function
    // and fails the build.
    return DashboardActionService().build(now, data);
}

// Wraps an already built snapshot in a task for makeAsync; the argument is evaluated first, so the
// build itself runs synchronously when the builder is called.
QCoro::Task<DashboardSnapshot> ready(DashboardSnapshot snapshot)
{
    co_return snapshot;
}

}  // namespace

PricingDraftsController::PricingDraftsController(LocalDatabaseApi& database, const Clock& now)
    : AsyncStateController("PricingDraftsController")
    , database_(database)
    , now_(now)
{ }

QCoro::Task<> PricingDraftsController::load()
{
    publishRead([this] {
        // Cleared before the delete, so a throwing purge is not retried on later loads; the cutoff
        // is now minus 2,592,000 seconds.
        if (cleanExpiredOnNextLoad_) {
            cleanExpiredOnNextLoad_ = false;
            database_.deleteExpiredPricingDrafts(now_.now().addSeconds(-kDraftLifetimeSeconds));
        }
        return database_.loadPricingDrafts();
    });
    co_return;
}

QCoro::Task<> PricingDraftsController::remove(std::string draftId)
{
    // A throwing delete skips the reload and leaves the state as it was.
    database_.deletePricingDraft(draftId);
    co_await load();
}

ConnectionSyncStatusesController::ConnectionSyncStatusesController(LocalDatabaseApi& database,
                                                                   const PricingEntitiesController& catalogue)
    : AsyncStateController("ConnectionSyncStatusesController")
    , database_(database)
{
    watch(catalogue, this, [this] { invalidate(); });
}

QCoro::Task<> ConnectionSyncStatusesController::load()
{
    publishRead([this] { return database_.loadConnectionSyncStatuses(); });
    co_return;
}

ProgressServiceBridge::ProgressServiceBridge(ProgressService& service)
    : service_(service)
{
    // The bridge is the receiver, so the forwarding connection ends when the bridge is destroyed.
    connect(&service, &ProgressService::changed, this, &Observable::changed);
}

int ProgressServiceBridge::activeOperationCount() const
{
    // Counted on every call, never cached.
    return static_cast<int>(service_.activeOperations().size());
}

std::unique_ptr<Computed<DashboardSnapshot>> makeDashboardSnapshot(DashboardSnapshotSources sources)
{
    // The database and clock are not observable; table writes are watched separately below, and
    // the time is read only when a rebuild runs.
    std::vector<const Observable*> dependencies{&sources.connections, &sources.catalogue, &sources.syncStatuses,
                                                &sources.drafts,      &sources.metadata,  &sources.progress};
    std::unique_ptr<Computed<DashboardSnapshot>> snapshot = Computed<DashboardSnapshot>::makeAsync(
        std::move(dependencies), [sources] { return ready(buildSnapshot(sources)); });
    // These are exactly the tables buildSnapshot reads directly; connections, entities, statuses
    // and drafts reach it through their controllers instead.
    reloadOnWrite(sources.database,
                  {DatabaseTable::upcomingChangeSummaries, DatabaseTable::auditLogs,
                   DatabaseTable::competitorWatchItems, DatabaseTable::competitorSnapshots,
                   DatabaseTable::dismissedAuditOutcomes},
                  snapshot.get(), [computed = snapshot.get()] { computed->invalidate(); });
    return snapshot;
}

}  // namespace ferrolin
