/*
 * Ties the two preference enums to their name tables and renders the settings as text. Each enum's
 * name, parse and describe functions all read the same EnumTable, so a new enum value needs only a
 * new table row to be named, parsed and described.
 */
#include "models/app_preferences.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string_view name(ThemeMode value)
{
    return enumName(kThemeModeNames, value);
}

ThemeMode themeModeFromName(std::string_view text)
{
    return enumFromName(kThemeModeNames, text, "ThemeMode");
}

std::string describe(ThemeMode value)
{
    // The type name becomes the prefix of the described form, as in "ThemeMode.dark".
    return enumText(kThemeModeNames, value, "ThemeMode");
}

std::string_view name(TableDensity value)
{
    return enumName(kTableDensityNames, value);
}

TableDensity tableDensityFromName(std::string_view text)
{
    return enumFromName(kTableDensityNames, text, "TableDensity");
}

std::string describe(TableDensity value)
{
    return enumText(kTableDensityNames, value, "TableDensity");
}

std::string describe(const AppPreferences& value)
{
    // Each setting appears under its member name in the order listed here, so a new setting needs
    // a field line here as well as a member.
    return TextForm("AppPreferences")
        .field("themeMode", value.themeMode)
        .field("localeCode", value.localeCode)
        .field("defaultBaseCountry", value.defaultBaseCountry)
        .field("defaultStrategyKey", value.defaultStrategyKey)
        .field("defaultSmoothingExponent", value.defaultSmoothingExponent)
        .field("defaultUseNearestRank", value.defaultUseNearestRank)
        .field("showPriceChangePercent", value.showPriceChangePercent)
        .field("confirmBeforeSync", value.confirmBeforeSync)
        .field("defaultPlatform", value.defaultPlatform)
        .field("tableDensity", value.tableDensity)
        .field("showCountryFlags", value.showCountryFlags)
        .str();
}

}  // namespace ferrolin
