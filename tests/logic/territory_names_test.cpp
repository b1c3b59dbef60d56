#include "logic/territory_names.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// The territory list's own English names, which ICU's outrank in every language.
const std::map<std::string, std::string> kListNames{
    {"ATG", "Antigua and Barbuda"}, {"ITA", "Italy"}, {"KOR", "Republic of Korea"}, {"ZZZ", "Nowhere"}};

// Every language names a territory from the same source, English included: the editor and every
// other screen say "Antigua & Barbuda" alike. A code ICU does not name takes the list's name.
TEST(TerritoryNames, EveryLanguageTakesItsNameFromIcuAndTheListOnlyWhereIcuHasNone)
{
    struct Case {
        const char* code;
        const char* locale;
        std::optional<std::string> name;
    };
    for (const Case& c : {
             Case{"ITA", "en-US", "Italy"},
             Case{"ita", "en-GB", "Italy"},
             Case{"ATG", "en-US", "Antigua & Barbuda"},
             Case{"KOR", "en-AU", "South Korea"},
             Case{"ITA", "de-DE", "Italien"},
             Case{"ITA", "ar-SA", "\u0625\u064A\u0637\u0627\u0644\u064A\u0627"},
             Case{"ITA", "ja-JP", "\u30A4\u30BF\u30EA\u30A2"},
             Case{"XKS", "de-DE", "Kosovo"},
             Case{"ZZZ", "en-US", "Nowhere"},
             Case{"ZZZ", "de-DE", "Nowhere"},
             Case{"QQQ", "en-US", std::nullopt},
         }) {
        SCOPED_TRACE(std::string(c.code) + " " + c.locale);
        EXPECT_EQ(territoryDisplayName(c.code, kListNames, c.locale), c.name);
    }
}

// Recorded lines carry alpha-3 (App Store) or alpha-2 (Google Play) codes and the store's
// English name: the language names both kinds; the stored name stands in only where nothing
// else names the territory, the code where nothing names it at all.
TEST(TerritoryNames, ACodeOfEitherKindIsNamedAndShowsItsAlphaTwoCode)
{
    struct Case {
        const char* code;
        std::optional<std::string> stored;
        const char* locale;
        const char* name;
        const char* alpha2;
    };
    for (const Case& c : {
             Case{"ITA", std::nullopt, "en-US", "Italy", "IT"},
             Case{" it ", std::nullopt, "de-DE", "Italien", "IT"},
             Case{"USA", "United States", "de-DE", "Vereinigte Staaten", "US"},
             Case{"ZZZ", std::nullopt, "en-US", "Nowhere", "ZZZ"},
             Case{"QQQ", "Somewhere", "ja-JP", "Somewhere", "QQQ"},
             Case{"qqq", "  ", "en-US", "QQQ", "QQQ"},
         }) {
        SCOPED_TRACE(std::string(c.code) + " " + c.locale);
        EXPECT_EQ(territoryNameOfCode(c.code, kListNames, c.locale, c.stored), c.name);
        EXPECT_EQ(territoryAlpha2(c.code), c.alpha2);
    }
}

// Names sort as the language sorts them, not by code and not byte by byte.
TEST(TerritoryNames, NamesSortInTheLanguagesAlphabeticalOrder)
{
    struct Case {
        const char* locale;
        std::vector<std::string> sorted;
    };
    const std::vector<std::string> codes{"AUT", "DEU", "USA", "ZAF", "ALA"};
    for (const Case& c : {
             Case{"en-US", {"\u00C5land Islands", "Austria", "Germany", "South Africa", "United States"}},
             // German sorts "Å" with "A" and "Ö" with "O"; Swedish puts both after "Z".
             Case{"de-DE",
                  {"\u00C5landinseln", "Deutschland", "\u00D6sterreich", "S\u00FCdafrika", "Vereinigte Staaten"}},
             Case{"sv-SE", {"Sydafrika", "Tyskland", "USA", "\u00C5land", "\u00D6sterrike"}},
         }) {
        SCOPED_TRACE(c.locale);
        std::vector<std::string> names;
        for (const std::string& code : codes) {
            names.push_back(territoryNameOfCode(code, {}, c.locale));
        }
        EXPECT_EQ(inNameOrder(names, c.locale), c.sorted);
    }
}

}  // namespace
}  // namespace ferrolin
