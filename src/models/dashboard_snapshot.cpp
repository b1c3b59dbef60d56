/*
 * Gives a readable dump of a dashboard snapshot, naming every field in declaration order. The
 * counts, the action item and audit entry lists, the audit product names and the generation time
 * all appear, with nothing filtered or reordered.
 */
#include "models/dashboard_snapshot.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string describe(const DashboardSnapshot& value)
{
    return TextForm("DashboardSnapshot")
        .field("totalConnections", value.totalConnections)
        .field("healthyConnections", value.healthyConnections)
        .field("staleConnections", value.staleConnections)
        .field("totalApps", value.totalApps)
        .field("totalProducts", value.totalProducts)
        .field("activeDrafts", value.activeDrafts)
        .field("upcomingChangeCount", value.upcomingChangeCount)
        .field("recentFailureCount", value.recentFailureCount)
        .field("activeOperations", value.activeOperations)
        .field("actionItems", value.actionItems)
        .field("recentAuditEntries", value.recentAuditEntries)
        .field("recentAuditProducts", value.recentAuditProducts)
        .field("generatedAt", value.generatedAt)
        .str();
}

}  // namespace ferrolin
