/*
 * Maps stored settings to what the settings page shows. Each stored choice falls back to a default
 * when the page does not offer it, and the default-platform row narrows to a single store when
 * onlyConnectedStore names one.
 */
#include "logic/settings/settings_rules.h"

#include <algorithm>

#include "foundation/locale_format.h"
#include "logic/connected_stores.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"

namespace ferrolin {

namespace {

// Any stored value not in the choices, an empty one included, becomes the first choice, so the
// shown value is always one of them.
template <std::size_t N>
std::string oneOf(const std::array<std::string_view, N>& choices, std::string_view stored)
{
    const bool offered = std::find(choices.begin(), choices.end(), stored) != choices.end();
    return std::string(offered ? stored : choices.front());
}

}  // namespace

std::string shownBaseCountry(std::string_view stored)
{
    return oneOf(kSettingsBaseCountries, stored);
}

std::string shownStrategy(std::string_view stored)
{
    return oneOf(kSettingsStrategies, stored);
}

double shownSmoothingExponent(double stored)
{
    // Exact equality: these choices are written and read back as the same doubles.
    const bool offered = std::find(kSettingsSmoothingExponents.begin(), kSettingsSmoothingExponents.end(), stored)
        != kSettingsSmoothingExponents.end();
    // A stored exponent missing from the table shows as 1.0, and so does NaN, since NaN compares
    // equal to nothing.
    return offered ? stored : 1.0;
}

std::string smoothingExponentLabel(double exponent, std::string_view locale)
{
    return formatNumber(exponent, 2, locale);
}

std::string strategyLabelKey(std::string_view key)
{
    // A key with no standard label, a "custom:<id>" key included, takes the "ppp_global" label.
    return std::string(standardStrategyLabelKey(key).value_or("ppp_global"));
}

UserText connectionsSubtitle(std::size_t count)
{
    // With no connection yet, the subtitle invites the user to manage connections instead of
    // showing a count of 0.
    if (count == 0) {
        return {.key = "manage_store_connections", .args = {}};
    }
    return {.key = "connections.connected_count", .args = {{"count", std::to_string(count)}}};
}

DefaultPlatformChoice defaultPlatformChoice(const std::vector<AppConnection>& connections, std::string_view stored)
{
    // When one store is named, it is the only offer and is shown whatever was stored; otherwise
    // both stores are offered and openingStore picks the one shown.
    if (const std::optional<StorePlatform> only = onlyConnectedStore(connections)) {
        const bool google = *only == StorePlatform::google;
        return DefaultPlatformChoice{
            .offered = {*only},
            .shown = *only,
            .subtitle = {.key = google ? "feature_ux.preferences.default_platform_subtitle_google_play_only"
                                       : "feature_ux.preferences.default_platform_subtitle_app_store_only",
                         .args = {}}};
    }
    return DefaultPlatformChoice{.offered = {StorePlatform::apple, StorePlatform::google},
                                 .shown = openingStore(connections, stored),
                                 .subtitle = {.key = "feature_ux.preferences.default_platform_subtitle", .args = {}}};
}

}  // namespace ferrolin
