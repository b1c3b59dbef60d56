/*
 * Tests how the pricing editor builds its territory rows and price cells.
 * buildStandardTerritoryRows sorts, names and filters territories and gives Apple rows a cell from
 * ladders, overrides, computed and scheduled prices. deriveGooglePriceCell and its parsing, bound,
 * text and conversion helpers give a Google region a typed, suggested or converted price.
 * editorTerritoryNames picks names from a list asset or the ladder territories. appleInputs and
 * googleInputs build fresh fixtures on each call, so cases may change them; tests that depend on
 * number marks switch the format locale with setFormatLocale and restore the previous one at their
 * end.
 */
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/locale_format.h"
#include "logic/pricing_editor/google_price_cell.h"
#include "logic/pricing_editor/standard_territory_rows.h"

namespace ferrolin {
namespace {

// Builds a computed row carrying only territory, currency and the new price point; the id defaults
// to "computed", and Apple tests pass a ladder id such as "fra-1".
TerritoryPricing computed(std::string iso3, std::string currency, double price, std::string id = "computed")
{
    TerritoryPricing row;
    row.iso3Code = std::move(iso3);
    row.currencyCode = std::move(currency);
    row.newPricePoint = ApplePricePoint{.id = std::move(id), .customerPrice = price};
    return row;
}

StandardTerritoryRowInputs appleInputs()
{
    StandardTerritoryRowInputs inputs;
    inputs.platform = StorePlatform::apple;
    // AFG has a price but no name, and only FRA and USA have ladders; the one computed row
    // proposes fra-1 at 4.99 for FRA, below its current 5.99, so tests can see a price change.
    inputs.storePrices = {{"FRA", "EUR", 5.99}, {"DEU", "EUR", 5.99}, {"USA", "USD", 4.99}, {"AFG", "USD", 4.99}};
    inputs.territoryNames = {{"FRA", "France"}, {"DEU", "Germany"}, {"USA", "United States"}};
    inputs.ladders
        = {{"FRA", {{"fra-1", 4.99}, {"fra-2", 5.99}, {"fra-3", 6.99}}}, {"USA", {{"usa-1", 4.99}, {"usa-2", 5.99}}}};
    inputs.computation = PricingComputation{.rows = {computed("FRA", "EUR", 4.99, "fra-1")}};
    return inputs;
}

std::vector<std::string> codes(const std::vector<StandardTerritoryRow>& rows)
{
    std::vector<std::string> result;
    for (const StandardTerritoryRow& row : rows) {
        result.push_back(row.iso3);
    }
    return result;
}

TEST(PricingEditorRulesTerritoryRows, UsFirstThenByTheNameShownAndSearchMatchesNameOrCode)
{
    StandardTerritoryRowInputs inputs = appleInputs();
    // "AF" (no name known), "France", "Germany".
    EXPECT_EQ(codes(buildStandardTerritoryRows(inputs)), (std::vector<std::string>{"USA", "AFG", "FRA", "DEU"}));

    // Search trims the query and ignores case on both code and name: " fRa " and "deu" match
    // codes, "many" matches inside "Germany", "zzz" matches nothing and an empty query keeps every
    // row in the same order.
    const std::map<std::string, std::vector<std::string>> searches{
        {" fRa ", {"FRA"}}, {"deu", {"DEU"}}, {"many", {"DEU"}}, {"zzz", {}}, {"", {"USA", "AFG", "FRA", "DEU"}}};
    for (const auto& [query, expected] : searches) {
        inputs.searchText = query;
        EXPECT_EQ(codes(buildStandardTerritoryRows(inputs)), expected) << "'" << query << "'";
    }
}

// The list shows names, so it is sorted by the names as the user reads them, never by the alpha-3
// codes that it does not show.
TEST(PricingEditorRulesTerritoryRows, TheOrderFollowsTheNamesInTheUsersLanguage)
{
    struct Case {
        std::string locale;
        StorePlatform platform;
        std::vector<std::string> codes;
        std::vector<std::string> names;
    };
    // US leads; the rest follow the locale's collation of the shown names. In de-DE the names come
    // from the locale's own data, not from the English territoryNames passed in, and the Google
    // case checks that alpha-2 store keys give the same alpha-3 rows and order.
    const std::vector<Case> cases{
        {"en-US",
         StorePlatform::apple,
         {"USA", "DEU", "ESP", "CHE", "GBR"},
         {"United States", "Germany", "Spain", "Switzerland", "United Kingdom"}},
        // German names, and "Ö" sorts with "O": Austria moves between Germany and Switzerland.
        {"de-DE",
         StorePlatform::apple,
         {"USA", "DEU", "AUT", "CHE", "ESP", "GBR"},
         {"Vereinigte Staaten", "Deutschland", "\u00D6sterreich", "Schweiz", "Spanien", "Vereinigtes K\u00F6nigreich"}},
        {"en-US",
         StorePlatform::google,
         {"USA", "DEU", "ESP", "CHE", "GBR"},
         {"United States", "Germany", "Spain", "Switzerland", "United Kingdom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + (c.platform == StorePlatform::google ? " google" : " apple"));
        const bool google = c.platform == StorePlatform::google;
        StandardTerritoryRowInputs inputs;
        inputs.platform = c.platform;
        inputs.locale = c.locale;
        for (const auto& [iso3, iso2] : std::vector<std::pair<std::string, std::string>>{
                 {"GBR", "GB"}, {"CHE", "CH"}, {"ESP", "ES"}, {"AUT", "AT"}, {"DEU", "DE"}, {"USA", "US"}}) {
            // Austria is only added for de-DE, where its name moves it within the order; the en-US
            // cases keep five rows.
            if (c.locale == "en-US" && iso3 == "AUT") {
                continue;
            }
            // Google prices are keyed by alpha-2 codes, Apple prices by alpha-3 codes.
            inputs.storePrices.push_back({google ? iso2 : iso3, "EUR", 1.0});
        }
        inputs.territoryNames = {{"GBR", "United Kingdom"}, {"CHE", "Switzerland"}, {"ESP", "Spain"},
                                 {"AUT", "Austria"},        {"DEU", "Germany"},     {"USA", "United States"}};
        const std::vector<StandardTerritoryRow> rows = buildStandardTerritoryRows(inputs);
        EXPECT_EQ(codes(rows), c.codes);
        std::vector<std::string> names;
        for (const StandardTerritoryRow& row : rows) {
            names.push_back(row.name);
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST(PricingEditorRulesTerritoryRows, AppleRowShowsNamesFlagCodeAndCurrency)
{
    const std::vector<StandardTerritoryRow> rows = buildStandardTerritoryRows(appleInputs());
    // The alpha-2 code is derived from the alpha-3 key; the subtitle joins it with the currency by
    // the separator.
    EXPECT_EQ(rows[0].iso2, "US");
    EXPECT_EQ(rows[0].name, "United States");
    EXPECT_EQ(territoryRowSubtitle(rows[0]), "US \xE2\x80\xA2 USD");
    // The territory list lacks it: the locale data names it, in English too.
    EXPECT_EQ(rows[1].name, "Afghanistan");
    // No ladder: the current price shows and the cell cannot be tapped.
    EXPECT_FALSE(rows[1].appleCell->tappable);
    // With no ladder there is no other point to pick, so the cell shows no change.
    EXPECT_FALSE(rows[1].appleCell->changed);
}

TEST(PricingEditorRulesTerritoryRows, AppleCellTakesOverrideElseComputedOnlyWhenIncluded)
{
    struct Case {
        std::string name;
        bool includeComputed;
        std::optional<std::string> overrideId;
        double newPrice;
        bool changed;
        bool explanation;
    };
    // The current 5.99 stays unless the computed 4.99 is included or an override names a ladder
    // point; fra-3 maps to 6.99 and wins over the computed price; an id missing from the ladder is
    // ignored for the price, leaving the computed or current one; choosing the current price is no
    // change. An explanation is only available with computed prices included. preselectedPointId
    // still echoes an override id the ladder lacks, as "gone" shows.
    const std::vector<Case> cases{
        {"computed off: unchanged", false, std::nullopt, 5.99, false, false},
        {"computed on: computed price", true, std::nullopt, 4.99, true, true},
        {"override wins", true, "fra-3", 6.99, true, true},
        {"override without computed", false, "fra-3", 6.99, true, false},
        {"override gone from ladder, computed off: current", false, "gone", 5.99, false, false},
        {"override gone from ladder, computed on: computed", true, "gone", 4.99, true, true},
        {"override equal to current", false, "fra-2", 5.99, false, false},
    };
    for (const Case& c : cases) {
        StandardTerritoryRowInputs inputs = appleInputs();
        inputs.includeComputedPrices = c.includeComputed;
        if (c.overrideId) {
            inputs.manualOverrides["FRA"] = *c.overrideId;
        }
        // The search narrows the list to the one FRA row.
        inputs.searchText = "FRA";
        const std::vector<StandardTerritoryRow> rows = buildStandardTerritoryRows(inputs);
        ASSERT_EQ(rows.size(), 1U) << c.name;
        const ApplePriceCell& cell = *rows[0].appleCell;
        EXPECT_DOUBLE_EQ(cell.newPrice, c.newPrice) << c.name;
        EXPECT_EQ(cell.changed, c.changed) << c.name;
        EXPECT_EQ(rows[0].explanationAvailable, c.explanation) << c.name;
        EXPECT_TRUE(cell.tappable) << c.name;
        // The sheet opens on the override, else on the point nearest the current price.
        EXPECT_EQ(cell.preselectedPointId, c.overrideId.value_or("fra-2")) << c.name;
    }
}

// A price the store already has scheduled (a write sent it) is shown as scheduled, not as a
// change still to write.
TEST(PricingEditorRulesTerritoryRows, AChosenPriceTheStoreHasScheduledIsNoChange)
{
    struct Case {
        std::string name;
        std::map<std::string, double> scheduled;
        bool changed;
        bool scheduledCell;
    };
    // A cell counts as scheduled only when its territory's scheduled amount equals the new price:
    // FRA at 4.99 matches the computed 4.99, while 6.99 or a DEU entry leave it a change. The new
    // price stays 4.99 in every case.
    const std::vector<Case> cases{
        {"nothing scheduled", {}, true, false},
        {"the computed price is scheduled", {{"FRA", 4.99}}, false, true},
        {"another price is scheduled", {{"FRA", 6.99}}, true, false},
        {"another territory is scheduled", {{"DEU", 4.99}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandardTerritoryRowInputs inputs = appleInputs();
        inputs.includeComputedPrices = true;
        inputs.scheduledPrices = c.scheduled;
        inputs.searchText = "FRA";
        const std::vector<StandardTerritoryRow> rows = buildStandardTerritoryRows(inputs);
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_DOUBLE_EQ(rows[0].appleCell->newPrice, 4.99);
        EXPECT_EQ(rows[0].appleCell->changed, c.changed);
        EXPECT_EQ(rows[0].appleCell->scheduled, c.scheduledCell);
    }
}

// A Google price reads in the list as the write sends it in the region's currency.
TEST(PricingEditorRulesGoogleCell, TheChosenPriceIsShownAsTheWriteRoundsIt)
{
    struct Case {
        std::string currency;
        std::string typed;
        double shown;
    };
    // Typed text is rounded to the currency's precision: TWD 123.45 and JPY 1200.4 lose their
    // fractions, EUR 3.499 becomes 3.5 and EUR 3.49 stays; each differs from the current 150, so
    // every cell is changed.
    for (const Case& c : {Case{"TWD", "123.45", 123.0}, Case{"JPY", "1200.4", 1200.0}, Case{"EUR", "3.499", 3.5},
                          Case{"EUR", "3.49", 3.49}}) {
        SCOPED_TRACE(c.currency + " " + c.typed);
        // No computation is given, so only the typed override can set the price.
        const GooglePriceCellInputs inputs{.storePrice = {"TWN", c.currency, 150},
                                           .iso3 = "TWN",
                                           .includeComputedPrices = false,
                                           .computation = std::nullopt,
                                           .manualOverrides = {{"TWN", c.typed}}};
        const GooglePriceCell cell = deriveGooglePriceCell(inputs, std::nullopt);
        EXPECT_DOUBLE_EQ(cell.newPrice, c.shown);
        EXPECT_TRUE(cell.changed);
    }
}

TEST(PricingEditorRulesTerritoryRows, GoogleRegionsAreKeyedByAlpha3)
{
    StandardTerritoryRowInputs inputs;
    inputs.platform = StorePlatform::google;
    // Region codes may be lower case, as "de", and still map to alpha-3, and "XK" becomes "XKS";
    // Google rows carry no Apple cell, and "germ" matches the name given for DEU.
    inputs.storePrices = {{"de", "EUR", 5.49}, {"US", "USD", 4.99}, {"XK", "EUR", 4.0}};
    inputs.territoryNames = {{"DEU", "Germany"}};
    inputs.searchText = "germ";
    std::vector<StandardTerritoryRow> rows = buildStandardTerritoryRows(inputs);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].iso3, "DEU");
    EXPECT_EQ(rows[0].iso2, "DE");
    EXPECT_FALSE(rows[0].appleCell);
    inputs.searchText = "";
    EXPECT_EQ(codes(buildStandardTerritoryRows(inputs)), (std::vector<std::string>{"USA", "DEU", "XKS"}));
}

TEST(PricingEditorRulesTerritoryRows, NamesComeFromTheListAssetElseTheLadder)
{
    // Asset entries need both a code and a name: FRA is kept while DEU without a name, an entry
    // without a code and the number 7 are skipped, and ladder names are not merged in. When the
    // asset is absent, not JSON, or has an empty list, names come from the ladder territories,
    // codes upper-cased and an empty name replaced by the code.
    const std::vector<AppleTerritory> territories{{.countryCode = "fra", .countryName = "France (ladder)"},
                                                  {.countryCode = "xyz", .countryName = ""}};
    const std::string asset
        = R"({"territories": [{"code": "FRA", "name": "France"}, {"code": "DEU"}, {"name": "x"}, 7]})";
    EXPECT_EQ(editorTerritoryNames(asset, territories), (std::map<std::string, std::string>{{"FRA", "France"}}));
    const std::map<std::string, std::string> fromLadder{{"FRA", "France (ladder)"}, {"XYZ", "XYZ"}};
    EXPECT_EQ(editorTerritoryNames(std::string("not json"), territories), fromLadder);
    EXPECT_EQ(editorTerritoryNames(std::nullopt, territories), fromLadder);
    EXPECT_EQ(editorTerritoryNames(std::string(R"({"territories": []})"), territories), fromLadder);
}

GooglePriceCellInputs googleInputs(std::string rowCurrency)
{
    GooglePriceCellInputs inputs;
    // Store region "DE" with lower-case "eur"; the computed 4.5 comes in rowCurrency, so each test
    // chooses whether conversion is needed.
    inputs.storePrice = {"DE", "eur", 5.49};
    inputs.iso3 = "DEU";
    inputs.includeComputedPrices = true;
    inputs.computation = PricingComputation{.rows = {computed("DEU", std::move(rowCurrency), 4.5)}};
    return inputs;
}

TEST(PricingEditorRulesGoogleCell, SuggestionInTheStoreCurrencyNeedsNoConversion)
{
    // Currency codes match after trimming and ignoring case, so " eur " against "eur" uses the
    // computed 4.5 as is.
    const GooglePriceCellInputs inputs = googleInputs(" eur ");
    const GoogleSuggestionRequest request = googleSuggestionRequest(inputs);
    EXPECT_FALSE(request.conversionNeeded);
    const GooglePriceCell cell = deriveGooglePriceCell(inputs, std::nullopt);
    EXPECT_EQ(cell.suggestion, 4.5);
    EXPECT_DOUBLE_EQ(cell.newPrice, 4.5);
    EXPECT_TRUE(cell.changed);
}

TEST(PricingEditorRulesGoogleCell, OtherCurrencyShowsCurrentUntilConverted)
{
    // The request carries both codes upper-cased. Until a converted amount is passed the cell has
    // no suggestion and keeps the current 5.49 as no change.
    const GooglePriceCellInputs inputs = googleInputs("USD");
    const GoogleSuggestionRequest request = googleSuggestionRequest(inputs);
    EXPECT_TRUE(request.conversionNeeded);
    EXPECT_EQ(request.rowCurrency, "USD");
    EXPECT_EQ(request.storeCurrency, "EUR");

    const GooglePriceCell pending = deriveGooglePriceCell(inputs, std::nullopt);
    EXPECT_EQ(pending.suggestion, std::nullopt);
    EXPECT_DOUBLE_EQ(pending.newPrice, 5.49);
    EXPECT_FALSE(pending.changed);

    // The rate is looked up by the target code: 4.5 USD times the EUR rate 0.9 gives 4.05.
    const std::optional<double> converted = convertCurrencyAmount(4.5, "usd", "EUR", {{"EUR", 0.9}});
    const GooglePriceCell done = deriveGooglePriceCell(inputs, converted);
    EXPECT_DOUBLE_EQ(*done.suggestion, 4.5 * 0.9);
    EXPECT_TRUE(done.changed);
}

TEST(PricingEditorRulesGoogleCell, TypedPriceWinsAndTextThatIsNoNumberIsIgnored)
{
    GooglePriceCellInputs inputs = googleInputs("EUR");
    // A parsable typed price wins over the computed 4.5. "abc" yields no typedPrice, so the
    // computed price returns; with computed prices off as well the current price stays and nothing
    // changes.
    inputs.manualOverrides["DEU"] = "6.0";
    EXPECT_EQ(deriveGooglePriceCell(inputs, std::nullopt).newPrice, 6.0);
    inputs.manualOverrides["DEU"] = "abc";
    const GooglePriceCell cell = deriveGooglePriceCell(inputs, std::nullopt);
    EXPECT_EQ(cell.typedPrice, std::nullopt);
    EXPECT_DOUBLE_EQ(cell.newPrice, 4.5);
    inputs.includeComputedPrices = false;
    EXPECT_FALSE(deriveGooglePriceCell(inputs, std::nullopt).changed);
}

TEST(PricingEditorRulesGoogleCell, PriceDialogAcceptsOnlyPositiveNumbersAndStoresThemUnrounded)
{
    // Rejected: zero in either notation, negatives, non-numbers, nan, inf, empty text and text
    // with a currency sign. Accepted text is trimmed, and "4,5" and "1.234,50" are read with a
    // decimal comma, under whatever format locale is current. The override text keeps a decimal
    // even for 5.0.
    for (const std::string text : {"0", "-1", "x", "nan", "", "inf", "0,00", "4.5 \xE2\x82\xAC"}) {
        EXPECT_EQ(parseGooglePriceInput(text), std::nullopt) << text;
    }
    EXPECT_EQ(parseGooglePriceInput(" 4.5 "), 4.5);
    EXPECT_EQ(parseGooglePriceInput("4,5"), 4.5) << "the decimal comma of many locales";
    EXPECT_EQ(parseGooglePriceInput("1.234,50"), 1234.5);
    EXPECT_EQ(googlePriceOverrideText(5.0), "5.0");
}

// A region's new price goes no higher than Google Play's bound in its currency: typed in the
// dialog, or kept as an override from earlier, a price above it is no price.
TEST(PricingEditorRulesGoogleCell, APriceAboveTheRegionsBoundIsNoPrice)
{
    // The previous locale is saved and restored so later tests keep it; EXPECT failures are not
    // fatal, so the restore still runs.
    const std::string previous = formatLocale();
    setFormatLocale("en-US");
    // The USD bound runs from 0.01 to 10,000 with the code upper-cased; the IDR cases show its
    // highest is 10,000,000,000.
    const NumberEntryBound usd = googlePriceBound("usd");
    EXPECT_EQ(usd,
              (NumberEntryBound{
                  .field = NumberEntryField::newPrice, .highest = 10'000.0, .currencyCode = "USD", .lowest = 0.01}));
    const NumberEntryBound idr = googlePriceBound("IDR");
    struct Case {
        const char* typed;
        NumberEntryBound bound;
        std::optional<double> price;
    };
    // The highest value itself passes, and anything above it, a 20-digit number included, is no
    // price; en-US group commas are read.
    const Case cases[] = {
        {"12345678901234567890", idr, std::nullopt},
        {"10000000001", idr, std::nullopt},
        {"10000000000", idr, 10'000'000'000.0},
        {"10,000.01", usd, std::nullopt},
        {"10,000", usd, 10'000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(googlePriceDialogValue(c.typed, std::nullopt, false, c.bound.highest), c.price);
    }
    EXPECT_EQ(parseGooglePriceInput("12345678901234567890"), std::nullopt) << "the bound of any currency";
    // A suggestion above the bound is rejected as well.
    EXPECT_EQ(googlePriceDialogValue("20,000.00", 20'000.0, false, usd.highest), std::nullopt)
        << "a suggestion above the bound is no price either";
    setFormatLocale(previous);

    GooglePriceCellInputs inputs = googleInputs("EUR");
    // Stored overrides are bounded too: scientific notation above any bound leaves no typedPrice.
    inputs.manualOverrides["DEU"] = "1.2345678901234567e19";
    EXPECT_EQ(deriveGooglePriceCell(inputs, std::nullopt).typedPrice, std::nullopt);
}

TEST(PricingEditorRulesGoogleCell, PriceDialogStartsAtTheTypedElseSuggestedElseCurrentPrice)
{
    // Override text keeps full precision, here 16 digits of one third. The dialog's start text
    // prefers the typed price, then the suggestion, then the current price, at two decimals: one
    // third shows "0.33" and 7.0 shows "7.00".
    EXPECT_EQ(googlePriceOverrideText(1.0 / 3.0), "0.3333333333333333");
    GooglePriceCell cell;
    cell.currentPrice = 5.49;
    EXPECT_EQ(googlePriceDialogStartText(cell), "5.49");
    cell.suggestion = 1.0 / 3.0;
    EXPECT_EQ(googlePriceDialogStartText(cell), "0.33");
    cell.typedPrice = 7.0;
    EXPECT_EQ(googlePriceDialogStartText(cell), "7.00");
}

TEST(PricingEditorRulesGoogleCell, PriceDialogReadsAndWritesInTheFormatLocaleAtTheStoresPrecision)
{
    const std::string previous = formatLocale();
    setFormatLocale("en-US");
    // In en-US the comma groups, so "1,500" is 1500; a second argument of true marks a whole-unit
    // currency, which rejects "1.5". The yen start text "1,200" parses back to 1200, and a
    // whole-unit suggestion rounds, 1234.567 giving "1,235".
    EXPECT_EQ(parseGooglePriceInput("1,500"), 1500.0);
    EXPECT_EQ(parseGooglePriceInput("1,200", true), 1200.0);
    EXPECT_EQ(parseGooglePriceInput("1.5", true), std::nullopt) << "no decimal part of a whole-unit currency";
    GooglePriceCell yen;
    yen.currentPrice = 1200.0;
    EXPECT_EQ(googlePriceDialogStartText(yen, true), "1,200");
    EXPECT_EQ(parseGooglePriceInput(googlePriceDialogStartText(yen, true), true), 1200.0);
    EXPECT_EQ(googlePriceSuggestionText(1234.567, true), "1,235");

    setFormatLocale("de-DE");
    // de-DE swaps the marks: "1.500" is 1500 and "1,500" is 1.5. The suggestion 1/0.42, about
    // 2.3810, shows as "2,38".
    EXPECT_EQ(parseGooglePriceInput("1.500"), 1500.0);
    EXPECT_EQ(parseGooglePriceInput("1,500"), 1.5);
    const double suggestion = 1.0 / 0.42;
    EXPECT_EQ(googlePriceSuggestionText(suggestion), "2,38");
    // The suggestion's own text applies the whole suggestion; anything else is read as typed.
    EXPECT_EQ(googlePriceDialogValue(" 2,38 ", suggestion), suggestion);
    // Only text equal to the suggestion's own returns the unrounded suggestion; "2,39", and text
    // given without a suggestion, are read as typed, and "x" gives no price.
    EXPECT_EQ(googlePriceDialogValue("2,39", suggestion), 2.39);
    EXPECT_EQ(googlePriceDialogValue("2,38", std::nullopt), 2.38);
    EXPECT_EQ(googlePriceDialogValue("x", suggestion), std::nullopt);
    setFormatLocale(previous);
}

TEST(PricingEditorRulesGoogleCell, ConversionNeedsBothCodesAndARate)
{
    const std::map<std::string, double> rates{{"EUR", 0.5}};
    // Codes match after trimming and ignoring case, so the same currency needs no rate; a missing
    // target rate, an empty source or a blank target gives no amount. With source USD and rate
    // 0.5, 2.0 gives 1.0.
    EXPECT_EQ(convertCurrencyAmount(2.0, "USD", " usd ", rates), 2.0);
    EXPECT_EQ(convertCurrencyAmount(2.0, "USD", "EUR", rates), 1.0);
    EXPECT_EQ(convertCurrencyAmount(2.0, "USD", "JPY", rates), std::nullopt);
    EXPECT_EQ(convertCurrencyAmount(2.0, "", "EUR", rates), std::nullopt);
    EXPECT_EQ(convertCurrencyAmount(2.0, "USD", " ", rates), std::nullopt);
}

}  // namespace
}  // namespace ferrolin
