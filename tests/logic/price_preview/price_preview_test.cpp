/*
 * Checks the price preview logic: request equality and validation, picking the base point from the
 * United States ladder, planning a synthetic subscription with per-strategy pricing options,
 * turning computed territory rows into display rows, sorting and localised naming, assembling the
 * preview data, and the flag badge. The points helper builds a ladder whose ids record input
 * position. The computed helper builds a TerritoryPricing with a fixed factor of 0.8 and an
 * optional new point. Planning must succeed before pricePreviewData can build rows from a
 * computation.
 */
#include "logic/price_preview/price_preview.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/territory_names.h"

namespace ferrolin {
namespace {

// Each id is taken from the ladder size before the push, so {2.99, 0.99, 1.99} gets ids p0, p1 and
// p2. This lets the plan test see which input positions survive sorting.
std::vector<ApplePricePoint> points(const std::vector<double>& prices)
{
    std::vector<ApplePricePoint> ladder;
    for (const double price : prices) {
        ladder.push_back({.id = "p" + std::to_string(ladder.size()), .customerPrice = price});
    }
    return ladder;
}

// Without a price, newPricePoint stays empty, which previewRowForTerritory treats as having no
// row. With a price, the point id is iso3 + "-point".
TerritoryPricing computed(const std::string& iso3, std::optional<double> price, const std::string& currency = "eur")
{
    TerritoryPricing row;
    row.iso3Code = iso3;
    row.currencyCode = currency;
    row.pppFactor = 0.8;
    if (price) {
        row.newPricePoint = ApplePricePoint{.id = iso3 + "-point", .customerPrice = *price};
    }
    return row;
}

// The defaults are base 4.99, key "ppp" and no preferred ending. A NaN base is never equal, even
// to itself, which fits the double being compared with ==.
TEST(PricePreviewRulesRequest, EqualByValueWithANaNBasePriceNeverEqual)
{
    const PricePreviewRequest defaults;
    EXPECT_EQ(defaults, (PricePreviewRequest{.basePriceUsd = 4.99, .strategyKey = "ppp", .preferredEnding = {}}));
    EXPECT_NE(defaults, (PricePreviewRequest{.basePriceUsd = 4.99, .strategyKey = "ppp", .preferredEnding = 0.99}));
    EXPECT_NE(defaults, (PricePreviewRequest{.basePriceUsd = 4.99, .strategyKey = "bigmac"}));
    const PricePreviewRequest nan{.basePriceUsd = std::numeric_limits<double>::quiet_NaN()};
    EXPECT_NE(nan, nan);
    EXPECT_TRUE(isValidPricePreviewRequest(defaults));
    // Validation refuses NaN and both infinities, and it accepts the defaults.
    for (const double refused : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(isValidPricePreviewRequest({.basePriceUsd = refused}));
    }
}

// The nearest point by price wins, and an exact tie goes to the cheaper point. Bases below or
// above the ladder clamp to its first or last point.
TEST(PricePreviewRulesBasePoint, NearestPointWithTiesKeepingTheCheaper)
{
    // Binary-exact prices, so that the halfway cases are exact ties.
    const std::vector<ApplePricePoint> ladder = points({0.5, 1.0, 2.0, 4.0});
    struct Case {
        double base;
        std::size_t index;
    };
    // Traces: 0.75 is midway between 0.5 and 1.0 and gives index 0. 1.5 ties 1.0 and 2.0 and gives
    // 1. 1.5625 is nearer 2.0 and gives 2. 3.0 ties 2.0 and 4.0 and gives 2. 3.25 is nearer 4.0
    // and gives 3.
    for (const Case& c : {Case{4.0, 3}, Case{0.0, 0}, Case{100.0, 3}, Case{0.75, 0}, Case{1.5, 1}, Case{1.5625, 2},
                          Case{3.0, 2}, Case{3.25, 3}}) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(chooseBasePoint(ladder, c.base), c.index);
    }
    // An empty ladder has no base point, so the result is nullopt rather than an index.
    EXPECT_EQ(chooseBasePoint({}, 4.99), std::nullopt);
}

// The lower-case "usa" territory is matched as the United States ladder and CAN is ignored. The
// ladder is sorted ascending and each point keeps its id, so base 2.0 picks 1.99 at index 1, whose
// id is "p2".
TEST(PricePreviewRulesPlan, SyntheticSubscriptionOverTheSortedUnitedStatesLadder)
{
    const std::vector<AppleTerritory> ladders{
        {.countryCode = "CAN", .currencyCode = "CAD", .points = points({1.0})},
        {.countryCode = "usa", .currencyCode = "USD", .points = points({2.99, 0.99, 1.99})},
    };
    const PricePreviewPlan plan = planPricePreview(ladders, {.basePriceUsd = 2.0, .preferredEnding = 0.49}, {});
    EXPECT_EQ(plan.usLadder, (std::vector<ApplePricePoint>{{"p1", 0.99}, {"p2", 1.99}, {"p0", 2.99}}));
    EXPECT_EQ(plan.baseIndex, 1U);
    EXPECT_EQ(plan.entity.id, "price_preview");
    EXPECT_EQ(plan.entity.name, "Price preview");
    EXPECT_EQ(plan.entity.type, EntityType::subscription);
    EXPECT_EQ(plan.entity.platform, StorePlatform::apple);
    EXPECT_EQ(plan.entity.baseLadder, plan.usLadder);
    // baseCountryCode is the two-letter "US", minimum and exponent are fixed at 0.0 and 1.0, and
    // the request's preferred ending passes straight through.
    EXPECT_EQ(plan.options,
              (PricingOptions{.baseCountryCode = "US",
                              .basePricePointId = "p2",
                              .minBasePrice = 0.0,
                              .smoothingExponent = 1.0,
                              .useNearestRank = false,
                              .preferredEnding = 0.49}));
}

// Each named key computes under itself. "nearest" computes with "ppp" and turns on nearest rank.
// Any "custom:" key and any unknown key compute with "ppp". plan.custom equals whatever custom
// strategy was passed, including none for a custom id that no longer exists.
TEST(PricePreviewRulesPlan, KeyAndNearestRankPerStrategy)
{
    const std::vector<AppleTerritory> ladders{{.countryCode = "USA", .points = points({0.99})}};
    const CustomStrategy strategy{.id = "s1", .name = "Emerging", .factors = {{"FRA", 0.5}}};
    struct Case {
        std::string key;
        std::optional<CustomStrategy> custom;
        std::string computeKey;
        bool nearest;
    };
    for (const Case& c : {Case{"ppp", {}, "ppp", false}, Case{"bigmac", {}, "bigmac", false},
                          Case{"spotify", {}, "spotify", false}, Case{"netflix", {}, "netflix", false},
                          Case{"nearest", {}, "ppp", true}, Case{"custom:s1", strategy, "ppp", false},
                          Case{"custom:gone", {}, "ppp", false}, Case{"unknown", {}, "ppp", false}}) {
        SCOPED_TRACE(c.key);
        const PricePreviewPlan plan = planPricePreview(ladders, {.strategyKey = c.key}, c.custom);
        EXPECT_EQ(plan.computeKey, c.computeKey);
        EXPECT_EQ(plan.options.useNearestRank, c.nearest);
        EXPECT_EQ(plan.custom, c.custom);
    }
}

// No territories at all, no United States territory, and a United States territory with an empty
// ladder each throw PricePreviewError of kind asset_unavailable.
TEST(PricePreviewRulesPlan, MissingOrEmptyUnitedStatesLadderIsAnAssetFailure)
{
    for (const std::vector<AppleTerritory>& ladders :
         {std::vector<AppleTerritory>{}, std::vector<AppleTerritory>{{.countryCode = "CAN", .points = points({1.0})}},
          std::vector<AppleTerritory>{{.countryCode = "USA", .points = {}}}}) {
        try {
            (void)planPricePreview(ladders, {}, {});
            ADD_FAILURE() << "no failure";
        } catch (const PricePreviewError& error) {
            EXPECT_EQ(error.kind(), "asset_unavailable");
            // current_exception is only meaningful inside the catch block. Here it lets the kind
            // be read through an exception_ptr as well.
            EXPECT_EQ(pricePreviewFailureKind(std::current_exception()), "asset_unavailable");
        }
    }
    // Any exception that is not a PricePreviewError maps to computation_failed.
    EXPECT_EQ(pricePreviewFailureKind(std::make_exception_ptr(StateError("other"))), "computation_failed");
}

TEST(PricePreviewRulesRows, SkipsUnmatchedAndUnmappedTerritoriesAndNamesTheRest)
{
    // The names list and the FRA row below both use lower case, and the row still finds France.
    // The result also has upper-case iso3 and currency codes and a derived iso2.
    const std::map<std::string, std::string> names
        = territoryNames({{.code = "fra", .name = "France"}, {.code = "USA", .name = "United States"}});
    EXPECT_EQ(previewRowForTerritory(computed("FRA", std::nullopt), names, 4.99), std::nullopt);
    // ZZZ has a price but no ISO mapping, so it gets no row.
    EXPECT_EQ(previewRowForTerritory(computed("ZZZ", 3.0), names, 4.99), std::nullopt);
    EXPECT_EQ(previewRowForTerritory(computed("fra", 3.99), names, 4.99),
              (PricePreviewRow{.iso2 = "FR",
                               .iso3 = "FRA",
                               .countryName = "France",
                               .currency = "EUR",
                               .factor = 0.8,
                               .price = 3.99,
                               .basePrice = 4.99}));
    // A territory the names asset lacks is named by its code.
    EXPECT_EQ(previewRowForTerritory(computed("DEU", 3.49), names, 4.99)->countryName, "DEU");
}

// United States first whatever its name, then the rest by plain name comparison.
TEST(PricePreviewRulesRows, UnitedStatesFirstThenByName)
{
    std::vector<PricePreviewRow> rows{{.iso3 = "FRA", .countryName = "France"},
                                      {.iso3 = "CAN", .countryName = "Canada"},
                                      {.iso3 = "USA", .countryName = "United States"},
                                      {.iso3 = "ALA", .countryName = "\xC3\x85land"},
                                      {.iso3 = "AUT", .countryName = "Austria"}};
    sortPreviewRows(rows);
    std::vector<std::string> order;
    for (const PricePreviewRow& row : rows) {
        order.push_back(row.iso3);
    }
    // Names compare byte by byte, so "Åland" sorts after the ASCII names.
    EXPECT_EQ(order, (std::vector<std::string>{"USA", "AUT", "CAN", "FRA", "ALA"}));
}

// Names are replaced with locale display names and sorted by that locale's collation after the
// pinned United States. ZZZ has no display name and keeps its text.
TEST(PricePreviewRulesRows, ShownRowsNameTerritoriesInTheLanguageAndSortByThatName)
{
    const std::vector<PricePreviewRow> rows{{.iso3 = "FRA", .countryName = "France"},
                                            {.iso3 = "DEU", .countryName = "Germany"},
                                            {.iso3 = "USA", .countryName = "United States"},
                                            {.iso3 = "AUT", .countryName = "Austria"},
                                            {.iso3 = "ZZZ", .countryName = "ZZZ"}};
    struct Case {
        std::string locale;
        std::vector<std::string> names;  // in the order shown
    };
    const std::vector<Case> cases{
        {"en-US", {"United States", "Austria", "France", "Germany", "ZZZ"}},
        // "Österreich" sorts with "O" in German; a code nothing names keeps the list's text.
        {"de-DE", {"Vereinigte Staaten", "Deutschland", "Frankreich", "Österreich", "ZZZ"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (const PricePreviewRow& row : shownPreviewRows(rows, c.locale)) {
            names.push_back(row.countryName);
        }
        EXPECT_EQ(names, c.names) << c.locale;
    }
    // Arabic: the United States first, the rest by their Arabic names in Arabic order.
    const std::vector<PricePreviewRow> arabic = shownPreviewRows(rows, "ar-SA");
    ASSERT_EQ(arabic.size(), rows.size());
    EXPECT_EQ(arabic[0].iso3, "USA");
    EXPECT_EQ(arabic[0].countryName, *territoryDisplayName("USA", {}, "ar-SA"));
    EXPECT_NE(arabic[1].countryName, "Austria");
    // The loop starts at 2 because index 0 is the pinned United States, so only the remaining
    // names must be in strictly rising sort-key order.
    for (std::size_t i = 2; i < arabic.size(); ++i) {
        EXPECT_LT(nameSortKey(arabic[i - 1].countryName, "ar-SA"), nameSortKey(arabic[i].countryName, "ar-SA"));
    }
}

// Ladder {1.99, 0.99} sorts to {0.99, 1.99}, so base 1.99 is chosen at index 1. ZZZ drops out as
// unmapped and GBR drops out for lack of a new point. USA leads despite the names map, which lacks
// it and names it by its code. Every row carries the chosen base price 1.99.
TEST(PricePreviewRulesData, RowsOptionsAndChosenIndexFromTheComputation)
{
    const std::vector<AppleTerritory> ladders{{.countryCode = "USA", .points = points({1.99, 0.99})}};
    const PricePreviewPlan plan = planPricePreview(ladders, {.basePriceUsd = 1.99}, {});
    PricingComputation computation;
    computation.rows
        = {computed("FRA", 1.79), computed("USA", 1.99, "usd"), computed("ZZZ", 2.0), computed("GBR", std::nullopt)};
    const PricePreviewData data = pricePreviewData(plan, computation, {{"FRA", "France"}});
    ASSERT_EQ(data.rows.size(), 2U);
    EXPECT_EQ(data.rows[0].iso3, "USA");
    EXPECT_EQ(data.rows[0].countryName, "USA");
    EXPECT_EQ(data.rows[1].iso3, "FRA");
    EXPECT_EQ(data.rows[1].basePrice, 1.99);
    EXPECT_EQ(data.baseOptions, (std::vector<PricePreviewBaseOption>{{0.99}, {1.99}}));
    EXPECT_EQ(data.chosenIndex, 1U);
}

// A flag is produced only for exactly two ASCII letters after trimming and upper-casing. Digits,
// three letters, an empty code and non-ASCII bytes give an empty flag and keep the code as given.
TEST(PricePreviewRulesBadge, FlagOnlyForTwoLettersAToZ)
{
    struct Case {
        const char* iso2;
        std::string flag;
        const char* code;
    };
    for (const Case& c :
         {Case{"FR", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "FR"}, Case{" us ", "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8", "US"},
          Case{"A1", "", "A1"}, Case{"FRA", "", "FRA"}, Case{"", "", ""}, Case{"\xC3\x85X", "", "\xC3\x85X"}}) {
        SCOPED_TRACE(c.iso2);
        EXPECT_EQ(countryBadgeContent(c.iso2), (CountryBadgeContent{.flag = c.flag, .code = c.code}));
    }
}

}  // namespace
}  // namespace ferrolin
