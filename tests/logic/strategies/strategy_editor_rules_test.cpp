/*
 * Tests the rules behind the custom strategy editor and its list. They cover reading and writing
 * the factor field, territory flags, sorted and localised territory lists, territory search,
 * factors taken from a PppIndex, refusals when a template CSV is read, the list's columns and
 * inset, and what a strategy card shows. Each test calls free functions or StrategyTemplateService
 * directly with literal inputs. The factor tests set the format locale and restore the earlier one
 * afterwards, because reading and writing factors can follow it.
 */
#include "logic/strategies/strategy_editor_rules.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/locale_format.h"
#include "logic/flag_emoji.h"
#include "logic/strategies/strategy_list_rules.h"
#include "logic/strategy_template_service.h"

namespace ferrolin {
namespace {

TEST(StrategyEditorRules, FactorFieldTakesAFactorOrSaysWhyNot)
{
    // A text is a factor as it reads, or refused with a sentence: never another number read from
    // part of it.
    const UserText notANumber{.key = "common.number_entry.not_a_number", .args = {{"example", "1.25"}}};
    const UserText aboveZero{.key = "common.number_entry.above_zero", .args = {}};
    const UserText aboveBound = numberAboveBoundText(strategyFactorBound());
    // Each row gives the typed text, the factor stored from it, the problem shown, and what
    // factorTextMayGrow returns.
    struct Case {
        const char* typed;
        std::optional<double> stored;
        std::optional<UserText> problem;
        bool mayGrow;
    };
    const std::string previous = formatLocale();
    setFormatLocale("en-US");
    for (const Case& c : {
             // A lone "." or "," reads as the decimal mark, so "1,25" is 1.25, while "10,000.01"
             // reads as 10,000.01. Values above 100, and zero or below, are still stored but carry
             // a problem. "1e309" is beyond a double and, like "12abc" and "1.2.3", stores
             // nothing. An empty field stores nothing and shows no problem. factorTextMayGrow is
             // true here only for "0" and "0.".
             Case{"1.23456", 1.23456, std::nullopt, false},
             Case{"1.", 1.0, std::nullopt, false},
             Case{"1,25", 1.25, std::nullopt, false},
             Case{"", std::nullopt, std::nullopt, false},
             Case{"100", 100.0, std::nullopt, false},
             Case{"0.0001", 0.0001, std::nullopt, false},
             Case{"100.01", 100.01, aboveBound, false},
             Case{"250", 250.0, aboveBound, false},
             Case{"0", 0.0, aboveZero, true},
             Case{"0.", 0.0, aboveZero, true},
             Case{"-1", -1.0, aboveZero, false},
             Case{"1e309", std::nullopt, notANumber, false},
             Case{"10,000.01", 10'000.01, aboveBound, false},
             Case{"12abc", std::nullopt, notANumber, false},
             Case{"1.2.3", std::nullopt, notANumber, false},
             Case{"a", std::nullopt, notANumber, false},
         }) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(factorOfField(c.typed), c.stored);
        EXPECT_EQ(factorEntryProblem(c.typed), c.problem);
        EXPECT_EQ(factorTextMayGrow(c.typed), c.mayGrow);
    }
    setFormatLocale(previous);
}

TEST(StrategyEditorRules, FactorFieldReadsItsOneMarkAsTheDecimalMarkInEveryLocale)
{
    const std::string previous = formatLocale();
    // The same texts read as the same factor whether the locale's mark is "." or ",", and the
    // formatted text reads back too.
    for (const char* locale : {"en-US", "de-DE", "fr-FR", "hi-IN"}) {
        setFormatLocale(locale);
        SCOPED_TRACE(locale);
        // What the editor shows of a factor types back as the same factor.
        EXPECT_EQ(factorOfField(formatFactor(1.125)), 1.125);
        EXPECT_EQ(factorOfField("1,125"), 1.125);
        EXPECT_EQ(factorOfField("1.125"), 1.125);
    }
    setFormatLocale(previous);
}

TEST(StrategyEditorRules, FactorTextWritesTheLocalesDecimalMarkAndReadsBack)
{
    struct Case {
        double factor;
        const char* locale;
        const char* shown;
    };
    // factorText uses the locale's decimal mark without grouping, so 1234.5 is "1234,5" in de-DE.
    // It keeps one decimal for whole factors ("1,0") and writes "." for ar-SA and ja-JP. Each text
    // must read back to the same factor.
    for (const Case& c :
         {Case{1.25, "en-US", "1.25"}, Case{1.25, "de-DE", "1,25"}, Case{1.0, "de-DE", "1,0"},
          Case{0.1235, "fr-FR", "0,1235"}, Case{1234.5, "de-DE", "1234,5"}, Case{1234.5, "en-US", "1234.5"},
          Case{0.8, "ar-SA", "0.8"}, Case{0.8, "ja-JP", "0.8"}, Case{2.5, "pt-BR", "2,5"}}) {
        SCOPED_TRACE(testing::Message() << c.factor << " " << c.locale);
        EXPECT_EQ(factorText(c.factor, c.locale), c.shown);
        EXPECT_EQ(factorOfField(factorText(c.factor, c.locale)), c.factor);
    }
}

TEST(StrategyEditorRules, FormatFactorRoundsToFourDecimalsInShortestForm)
{
    // The factor is rounded to four places, then written in its shortest form with at least one
    // decimal: 0.123456 gives "0.1235" and 0.00004 gives "0.0".
    for (const auto& [factor, expected] : std::vector<std::pair<double, std::string>>{
             {1.0, "1.0"}, {0.35, "0.35"}, {0.123456, "0.1235"}, {0.00004, "0.0"}, {2.5, "2.5"}}) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(formatFactor(factor), expected);
    }
}

TEST(StrategyEditorRules, FlagOfAnAlpha3CodeUsesItsAlpha2CodeElseItsFirstTwoLetters)
{
    // The alpha-3 code is matched regardless of case, so "che" gives CH. A code with no alpha-2
    // code falls back to its first two letters, and a single letter is used as it is.
    EXPECT_EQ(territoryFlag("DEU"), flagEmoji("DE"));
    EXPECT_EQ(territoryFlag("che"), flagEmoji("CH"));
    // No alpha-2 code: the first two letters, not the white flag.
    EXPECT_EQ(territoryFlag("ZZZ"), flagEmoji("ZZ"));
    EXPECT_EQ(territoryFlag("Z"), flagEmoji("Z"));
}

std::vector<AppleTerritory> ladder()
{
    // The ladder mixes a lower-case code, a name starting with an accented letter, an empty name
    // and a lower-case name, so that the sort and the upper-casing are both exercised.
    return {{.countryCode = "deu", .countryName = "Germany"},
            {.countryCode = "AUT", .countryName = "\xC3\x96sterreich"},
            {.countryCode = "ZZZ", .countryName = ""},
            {.countryCode = "CAN", .countryName = "Canada"},
            {.countryCode = "USA", .countryName = "america"}};
}

TEST(StrategyEditorRules, TerritoriesSortByTheLadderNamesInCodeUnitOrder)
{
    // An empty ladder list of names is passed, so only the ladder's own names apply.
    const std::vector<StrategyTerritory> territories = strategyTerritories(ladder(), {});
    std::vector<std::string> codes;
    for (const StrategyTerritory& territory : territories) {
        codes.push_back(territory.code);
    }
    // Empty first, capitals before small letters, accented letters last.
    EXPECT_EQ(codes, (std::vector<std::string>{"ZZZ", "CAN", "DEU", "USA", "AUT"}));
    // An empty name is replaced by the territory's code, and codes come out upper-cased, as "deu"
    // becoming "DEU" shows.
    EXPECT_EQ(territories.front().name, "ZZZ");
}

TEST(StrategyEditorRules, TerritoryListNamesWinOverTheLadderButDoNotReorder)
{
    const std::vector<StrategyTerritory> territories
        = strategyTerritories(ladder(), {{.code = "aut", .name = "Austria"}, {.code = "USA", .name = "United States"}});
    EXPECT_EQ(territories.back(), (StrategyTerritory{.code = "AUT", .name = "Austria"}));
    EXPECT_EQ(territories[3], (StrategyTerritory{.code = "USA", .name = "United States"}));
    EXPECT_EQ(territories[1], (StrategyTerritory{.code = "CAN", .name = "Canada"}));
}

// The list's names are English: another language names and orders the rows itself.
TEST(StrategyEditorRules, TerritoriesReadInTheUsersLanguageAndItsOrder)
{
    const std::vector<StrategyTerritory> english{
        {.code = "AUT", .name = "Austria"}, {.code = "DEU", .name = "Germany"}, {.code = "ZZZ", .name = "Nowhere"}};
    const auto names = [](const std::vector<StrategyTerritory>& territories) {
        std::vector<std::string> shown;
        for (const StrategyTerritory& territory : territories) {
            shown.push_back(territory.name);
        }
        return shown;
    };
    // en-US keeps the names as given and in the order given.
    EXPECT_EQ(names(localizedStrategyTerritories(english, "en-US")),
              (std::vector<std::string>{"Austria", "Germany", "Nowhere"}));
    // German sorts "Österreich" with "O", after "Deutschland"; a code the language has no name
    // for keeps the list's name.
    EXPECT_EQ(names(localizedStrategyTerritories(english, "de-DE")),
              (std::vector<std::string>{"Deutschland", "Nowhere", "\xC3\x96sterreich"}));
    // For ja-JP the test only checks that the known codes no longer carry their English names, not
    // what the Japanese names are.
    const std::vector<StrategyTerritory> japanese = localizedStrategyTerritories(english, "ja-JP");
    ASSERT_EQ(japanese.size(), 3U);
    for (const StrategyTerritory& territory : japanese) {
        if (territory.code != "ZZZ") {
            EXPECT_NE(territory.name, "Austria");
            EXPECT_NE(territory.name, "Germany");
        }
    }
}

TEST(StrategyEditorRules, SearchMatchesCodeOrNamePartIgnoringCase)
{
    const StrategyTerritory germany{.code = "DEU", .name = "Germany"};
    // Search ignores case and matches the code or any part of the name. An empty search matches
    // everything. A space inside the query is kept, so "de u" matches nothing.
    for (const auto& [search, matches] : std::vector<std::pair<std::string, bool>>{
             {"deu", true}, {"", true}, {"ERMA", true}, {"many", true}, {"fra", false}, {"de u", false}}) {
        SCOPED_TRACE(search);
        EXPECT_EQ(territoryMatchesSearch(germany, search), matches);
    }
    // The alpha-2 code the list shows finds its territory though neither name nor alpha-3 code
    // holds it.
    const StrategyTerritory china{.code = "CHN", .name = "China"};
    for (const auto& [search, matches] :
         std::vector<std::pair<std::string, bool>>{{"cn", true}, {"CN", true}, {"chn", true}, {"cx", false}}) {
        SCOPED_TRACE(search);
        EXPECT_EQ(territoryMatchesSearch(china, search), matches);
    }
}

TEST(StrategyEditorRules, FactorsFromIndexTakeOnlyMappedCodesTheIndexHolds)
{
    // Only territories whose alpha-3 code maps to an alpha-2 key held by the index get a factor.
    // JPN is keyed by its alpha-3 code and is not taken, ZZZ has no alpha-2 code, and FR is
    // missing from the index.
    const PppIndex index{
        {"US", {.ppp = 1.0, .year = 2026}}, {"GB", {.ppp = 0.5, .year = 2026}}, {"JPN", {.ppp = 0.6, .year = 2026}}};
    const std::vector<StrategyTerritory> territories{{.code = "USA", .name = "United States"},
                                                     {.code = "GBR", .name = "United Kingdom"},
                                                     {.code = "JPN", .name = "Japan"},
                                                     {.code = "ZZZ", .name = "Nowhere"},
                                                     {.code = "FRA", .name = "France"}};
    EXPECT_EQ(factorsFromIndex(index, territories), (std::map<std::string, double>{{"GBR", 0.5}, {"USA", 1.0}}));
}

TEST(StrategyEditorRules, TemplateRefusalsComeWithTheReadersOwnErrors)
{
    const StrategyTemplateService service;
    // Parses with USA as the only known territory. Returns the refusal carried by the
    // StrategyTemplateError thrown, or nullopt if parsing succeeds.
    const auto refusalOf = [&service](std::string_view text) -> std::optional<StrategyTemplateRefusal> {
        try {
            (void)service.parseCsv(text, {"USA"});
        } catch (const StrategyTemplateError& error) {
            return error.refusal();
        }
        return std::nullopt;
    };
    using Reason = StrategyTemplateRefusal::Reason;
    struct Case {
        std::string name;
        std::string text;
        StrategyTemplateRefusal refusal;
    };
    // The header is row 1, so the first data line is row 2. The no-valid-rows text lists only FRA,
    // which is not known here. The name-too-long case puts a 101-character name on row 3. The
    // too-many-rows case adds kMaxRows + 1 line breaks after the header.
    const std::vector<Case> cases{
        {"empty", "", {.reason = Reason::empty}},
        {"no factor columns", "a,b\n1,2\n", {.reason = Reason::missingColumns}},
        {"no known territory",
         "strategy_name,iso3,country_name,factor\nx,FRA,France,1.0\n",
         {.reason = Reason::noValidRows}},
        {"not UTF-8",
         "strategy_name,iso3,country_name,factor\nx,USA,\xFF,1.0\n",
         {.reason = Reason::invalidRow, .row = 2}},
        {"too many columns",
         "iso3,factor\nUSA,0.9" + std::string(200, ',') + "\n",
         {.reason = Reason::tooManyColumns, .row = 2}},
        {"name too long",
         "strategy_name,iso3,factor\n,FRA,1.0\n" + std::string(101, 'n') + ",USA,0.9\n",
         {.reason = Reason::nameTooLong, .row = 3}},
        {"too many rows",
         "iso3,factor\n" + std::string(StrategyTemplateService::kMaxRows + 1, '\n'),
         {.reason = Reason::tooManyRows}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf(c.text), c.refusal);
    }
    try {
        // The size is checked on its own, before any text is parsed. One byte over kMaxFileBytes
        // is refused with the tooLarge reason.
        service.checkFileSize(StrategyTemplateService::kMaxFileBytes + 1);
        ADD_FAILURE() << "a file above the limit is read";
    } catch (const StrategyTemplateError& error) {
        EXPECT_EQ(error.refusal(), (StrategyTemplateRefusal{.reason = Reason::tooLarge}));
        // The English message stays for logs.
        EXPECT_EQ(error.message(), "Template file is larger than 20 MB.");
    }
}

TEST(StrategyEditorRules, ListColumnsAndInsetFollowTheWidth)
{
    // The column count steps up at widths 760 and 1200, and the inset at 960. So 759 gives 1
    // column, 760 gives 2, 1199 gives 2 with inset 24, and 1200 gives 3.
    for (const auto& [width, columns, inset] : std::vector<std::tuple<int, int, int>>{
             {500, 1, 16}, {759, 1, 16}, {760, 2, 16}, {959, 2, 16}, {960, 2, 24}, {1199, 2, 24}, {1200, 3, 24}}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(strategyListColumns(width), columns);
        EXPECT_EQ(strategyListInset(width), inset);
    }
}

// A strategy stored without a date has the epoch as its time: its card shows no date, never
// "1 Jan 1970"; any real time is shown.
TEST(StrategyEditorRules, AnUndatedStrategysCardShowsNoDate)
{
    struct Case {
        DateTime updatedAt;
        bool dated;
    };
    // The epoch, in UTC or in local time, and one microsecond before it all count as undated. One
    // microsecond after the epoch is dated, and a dated time is returned unchanged.
    for (const Case& c :
         {Case{DateTime{}, false}, Case{DateTime{}.toLocal(), false},
          Case{DateTime::fromMicrosecondsSinceEpoch(-1), false}, Case{DateTime::fromMicrosecondsSinceEpoch(1), true},
          Case{DateTime::utc(2025, 5, 2).toLocal(), true}}) {
        SCOPED_TRACE(c.updatedAt.toIso8601String());
        const std::optional<DateTime> shown = strategyCardDate(CustomStrategy{.id = "a", .updatedAt = c.updatedAt});
        EXPECT_EQ(shown.has_value(), c.dated);
        if (c.dated) {
            EXPECT_EQ(*shown, c.updatedAt);
        }
    }
}

TEST(StrategyEditorRules, ACardPreviewsItsFirstFactorsByTerritoryName)
{
    const CustomStrategy strategy{.id = "a",
                                  .factors = {{"SWE", 0.9}, {"DEU", 1.0}, {"AUT", 0.95}, {"XXX", 0.5}, {"USA", 1.2}}};
    const std::map<std::string, std::string> englishNames{{"XXX", "Nowhere"}};
    struct Case {
        const char* locale;
        std::size_t count;
        std::vector<StrategyFactorPreview> preview;
    };
    // Factors are named in the given locale, sorted by those names and cut to count entries, so
    // en-US with 3 gives Austria, Germany and Nowhere. A code the locale has no name for takes its
    // englishNames entry. A count above the five factors shows all of them, and 0 shows none.
    for (const Case& c :
         {Case{"en-US", 3, {{"Austria", 0.95}, {"Germany", 1.0}, {"Nowhere", 0.5}}},
          Case{"de-DE", 2, {{"Deutschland", 1.0}, {"Nowhere", 0.5}}},
          Case{"sv-SE",
               9,
               {{"Nowhere", 0.5}, {"Sverige", 0.9}, {"Tyskland", 1.0}, {"USA", 1.2}, {"\u00d6sterrike", 0.95}}},
          Case{"en-US", 0, {}}}) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.count));
        EXPECT_EQ(strategyFactorPreview(strategy, englishNames, c.locale, c.count), c.preview);
    }
}

}  // namespace
}  // namespace ferrolin
