/*
 * Checks the default AppPreferences through its text form, and checks that the ThemeMode and
 * TableDensity name tables round-trip through their parsers, with unknown names rejected.
 */
#include "models/app_preferences.h"

#include <gtest/gtest.h>

#include "../support/core_test_support.h"

namespace ferrolin {
namespace {

TEST(AppPreferences, DefaultsAreTheUnstoredSettings)
{
    EXPECT_EQ(describe(AppPreferences{}),
              "AppPreferences(themeMode: ThemeMode.system, localeCode: en-US, defaultBaseCountry: US, "
              "defaultStrategyKey: ppp, defaultSmoothingExponent: 1.0, defaultUseNearestRank: false, "
              "showPriceChangePercent: true, confirmBeforeSync: true, defaultPlatform: apple, "
              "tableDensity: TableDensity.standard, showCountryFlags: true)");
}

TEST(AppPreferences, EnumNamesRoundTrip)
{
    test::expectNamesRoundTrip(kTableDensityNames, tableDensityFromName);
    // describe puts the type in front of each TableDensity name, so standard prints as
    // TableDensity.standard.
    for (const auto& [value, text] : kTableDensityNames) {
        EXPECT_EQ(describe(value), "TableDensity." + std::string(text));
    }
    test::expectNamesRoundTrip(kThemeModeNames, themeModeFromName);
    // An unknown name throws. thrownText captures the exception type and message, and the message
    // quotes the bad name.
    EXPECT_EQ(test::thrownText([] { (void)tableDensityFromName("dense"); }),
              "FormatException: Unknown TableDensity name \"dense\"");
}

}  // namespace
}  // namespace ferrolin
