#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/message_translator.h"
#include "models/app_connection.h"
#include "models/dashboard_action_item.h"
#include "models/dashboard_snapshot.h"
#include "models/pricing_entity.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// What the dashboard does for an attention item, read from the item's primary action code.
enum class DashboardAction {
    sync,
    continueDraft,
    openProduct,
    deleteDraft,
    openAudit,
    showOperations,
    inspect,
    openCompetitors,
};

// None for a code the dashboard does not know: such an item does nothing.
[[nodiscard]] std::optional<DashboardAction> dashboardActionFromCode(std::string_view code);

// The stores a full refresh syncs: the platforms of the connected accounts, each once, in the
// order in which they first appear in the list.
[[nodiscard]] std::vector<StorePlatform> dashboardRefreshPlatforms(const std::vector<AppConnection>& connections);

// The first account with the id; none when no account has it.
[[nodiscard]] std::optional<AppConnection> findDashboardConnection(const std::vector<AppConnection>& connections,
                                                                   std::string_view connectionId);

// The first product whose entity key is `entityKey`; none when no product has it.
[[nodiscard]] std::optional<PricingEntity> findDashboardEntity(const std::vector<PricingEntity>& entities,
                                                               std::string_view entityKey);

enum class DashboardMetric { apps, products, drafts, upcoming };

struct DashboardMetricTile {
    DashboardMetric metric = DashboardMetric::apps;
    int value = 0;

    bool operator==(const DashboardMetricTile&) const = default;
};

// The metric tiles in display order; the upcoming tile only when the snapshot counts scheduled
// changes at all.
[[nodiscard]] std::vector<DashboardMetricTile> dashboardMetricTiles(const DashboardSnapshot& snapshot);

// The item the upcoming tile opens: the one upcoming-change item when there is exactly one;
// otherwise none, and the tile shows the apps instead.
[[nodiscard]] std::optional<DashboardActionItem> upcomingTileItem(const DashboardSnapshot& snapshot);

// The attention panel shows the first items in the snapshot's order; the rest are not reachable
// from the dashboard.
inline constexpr std::size_t kDashboardAttentionRows = 5;
[[nodiscard]] std::vector<DashboardActionItem> dashboardAttentionRows(const std::vector<DashboardActionItem>& items);

// The change-history entry a dismissal of the item hides from the dashboard: a write's open
// outcome's; none for any other item, which goes only once its cause does.
[[nodiscard]] std::optional<std::string> dashboardDismissibleAudit(const DashboardActionItem& item);

// An item's title in the current language; a failed write's names the product it wrote before
// what became of it, as the recent changes do.
[[nodiscard]] std::string dashboardItemTitle(const DashboardActionItem& item, const MessageTranslator& translate);

// An item's description in the current language: its texts one after the other where it has
// them, else its description key with the item's arguments.
[[nodiscard]] std::string dashboardItemDescription(const DashboardActionItem& item, const MessageTranslator& translate);

// The line of the snapshot's recent change at `index`: the product it wrote and its summary
// (auditEntrySummary); the summary alone where no product is named.
[[nodiscard]] std::string dashboardRecentChangeTitle(const DashboardSnapshot& snapshot, std::size_t index,
                                                     const MessageTranslator& translate);

// The connection health panel: healthy while no connection is stale.
struct DashboardHealth {
    bool healthy = true;
    int healthyConnections = 0;
    int totalConnections = 0;

    bool operator==(const DashboardHealth&) const = default;
};
[[nodiscard]] DashboardHealth dashboardHealth(const DashboardSnapshot& snapshot);

}  // namespace ferrolin
