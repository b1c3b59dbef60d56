#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "models/competitor_price_result.h"

namespace ferrolin {

// The store a watched competitor app is read from.
enum class CompetitorSourcePlatform { apple, google };
inline constexpr EnumTable<CompetitorSourcePlatform, 2> kCompetitorSourcePlatformNames{{
    {CompetitorSourcePlatform::apple, "apple"},
    {CompetitorSourcePlatform::google, "google"},
}};
[[nodiscard]] std::string_view name(CompetitorSourcePlatform value);
[[nodiscard]] CompetitorSourcePlatform competitorSourcePlatformFromName(std::string_view text);
[[nodiscard]] std::string describe(CompetitorSourcePlatform value);

// The outcome of a whole check of a watch item (all four values) or of one observation (only
// complete and failed are written there).
enum class CompetitorFetchStatus { complete, partial, failed, unsupported };
inline constexpr EnumTable<CompetitorFetchStatus, 4> kCompetitorFetchStatusNames{{
    {CompetitorFetchStatus::complete, "complete"},
    {CompetitorFetchStatus::partial, "partial"},
    {CompetitorFetchStatus::failed, "failed"},
    {CompetitorFetchStatus::unsupported, "unsupported"},
}};
[[nodiscard]] std::string_view name(CompetitorFetchStatus value);
[[nodiscard]] CompetitorFetchStatus competitorFetchStatusFromName(std::string_view text);
[[nodiscard]] std::string describe(CompetitorFetchStatus value);

// One watched competitor app. A copy with changes is a copy and an assignment; assigning
// std::nullopt makes an optional field absent (a fully successful check clears lastErrorCode).
struct CompetitorWatchItem {
    // "watch::appStore::<externalAppId>" for items made from an App Store lookup
    // (competitorWatchItemId), so one app is watched at most once.
    std::string id{};
    CompetitorSourcePlatform platform = CompetitorSourcePlatform::apple;
    // The store's own app id (the numeric App Store id, as text).
    std::string externalAppId{};
    std::optional<std::string> displayName{};
    bool enabled = true;
    // ISO 3166-1 alpha-2 markets; stored trimmed, upper-cased, distinct and sorted.
    std::vector<std::string> countryCodes{};
    bool includeAppPrice = true;
    bool includeIapPrices = true;
    DateTime createdAt{};                     // UTC
    std::optional<DateTime> lastCheckedAt{};  // UTC: the fetch time of the last check
    std::optional<DateTime> lastViewedAt{};   // UTC: the user last opened the detail view
    std::optional<CompetitorFetchStatus> lastStatus{};
    // Absent after a fully successful check, else "competitor_" and the check's overall status
    // ("partial", "failed" or "unsupported").
    std::optional<std::string> lastErrorCode{};

    bool operator==(const CompetitorWatchItem&) const = default;
};

// "CompetitorWatchItem(id: …, platform: …, …)" naming every field in order.
[[nodiscard]] std::string describe(const CompetitorWatchItem& value);

// The id of an item made from a lookup result: "watch::" + the lookup platform's name + "::" +
// the store app id ("watch::appStore::284882215").
[[nodiscard]] std::string competitorWatchItemId(CompetitorStorePlatform platform, std::string_view externalAppId);

}  // namespace ferrolin
