#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/enum_table.h"

namespace ferrolin {

// The UI's theme mode.
enum class ThemeMode { system, light, dark };
inline constexpr EnumTable<ThemeMode, 3> kThemeModeNames{{
    {ThemeMode::system, "system"},
    {ThemeMode::light, "light"},
    {ThemeMode::dark, "dark"},
}};
[[nodiscard]] std::string_view name(ThemeMode value);
[[nodiscard]] ThemeMode themeModeFromName(std::string_view text);
[[nodiscard]] std::string describe(ThemeMode value);

// How tightly tables are laid out.
enum class TableDensity { compact, standard, comfortable };
inline constexpr EnumTable<TableDensity, 3> kTableDensityNames{{
    {TableDensity::compact, "compact"},
    {TableDensity::standard, "standard"},
    {TableDensity::comfortable, "comfortable"},
}};
[[nodiscard]] std::string_view name(TableDensity value);
[[nodiscard]] TableDensity tableDensityFromName(std::string_view text);
// "TableDensity.<name>".
[[nodiscard]] std::string describe(TableDensity value);

// The user's settings. A default-constructed value holds the default of every setting, which
// is what the preferences service uses for a setting that is not stored.
struct AppPreferences {
    ThemeMode themeMode = ThemeMode::system;
    std::optional<std::string> localeCode = "en-US";  // a language tag
    std::string defaultBaseCountry = "US";            // alpha-2
    std::string defaultStrategyKey = "ppp";
    double defaultSmoothingExponent = 1.0;
    bool defaultUseNearestRank = false;
    bool showPriceChangePercent = true;
    bool confirmBeforeSync = true;
    std::string defaultPlatform = "apple";  // a StorePlatform name
    TableDensity tableDensity = TableDensity::standard;
    bool showCountryFlags = true;

    bool operator==(const AppPreferences&) const = default;
};

// "AppPreferences(themeMode: ThemeMode.system, localeCode: en-US, …)".
[[nodiscard]] std::string describe(const AppPreferences& value);

}  // namespace ferrolin
