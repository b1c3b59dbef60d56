#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"

namespace ferrolin {

// Where the in-app update service stands. unavailable: no in-app updates for this build or no
// feed; ready: configured and idle; then checking, and the outcome of the last check or event.
enum class AppUpdatePhase { unavailable, ready, checking, upToDate, updateAvailable, downloaded, restarting, error };
inline constexpr EnumTable<AppUpdatePhase, 8> kAppUpdatePhaseNames{{
    {AppUpdatePhase::unavailable, "unavailable"},
    {AppUpdatePhase::ready, "ready"},
    {AppUpdatePhase::checking, "checking"},
    {AppUpdatePhase::upToDate, "upToDate"},
    {AppUpdatePhase::updateAvailable, "updateAvailable"},
    {AppUpdatePhase::downloaded, "downloaded"},
    {AppUpdatePhase::restarting, "restarting"},
    {AppUpdatePhase::error, "error"},
}};
[[nodiscard]] constexpr std::string_view name(AppUpdatePhase value)
{
    return enumName(kAppUpdatePhaseNames, value);
}

// What the settings screen shows of the update service; replaced as a whole on every change.
struct AppUpdateSnapshot {
    AppUpdatePhase phase = AppUpdatePhase::unavailable;
    // The build updates itself in-app (a direct download on a platform with an updater).
    bool isSupported = false;
    // Supported, with an https feed and the means to verify what it downloads.
    bool isConfigured = false;
    std::optional<std::string> currentVersion{};
    std::optional<std::string> currentBuildNumber{};
    // The version the updater announced last.
    std::optional<std::string> availableVersion{};
    std::optional<std::string> feedUrl{};
    std::optional<DateTime> lastCheckedAt{};  // local time
    std::optional<std::string> errorMessage{};

    bool operator==(const AppUpdateSnapshot&) const = default;

    // "2.3.0 (41)", or "2.3.0" without a build number; none without a version. Both trimmed.
    [[nodiscard]] std::optional<std::string> currentVersionLabel() const;
};

}  // namespace ferrolin
