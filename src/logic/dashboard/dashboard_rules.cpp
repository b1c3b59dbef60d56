#include "logic/dashboard/dashboard_rules.h"

#include <algorithm>
#include <array>
#include <utility>

#include "foundation/text.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/write_outcome.h"
#include "models/pricing_entity_key.h"

namespace ferrolin {

namespace {

constexpr std::array<std::pair<std::string_view, DashboardAction>, 8> kActionCodes{{
    {"sync", DashboardAction::sync},
    {"continueDraft", DashboardAction::continueDraft},
    {"openProduct", DashboardAction::openProduct},
    {"deleteDraft", DashboardAction::deleteDraft},
    {"openAudit", DashboardAction::openAudit},
    {"showOperations", DashboardAction::showOperations},
    {"inspect", DashboardAction::inspect},
    {"openCompetitors", DashboardAction::openCompetitors},
}};

}  // namespace

std::optional<DashboardAction> dashboardActionFromCode(std::string_view code)
{
    for (const auto& [name, action] : kActionCodes) {
        if (name == code) {
            return action;
        }
    }
    return std::nullopt;
}

std::optional<std::string> dashboardDismissibleAudit(const DashboardActionItem& item)
{
    return item.type == DashboardActionType::failedAudit ? item.auditId : std::nullopt;
}

std::vector<StorePlatform> dashboardRefreshPlatforms(const std::vector<AppConnection>& connections)
{
    std::vector<StorePlatform> platforms;
    for (const AppConnection& connection : connections) {
        if (connection.connected
            && std::find(platforms.begin(), platforms.end(), connection.platform) == platforms.end()) {
            platforms.push_back(connection.platform);
        }
    }
    return platforms;
}

std::optional<AppConnection> findDashboardConnection(const std::vector<AppConnection>& connections,
                                                     std::string_view connectionId)
{
    const auto found = std::find_if(connections.begin(), connections.end(),
                                    [connectionId](const AppConnection& c) { return c.id == connectionId; });
    return found == connections.end() ? std::nullopt : std::optional<AppConnection>(*found);
}

std::optional<PricingEntity> findDashboardEntity(const std::vector<PricingEntity>& entities, std::string_view entityKey)
{
    const auto found = std::find_if(entities.begin(), entities.end(),
                                    [entityKey](const PricingEntity& e) { return pricingEntityKey(e) == entityKey; });
    return found == entities.end() ? std::nullopt : std::optional<PricingEntity>(*found);
}

std::vector<DashboardMetricTile> dashboardMetricTiles(const DashboardSnapshot& snapshot)
{
    std::vector<DashboardMetricTile> tiles{
        {.metric = DashboardMetric::apps, .value = snapshot.totalApps},
        {.metric = DashboardMetric::products, .value = snapshot.totalProducts},
        {.metric = DashboardMetric::drafts, .value = snapshot.activeDrafts},
    };
    if (snapshot.upcomingChangeCount) {
        tiles.push_back({.metric = DashboardMetric::upcoming, .value = *snapshot.upcomingChangeCount});
    }
    return tiles;
}

std::optional<DashboardActionItem> upcomingTileItem(const DashboardSnapshot& snapshot)
{
    std::optional<DashboardActionItem> only;
    for (const DashboardActionItem& item : snapshot.actionItems) {
        if (item.type != DashboardActionType::upcomingChange) {
            continue;
        }
        if (only) {
            return std::nullopt;
        }
        only = item;
    }
    return only;
}

std::vector<DashboardActionItem> dashboardAttentionRows(const std::vector<DashboardActionItem>& items)
{
    const std::size_t shown = std::min(items.size(), kDashboardAttentionRows);
    return {items.begin(), items.begin() + static_cast<std::ptrdiff_t>(shown)};
}

DashboardHealth dashboardHealth(const DashboardSnapshot& snapshot)
{
    return {.healthy = snapshot.staleConnections == 0,
            .healthyConnections = snapshot.healthyConnections,
            .totalConnections = snapshot.totalConnections};
}

namespace {

// A line about a product's write, its name before what became of it; the line alone where no
// product is named.
std::string namedByProduct(const std::string& product, std::string summary, const MessageTranslator& translate)
{
    const std::string name = trim(product);
    if (name.empty()) {
        return summary;
    }
    return translate("feature_ux.dashboard.recent_change", {{"product", name}, {"summary", std::move(summary)}});
}

}  // namespace

std::string dashboardRecentChangeTitle(const DashboardSnapshot& snapshot, std::size_t index,
                                       const MessageTranslator& translate)
{
    std::string summary = auditEntrySummary(snapshot.recentAuditEntries.at(index), translate);
    return namedByProduct(index < snapshot.recentAuditProducts.size() ? snapshot.recentAuditProducts[index]
                                                                      : std::string(),
                          std::move(summary), translate);
}

std::string dashboardItemTitle(const DashboardActionItem& item, const MessageTranslator& translate)
{
    std::string title = translate(item.titleKey, item.localizationArgs);
    const auto product = item.localizationArgs.find("product");
    // An orphaned draft's title names its product itself.
    const bool namesNoProduct = item.type == DashboardActionType::failedAudit
        || (item.type == DashboardActionType::draft && item.titleKey == "feature_ux.dashboard.draft.title");
    if (!namesNoProduct || product == item.localizationArgs.end()) {
        return title;
    }
    return namedByProduct(product->second, std::move(title), translate);
}

std::string dashboardItemDescription(const DashboardActionItem& item, const MessageTranslator& translate)
{
    if (!item.descriptionTexts.empty()) {
        return joinedWords(item.descriptionTexts, translate);
    }
    return translate(item.descriptionKey, item.localizationArgs);
}

}  // namespace ferrolin
