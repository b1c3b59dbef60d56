#pragma once

#include "state/scope/scope_area.h"

namespace ferrolin {

class AuditLogController;
struct DashboardSnapshot;
class ProgressServiceBridge;
template <typename T>
class Computed;

// What happened and what needs attention: the change history and the dashboard built over every
// other area. Needs the database.
class HistoryArea : protected ScopeArea {
public:
    HistoryArea(AppScope& scope, ScopeStore& store);

    [[nodiscard]] AuditLogController& auditLogProvider();
    [[nodiscard]] const Clock& dashboardNowProvider();
    // What the dashboard shows; invalidate() builds it again (the previous value stays meanwhile).
    [[nodiscard]] Computed<DashboardSnapshot>& dashboardSnapshotProvider();

private:
    AuditLogController* auditLog_ = nullptr;
    const Clock* dashboardNow_ = nullptr;
    ProgressServiceBridge* progressBridge_ = nullptr;
    Computed<DashboardSnapshot>* dashboardSnapshot_ = nullptr;
};

}  // namespace ferrolin
