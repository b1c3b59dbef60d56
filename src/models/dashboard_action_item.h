#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "models/user_text.h"

namespace ferrolin {

// The kinds of attention item. The declaration order is the display priority of the attention
// list: a sync failure first, a competitor health warning last.
enum class DashboardActionType {
    syncFailure,
    neverSynced,
    staleSync,
    partialSync,
    draft,
    failedAudit,
    upcomingChange,
    backgroundOperation,
    competitorChange,
    competitorStale,
    competitorSourceHealth,
};
inline constexpr EnumTable<DashboardActionType, 11> kDashboardActionTypeNames{{
    {DashboardActionType::syncFailure, "syncFailure"},
    {DashboardActionType::neverSynced, "neverSynced"},
    {DashboardActionType::staleSync, "staleSync"},
    {DashboardActionType::partialSync, "partialSync"},
    {DashboardActionType::draft, "draft"},
    {DashboardActionType::failedAudit, "failedAudit"},
    {DashboardActionType::upcomingChange, "upcomingChange"},
    {DashboardActionType::backgroundOperation, "backgroundOperation"},
    {DashboardActionType::competitorChange, "competitorChange"},
    {DashboardActionType::competitorStale, "competitorStale"},
    {DashboardActionType::competitorSourceHealth, "competitorSourceHealth"},
}};
[[nodiscard]] std::string_view name(DashboardActionType value);
[[nodiscard]] DashboardActionType dashboardActionTypeFromName(std::string_view text);
[[nodiscard]] std::string describe(DashboardActionType value);

enum class DashboardActionSeverity { info, warning, critical };
inline constexpr EnumTable<DashboardActionSeverity, 3> kDashboardActionSeverityNames{{
    {DashboardActionSeverity::info, "info"},
    {DashboardActionSeverity::warning, "warning"},
    {DashboardActionSeverity::critical, "critical"},
}};
[[nodiscard]] std::string_view name(DashboardActionSeverity value);
[[nodiscard]] DashboardActionSeverity dashboardActionSeverityFromName(std::string_view text);
[[nodiscard]] std::string describe(DashboardActionSeverity value);

// One attention item of the dashboard with the action its screen runs for it.
struct DashboardActionItem {
    std::string id{};  // stable for the same subject across rebuilds ("sync-failure::<id>")
    DashboardActionType type = DashboardActionType::syncFailure;
    DashboardActionSeverity severity = DashboardActionSeverity::info;
    std::string titleKey{};        // translation key
    std::string descriptionKey{};  // translation key
    // Where not empty, the description in place of `descriptionKey`: these texts one after the
    // other, each with its own arguments (the words of a write's outcome).
    std::vector<UserText> descriptionTexts{};
    // Named arguments of both texts, decimal integers as text; equal whatever the order in
    // which the entries were added.
    std::map<std::string, std::string> localizationArgs{};
    std::optional<std::string> connectionId{};
    // Platform name, "::", connection id or "none", "::", entity id.
    std::optional<std::string> entityKey{};
    std::optional<std::string> auditId{};
    std::optional<std::string> draftId{};
    std::optional<std::string> watchId{};
    DateTime createdAt{};  // when the reported event happened
    // "sync", "continueDraft", "openProduct", "deleteDraft", "openAudit", "showOperations",
    // "inspect" or "openCompetitors".
    std::string primaryAction{};

    bool operator==(const DashboardActionItem&) const = default;
};

[[nodiscard]] std::string describe(const DashboardActionItem& value);

// The attention list in display order: by the declaration order of the type, then newest
// createdAt first; items equal in both keep their order.
[[nodiscard]] std::vector<DashboardActionItem> sortedForDisplay(std::vector<DashboardActionItem> items);

}  // namespace ferrolin
