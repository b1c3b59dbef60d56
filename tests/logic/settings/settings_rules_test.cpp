/*
 * Checks the settings screen's rules and the language picker: which stored values the screen
 * shows, how smoothing exponents, strategies and store connections are labelled, how the default
 * platform follows the connected stores, and how languages are searched, canonicalised, named and
 * flagged. Each test passes plain inputs to free functions and compares the result, mostly through
 * case tables where SCOPED_TRACE names the failing row. The language tests index languageOptions()
 * with the positions that filterLanguageOptions and matchingLanguageOption return, so they depend
 * on that list holding 38 options in a fixed order.
 */
#include "logic/settings/settings_rules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/settings/language_options.h"

namespace ferrolin {
namespace {

// A stored value that is not one of the screen's choices shows a default. "CA" and lower-case "de"
// both show "US" while "JP" stays. A custom: strategy shows "ppp". An exponent of 0.8 shows 1.0,
// while 0.5 and 1.25 are kept as they are.
TEST(SettingsScreen, StoredValuesOutsideTheChoicesShowTheDefault)
{
    EXPECT_EQ(shownBaseCountry("CA"), "US");
    EXPECT_EQ(shownBaseCountry("JP"), "JP");
    EXPECT_EQ(shownBaseCountry("de"), "US");
    EXPECT_EQ(shownStrategy("custom:x"), "ppp");
    EXPECT_EQ(shownStrategy("netflix"), "netflix");
    EXPECT_DOUBLE_EQ(shownSmoothingExponent(0.8), 1.0);
    EXPECT_DOUBLE_EQ(shownSmoothingExponent(1.25), 1.25);
    EXPECT_DOUBLE_EQ(shownSmoothingExponent(0.5), 0.5);
}

TEST(SettingsScreen, LabelsOfSmoothingAndStrategiesAndConnections)
{
    struct ExponentCase {
        double exponent;
        std::string locale;
        std::string label;
    };
    // Labels always carry two decimals and use the locale's decimal mark, so 1.0 reads "1.00" in
    // en-US but "1,00" in de-DE.
    const std::vector<ExponentCase> exponents{
        {0.5, "en-US", "0.50"},  {0.75, "en-US", "0.75"}, {1.0, "en-US", "1.00"},
        {1.25, "en-US", "1.25"}, {1.0, "de-DE", "1,00"},  {0.75, "fr-FR", "0,75"},
    };
    for (const ExponentCase& c : exponents) {
        EXPECT_EQ(smoothingExponentLabel(c.exponent, c.locale), c.label) << c.locale;
    }
    // Known strategy ids map to their own label keys, while a custom: id uses ppp_global whatever
    // follows the colon.
    EXPECT_EQ(strategyLabelKey("bigmac"), "bigmac_index");
    EXPECT_EQ(strategyLabelKey("nearest"), "nearest_tier");
    EXPECT_EQ(strategyLabelKey("custom:7"), "ppp_global");
    // With no connections the subtitle is the manage key with no arguments. With 3 connections it
    // switches to another key and passes the count as text, args {count: "3"}.
    EXPECT_EQ(connectionsSubtitle(0), (UserText{.key = "manage_store_connections", .args = {}}));
    EXPECT_EQ(connectionsSubtitle(3), (UserText{.key = "connections.connected_count", .args = {{"count", "3"}}}));
}

// The default platform follows the stores connected: a user of Google Play alone is shown Google
// Play and offered no App Store; with both (or neither) the stored choice stands.
TEST(SettingsScreen, TheDefaultPlatformFollowsTheConnectedStores)
{
    // Builds a connection whose id is the platform's name. connected defaults to true, so a case
    // passes false to add a disconnected account.
    const auto account = [](StorePlatform platform, bool connected = true) {
        AppConnection connection;
        connection.id = std::string(name(platform));
        connection.platform = platform;
        connection.connected = connected;
        return connection;
    };
    // The three subtitles a choice can carry: a general one, and one for each store when it is
    // used alone.
    const UserText general{.key = "feature_ux.preferences.default_platform_subtitle", .args = {}};
    const UserText googleOnly{.key = "feature_ux.preferences.default_platform_subtitle_google_play_only", .args = {}};
    const UserText appleOnly{.key = "feature_ux.preferences.default_platform_subtitle_app_store_only", .args = {}};
    const std::vector<StorePlatform> both{StorePlatform::apple, StorePlatform::google};
    struct Case {
        std::string label;
        std::vector<AppConnection> connections;
        std::string stored;
        DefaultPlatformChoice choice;
    };
    // Each expected choice reads {platforms offered, platform shown, subtitle}. Only connected
    // accounts count. One store alone overrides the stored name, while both stores or none keep
    // the stored name whatever order the connections come in. An empty stored name falls back to
    // apple. Example: a disconnected apple account plus a connected google one offers only google,
    // with the google-only subtitle, even though apple is stored.
    const std::vector<Case> cases{
        {"Google Play alone, App Store stored",
         {account(StorePlatform::google)},
         "apple",
         {{StorePlatform::google}, StorePlatform::google, googleOnly}},
        {"the App Store alone, Google Play stored",
         {account(StorePlatform::apple)},
         "google",
         {{StorePlatform::apple}, StorePlatform::apple, appleOnly}},
        {"both: the stored choice",
         {account(StorePlatform::apple), account(StorePlatform::google)},
         "google",
         {both, StorePlatform::google, general}},
        {"both, App Store stored",
         {account(StorePlatform::google), account(StorePlatform::apple)},
         "apple",
         {both, StorePlatform::apple, general}},
        {"none yet: the stored choice", {}, "google", {both, StorePlatform::google, general}},
        {"a disconnected App Store account does not count",
         {account(StorePlatform::apple, false), account(StorePlatform::google)},
         "apple",
         {{StorePlatform::google}, StorePlatform::google, googleOnly}},
        {"a stored name that is neither", {}, "", {both, StorePlatform::apple, general}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(defaultPlatformChoice(c.connections, c.stored), c.choice);
    }
}

// The query is trimmed and compared without case, non-ASCII letters included ("ČEŠTINA" finds
// "Čeština"), against both the native name and the tag. The result is a list of positions in
// languageOptions(), kept in list order.
TEST(LanguageSelection, SearchMatchesNameOrTagTrimmedAndIgnoringCase)
{
    struct Case {
        const char* query;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases{
        {"pt", {"Português (Brasil)", "Português (Portugal)"}},
        {" DEUTSCH ", {"Deutsch"}},
        {"ČEŠTINA", {"Čeština"}},
        {"zh-tw", {"繁體中文"}},
        {"klingon", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        std::vector<std::string> names;
        for (const std::size_t index : filterLanguageOptions(c.query)) {
            names.push_back(languageOptions()[index].nativeName);
        }
        EXPECT_EQ(names, c.names);
    }
    // "-" returns all 38 options. A query of blanks trims to empty, which also returns all 38.
    EXPECT_EQ(filterLanguageOptions("-").size(), 38u);
    EXPECT_EQ(filterLanguageOptions("   ").size(), 38u);
}

// The list shows each language by its own name: a user finds it by its name in English and in
// the language the interface is in, too.
TEST(LanguageSelection, SearchMatchesTheNameInEnglishAndInTheInterfaceLanguage)
{
    struct Case {
        const char* query;
        const char* interfaceLocale;
        std::vector<std::string> names;
    };
    // The second argument is the interface locale. A query also matches the language's name in
    // English and in that locale, so "japanisch" finds Japanese under de-DE and "ドイツ" finds German
    // under ja-JP. English names match under any locale, an empty one included. Part of a name is
    // enough, as "ARAB" and "chinese" show.
    const std::vector<Case> cases{
        {"Japanese", "en-US", {"日本語"}},
        {"japanisch", "de-DE", {"日本語"}},
        {"Japanese", "", {"日本語"}},
        {"Japanese", "de-DE", {"日本語"}},
        {"  japanese ", "ja-JP", {"日本語"}},
        {"German", "ar-SA", {"Deutsch"}},
        {"Klingon", "de-DE", {}},
        {"Portuguese (Brazil)", "en-US", {"Português (Brasil)"}},
        {"chinese", "en-GB", {"简体中文", "繁體中文"}},
        {"ARAB", "en-US", {"العربية"}},
        {"Deutsch", "ja-JP", {"Deutsch"}},
        {"ドイツ", "ja-JP", {"Deutsch"}},
        {"klingon", "en-US", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " in " + c.interfaceLocale);
        std::vector<std::string> names;
        for (const std::size_t index : filterLanguageOptions(c.query, c.interfaceLocale)) {
            names.push_back(languageOptions()[index].nativeName);
        }
        EXPECT_EQ(names, c.names);
    }
    // What the tag and native-name search found before stays found.
    EXPECT_EQ(filterLanguageOptions("pt", "en-US"), filterLanguageOptions("pt"));
    // With a locale given, "-" still returns all 38 options, so the extra names never drop a row.
    EXPECT_EQ(filterLanguageOptions("-", "en-US").size(), 38u);
}

TEST(LanguageSelection, LocalesMatchAfterCanonicalisation)
{
    struct Case {
        const char* locale;
        std::optional<std::string> tag;
    };
    // Locales are canonicalised before matching. iw, in and mo become he, id and ro; DD and FX
    // become DE and FR; an underscore reads as a hyphen; zh-Hant-TW matches the zh-TW option. A
    // bare "en" and the unlisted en-IE match no option and give nullopt.
    const std::vector<Case> cases{
        {"iw-IL", "he-IL"}, {"in-ID", "id-ID"},      {"mo-RO", "ro-RO"},   {"de-DD", "de-DE"},      {"fr-FX", "fr-FR"},
        {"pt_BR", "pt-BR"}, {"zh-Hant-TW", "zh-TW"}, {"en", std::nullopt}, {"en-IE", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const std::optional<std::size_t> index = matchingLanguageOption(c.locale);
        EXPECT_EQ(index ? std::optional(languageOptions()[*index].tag()) : std::nullopt, c.tag);
    }
    // canonicalLocale splits the result into a language code and a country code. The retired
    // country codes ZR, BU, TP and YD map to CD, MM, TL and YE.
    EXPECT_EQ(canonicalLocale("ji-ZR"), (CanonicalLocale{.languageCode = "yi", .countryCode = "CD"}));
    EXPECT_EQ(canonicalLocale("x-BU").countryCode, "MM");
    EXPECT_EQ(canonicalLocale("x-TP").countryCode, "TL");
    EXPECT_EQ(canonicalLocale("x-YD").countryCode, "YE");
}

TEST(LanguageSelection, DisplayNameAndFlags)
{
    // The settings row shows the flag beside the name: the name carries none.
    EXPECT_EQ(languageDisplayName("iw-IL"), "עברית");
    // The name is found after canonicalising, so iw-IL shows the Hebrew option. A bare "en", which
    // matchingLanguageOption does not match, still shows "English (US)".
    EXPECT_EQ(languageDisplayName("de-DE"), "Deutsch");
    EXPECT_EQ(languageDisplayName("en"), "English (US)");
    const auto& options = languageOptions();
    // This pins the option count at 38, the same count the filter tests expect when every option
    // matches.
    ASSERT_EQ(options.size(), 38u);
    // Finds an option by its native name. The dereference requires that the name is in the list.
    const auto named = [&options](std::string_view name) {
        return *std::find_if(options.begin(), options.end(),
                             [name](const LanguageOption& option) { return option.nativeName == name; });
    };
    EXPECT_EQ(named("Deutsch").flag(), "\U0001F1E9\U0001F1EA");
    // Catalan is not Spain's language alone: a globe, not Spain's flag.
    EXPECT_NE(named("Català").flag(), named("Español (España)").flag());
    EXPECT_EQ(named("Català").flag(), "\U0001F310");
}

}  // namespace
}  // namespace ferrolin
