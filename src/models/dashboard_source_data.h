#pragma once

#include <set>
#include <string>
#include <vector>

#include "models/app_connection.h"
#include "models/app_metadata.h"
#include "models/audit_log_entry.h"
#include "models/competitor_snapshot.h"
#include "models/competitor_watch_item.h"
#include "models/connection_sync_status.h"
#include "models/pricing_draft.h"
#include "models/pricing_entity.h"
#include "models/upcoming_change_summary.h"

namespace ferrolin {

// Everything the dashboard is computed from, gathered in one go. A list that has not loaded yet
// is empty. Lists compare element by element in order.
struct DashboardSourceData {
    std::vector<AppConnection> connections{};
    std::vector<ConnectionSyncStatus> syncStatuses{};  // the last catalogue sync per connection
    std::vector<PricingDraft> drafts{};
    std::vector<PricingEntity> entities{};  // the priced products of the catalogue
    std::vector<AppMetadata> apps{};
    // The scheduled-change summaries fetched within the last 24 hours.
    std::vector<UpcomingChangeSummary> upcomingChanges{};
    // The 5 newest entries, every entry still open and the entries of its products since.
    std::vector<AuditLogEntry> audits{};
    // The entries whose outcome the user dismissed from the dashboard.
    std::set<std::string> dismissedAudits{};
    std::vector<CompetitorWatchItem> competitorWatchItems{};  // newest first
    // The 20 newest observations of each watch item, newest first, item after item in the
    // order of competitorWatchItems.
    std::vector<CompetitorSnapshot> competitorSnapshots{};
    int activeOperations = 0;  // long operations currently running

    bool operator==(const DashboardSourceData&) const = default;
};

[[nodiscard]] std::string describe(const DashboardSourceData& value);

}  // namespace ferrolin
