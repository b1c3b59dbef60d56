/*
 * Gives a readable dump of all the inputs a dashboard snapshot is computed from, every field in
 * declaration order.
 */
#include "models/dashboard_source_data.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string describe(const DashboardSourceData& value)
{
    // dismissedAudits is copied into a vector of strings, in the order its own iteration gives,
    // before it is printed.
    return TextForm("DashboardSourceData")
        .field("connections", value.connections)
        .field("syncStatuses", value.syncStatuses)
        .field("drafts", value.drafts)
        .field("entities", value.entities)
        .field("apps", value.apps)
        .field("upcomingChanges", value.upcomingChanges)
        .field("audits", value.audits)
        .field("dismissedAudits", std::vector<std::string>(value.dismissedAudits.begin(), value.dismissedAudits.end()))
        .field("competitorWatchItems", value.competitorWatchItems)
        .field("competitorSnapshots", value.competitorSnapshots)
        .field("activeOperations", value.activeOperations)
        .str();
}

}  // namespace ferrolin
