#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/audit_log_entry.h"
#include "models/dashboard_action_item.h"

namespace ferrolin {

// What the dashboard shows, computed from one DashboardSourceData at one moment.
struct DashboardSnapshot {
    int totalConnections = 0;
    // Last successful sync under 24 hours old and not followed by a failure.
    int healthyConnections = 0;
    // Connections that raised a sync-failure, never-synced or stale-sync item.
    int staleConnections = 0;
    int totalApps = 0;  // distinct app ids among the source apps
    int totalProducts = 0;
    int activeDrafts = 0;
    // The sum of the change counts of the recent scheduled-change summaries; absent (not 0)
    // when there is no such summary.
    std::optional<int> upcomingChangeCount{};
    int recentFailureCount = 0;  // failed audit entries of the last 30 days
    int activeOperations = 0;
    std::vector<DashboardActionItem> actionItems{};   // in display order
    std::vector<AuditLogEntry> recentAuditEntries{};  // newest first, at most 5
    // The product each of recentAuditEntries wrote, by name, in their order.
    std::vector<std::string> recentAuditProducts{};
    DateTime generatedAt{};

    bool operator==(const DashboardSnapshot&) const = default;
};

[[nodiscard]] std::string describe(const DashboardSnapshot& value);

}  // namespace ferrolin
