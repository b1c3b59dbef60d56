/*
 * Gives the history area's audit log and dashboard snapshot, both read from the database the
 * constructor requires. The dashboard snapshot pulls its sources from the scope, so its first
 * build also builds the connections, catalogue, sync statuses, drafts, metadata and progress
 * service it reads.
 */
#include "state/scope/history_area.h"

#include "models/dashboard_snapshot.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/computed.h"
#include "state/dashboard_state.h"

namespace ferrolin {

HistoryArea::HistoryArea(AppScope& scope, ScopeStore& store)
    : ScopeArea(scope, store, "history")
{
    require("database", given().database != nullptr);
}

AuditLogController& HistoryArea::auditLogProvider()
{
    return provide(auditLog_, [this] { return std::make_shared<AuditLogController>(scope().databaseProvider()); });
}

const Clock& HistoryArea::dashboardNowProvider()
{
    return provideClock(dashboardNow_, given().dashboardNow);
}

Computed<DashboardSnapshot>& HistoryArea::dashboardSnapshotProvider()
{
    return provide(dashboardSnapshot_, [this] {
        // The bridge is made only inside the snapshot's builder, so the progress service is
        // wrapped when the dashboard is first built and not before.
        ProgressServiceBridge& progress = provide(progressBridge_, [this] {
            return std::make_shared<ProgressServiceBridge>(scope().progressServiceProvider());
        });
        DashboardSnapshotSources sources{
            .database = scope().databaseProvider(),
            .now = dashboardNowProvider(),
            .connections = scope().connectionsProvider(),
            .catalogue = scope().pricingEntitiesProvider(),
            .syncStatuses = scope().connectionSyncStatusesProvider(),
            .drafts = scope().pricingDraftsProvider(),
            .metadata = scope().appMetadataProvider(),
            .progress = progress,
        };
        return std::shared_ptr<Computed<DashboardSnapshot>>(makeDashboardSnapshot(sources));
    });
}

}  // namespace ferrolin
