/*
 * Tests the pure rules behind the competitor screen. Each market's price is converted to dollars
 * with per-currency rates and divided by the base market's dollar price, giving factors keyed by
 * three-letter codes. Further tests cover strategy and in-app purchase naming, base in-app prices,
 * parsing country input, picking failed countries from the latest check, change card text, label
 * keys, app id checks and country names in the user's locale. The price() and snapshot() helpers
 * keep each test's input to a country, an amount and a currency or time.
 */
#include "logic/competitor/competitor_screen_rules.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

CountryPrice price(std::string country, double amount, std::string currency)
{
    return {.countryCode = std::move(country), .price = amount, .currency = std::move(currency)};
}

// The seconds are scaled by 1'000'000 into microseconds, so snapshots with equal seconds belong to
// the same check.
CompetitorSnapshot snapshot(std::string country, std::int64_t seconds, CompetitorFetchStatus status)
{
    return {.countryCode = std::move(country),
            .fetchedAt = DateTime::fromMicrosecondsSinceEpoch(seconds * 1'000'000, true),
            .status = status};
}

TEST(CompetitorScreenRules, FactorsAreEachMarketsDollarPriceOverTheBasesDollarPrice)
{
    // US is listed last, yet it is picked as base, so the US market is preferred over list order.
    const std::vector<CountryPrice> prices{price("GB", 7.99, "GBP"), price("JP", 1200, "JPY"),
                                           price("US", 9.99, "USD")};
    const std::optional<CountryPrice> base = competitorBasePrice(prices);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->countryCode, "US");

    // Rates are units per dollar. GB's 7.99 GBP / 0.8 = 9.9875 USD, and 9.9875 / 9.99 ≈ 0.9997.
    // JPY has no rate, so it gets no factor.
    const std::map<std::string, double> rates{{"GBP", 0.8}, {"USD", 1.0}};
    const CompetitorFactorTable table = competitorFactorTable(
        competitorMarketPrices(prices), {.countryCode = "US", .amount = 9.99, .currency = "USD"}, rates);
    // The two factors are GBR and the base's own USA, which is 1.0 by construction.
    ASSERT_EQ(table.factors.size(), 2U);
    EXPECT_NEAR(table.factors.at("GBR"), (7.99 / 0.8) / 9.99, 1e-9);
    EXPECT_NEAR(table.factors.at("GBR"), 0.9997, 1e-4);
    EXPECT_DOUBLE_EQ(table.factors.at("USA"), 1.0);
    // Japan has no rate: no factor, and it is counted.
    EXPECT_EQ(table.skipped, 1);
}

TEST(CompetitorScreenRules, ABaseOutsideTheUsIsMeasuredInDollarsToo)
{
    // With no US price, DE is chosen as base here.
    const std::vector<CountryPrice> prices{price("DE", 8.0, "EUR"), price("GB", 4.0, "GBP")};
    const std::optional<CountryPrice> base = competitorBasePrice(prices);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->countryCode, "DE");
    const CompetitorFactorTable table = competitorFactorTable(
        competitorMarketPrices(prices), competitorMarketPrices({*base}).front(), {{"EUR", 0.8}, {"GBP", 0.5}});
    EXPECT_DOUBLE_EQ(table.factors.at("DEU"), 1.0);
    EXPECT_DOUBLE_EQ(table.factors.at("GBR"), 0.8);

    // A base currency without a rate measures nothing.
    const CompetitorFactorTable unmeasured = competitorFactorTable(
        competitorMarketPrices(prices), competitorMarketPrices({*base}).front(), {{"GBP", 0.5}});
    EXPECT_TRUE(unmeasured.factors.empty());
    EXPECT_EQ(unmeasured.skipped, 2);
    EXPECT_FALSE(competitorBasePrice({}));
}

TEST(CompetitorScreenRules, StrategyNamesFallBackToTheAppId)
{
    struct Case {
        std::optional<std::string> name;
        std::string expected;
    };
    // A blank or missing name falls back to the app id, so a name of only spaces counts as none.
    for (const Case& c : std::vector<Case>{{"Weather Pro", "Competitor: Weather Pro"},
                                           {"  ", "Competitor: 284882215"},
                                           {std::nullopt, "Competitor: 284882215"}}) {
        const CompetitorApp app{.id = "284882215", .name = c.name};
        EXPECT_EQ(competitorStrategyName(app), c.expected);
    }
    // The in-app purchase name is trimmed and joined to the app name with an en dash.
    EXPECT_EQ(competitorIapStrategyName({.id = "1", .name = "Weather Pro"}, " Gems "),
              "Competitor: Weather Pro \u2013 Gems");
}

// The fixture mixes awkward cases: the DE "Gems" has no currency, the US market is written in
// lower case, FR has no items, one item is free, and one has a blank name and no amount.
CompetitorPriceResult iapResult()
{
    CompetitorPriceResult result;
    result.prices = {price("DE", 2.99, "EUR"), price("US", 3.99, "USD")};
    result.iapPrices = std::vector<IapCountryPrices>{
        {.countryCode = "DE",
         .items = {{.name = " Gems ", .price = "4,99 €", .priceAmount = 4.99},
                   {.name = "Pro", .price = "9,99 €", .priceAmount = 9.99, .currencyCode = "EUR"}}},
        {.countryCode = "FR", .items = {}},
        {.countryCode = "us",
         .items = {{.name = "Gems", .price = "$4.99", .priceAmount = 4.99, .currencyCode = "USD"},
                   {.name = "Free gift", .price = "Free", .priceAmount = 0.0, .currencyCode = "USD"},
                   {.name = "  ", .price = "?"}}},
    };
    return result;
}

TEST(CompetitorScreenRules, InAppPurchaseNamesAreTrimmedOnceAndSorted)
{
    // "Gems" appears in two markets but is listed once after trimming. The blank-named item is
    // dropped and the result is sorted.
    EXPECT_EQ(collectIapPackageNames(iapResult()), (std::vector<std::string>{"Free gift", "Gems", "Pro"}));
    EXPECT_TRUE(hasIapItems(iapResult()));
    // A market entry with no items does not count as having in-app purchases.
    CompetitorPriceResult empty = iapResult();
    empty.iapPrices = std::vector<IapCountryPrices>{{.countryCode = "US", .items = {}}};
    EXPECT_FALSE(hasIapItems(empty));
    EXPECT_TRUE(collectIapPackageNames(empty).empty());
}

TEST(CompetitorScreenRules, TheBaseInAppPurchasePriceIsTheUsOneElseTheFirstPricedMarket)
{
    const CompetitorPriceResult result = iapResult();
    struct Case {
        std::string name;
        std::optional<CompetitorMarketPrice> expected;
    };
    const std::vector<Case> cases{
        {"Gems", CompetitorMarketPrice{.countryCode = "us", .amount = 4.99, .currency = "USD"}},
        // Only in Germany; its currency is the item's own.
        {"Pro", CompetitorMarketPrice{.countryCode = "DE", .amount = 9.99, .currency = "EUR"}},
        // A price of 0 is nothing to measure against.
        {"Free gift", std::nullopt},
        {"Unknown", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findBaseIapPrice(result, c.name), c.expected) << c.name;
    }
    // An item without a currency takes the market's app price currency.
    const std::vector<CompetitorMarketPrice> gems = competitorIapMarketPrices(result, "Gems ");
    ASSERT_EQ(gems.size(), 2U);
    EXPECT_EQ(gems[0], (CompetitorMarketPrice{.countryCode = "DE", .amount = 4.99, .currency = "EUR"}));
}

TEST(CompetitorScreenRules, CountryInputSplitsAtBlanksCommasAndSemicolons)
{
    struct Case {
        std::string input;
        std::vector<std::string> parts;
    };
    // Separators may repeat or mix. Input of separators only yields no parts, and words are not
    // checked as codes, so "germany" is kept.
    const std::vector<Case> cases{
        {"gb, de;  fr us", {"gb", "de", "fr", "us"}},
        {"germany de", {"germany", "de"}},
        {" ;, ", {}},
        {"US", {"US"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitCountryInput(c.input), c.parts) << c.input;
    }
}

TEST(CompetitorScreenRules, FailedCountriesAreThoseOfTheLatestCheckOnly)
{
    using enum CompetitorFetchStatus;
    // Newest first, as loaded: GB failed in the last check, FR only in the one before.
    const std::vector<CompetitorSnapshot> snapshots{
        snapshot("US", 200, complete), snapshot("GB", 200, failed),   snapshot("GB", 200, failed),
        snapshot("FR", 100, failed),   snapshot("GB", 100, complete),
    };
    const std::vector<std::string> tracked{"FR", "GB", "US"};
    EXPECT_EQ(failedCountries(snapshots, tracked), std::vector<std::string>{"GB"});
    EXPECT_TRUE(failedCountries({}, tracked).empty());
}

// A check from before the watch kept to the store's storefronts failed in regions nothing is sold
// in: only the markets the watch tracks now are named.
TEST(CompetitorScreenRules, FailedCountriesNameOnlyTheTrackedMarkets)
{
    using enum CompetitorFetchStatus;
    // Only GB of the failed regions is tracked. With no tracked markets, nothing is named.
    const std::vector<CompetitorSnapshot> snapshots{
        snapshot("AQ", 200, failed), snapshot("BV", 200, failed),   snapshot("GB", 200, failed),
        snapshot("IO", 200, failed), snapshot("US", 200, complete),
    };
    EXPECT_EQ(failedCountries(snapshots, {"GB", "US"}), std::vector<std::string>{"GB"});
    EXPECT_TRUE(failedCountries(snapshots, {"US"}).empty());
    EXPECT_TRUE(failedCountries(snapshots, {}).empty());
}

TEST(CompetitorScreenRules, ChangeCardsShowMoneyAndASignedOneDecimalPercent)
{
    struct Case {
        std::optional<double> previous;
        double current;
        std::optional<std::string> name;
        CompetitorChangeCardText expected;
    };
    // The percent is (current − previous) / previous × 100 with a sign and one decimal: 10 → 12.5
    // gives +25.0% and 8 → 7 gives −12.5%. A previous price of 0 shows 0.0% instead of dividing by
    // zero. A missing product name falls back to the product key "app", and the last field is true
    // for 0 → 5 and 10 → 12.5 and false for 8 → 7.
    const std::vector<Case> cases{
        {10.0, 12.5, "Weather Pro", {"GB", "Weather Pro", "\u00a310.00", "\u00a312.50", "+25.0%", true}},
        {0.0, 5.0, std::nullopt, {"GB", "app", "\u00a30.00", "\u00a35.00", "0.0%", true}},
        {8.0, 7.0, "Gems", {"GB", "Gems", "\u00a38.00", "\u00a37.00", "-12.5%", false}},
    };
    for (const Case& c : cases) {
        CompetitorSnapshot previous = snapshot("GB", 100, CompetitorFetchStatus::complete);
        previous.productKey = "app";
        previous.priceAmount = c.previous;
        previous.currencyCode = "GBP";
        // The copy keeps country, product key and currency, so only time, price and name differ
        // between the two snapshots.
        CompetitorSnapshot current = previous;
        current.fetchedAt = DateTime::fromMicrosecondsSinceEpoch(200'000'000, true);
        current.priceAmount = c.current;
        current.productName = c.name;
        const std::optional<CompetitorSnapshotChange> change = competitorSnapshotChange(current, previous);
        ASSERT_TRUE(change);
        EXPECT_EQ(competitorChangeCardText(*change), c.expected) << c.current;
    }
}

TEST(CompetitorScreenRules, WatchItemLabelsAndRefreshability)
{
    EXPECT_EQ(competitorStatusLabelKey(CompetitorFetchStatus::complete), "feature_ux.competitor.completed");
    EXPECT_EQ(competitorStatusLabelKey(CompetitorFetchStatus::partial), "feature_ux.competitor.partial_results");
    EXPECT_EQ(competitorStatusLabelKey(CompetitorFetchStatus::failed), "feature_ux.competitor.failed");
    EXPECT_EQ(competitorStatusLabelKey(CompetitorFetchStatus::unsupported), "feature_ux.competitor.not_supported");
    // No status gives no label key rather than a default one.
    EXPECT_EQ(competitorStatusLabelKey(std::nullopt), std::nullopt);
    EXPECT_EQ(competitorPlatformLabelKey(CompetitorSourcePlatform::apple), "app_store");
    EXPECT_EQ(competitorPlatformLabelKey(CompetitorSourcePlatform::google), "play_store");

    const CompetitorWatchItem apple{.platform = CompetitorSourcePlatform::apple};
    const CompetitorWatchItem google{.platform = CompetitorSourcePlatform::google};
    // Only Apple watch items can be refreshed, and only when the flag passed in is false.
    EXPECT_TRUE(canRefreshWatchItem(apple, false));
    EXPECT_FALSE(canRefreshWatchItem(apple, true));
    EXPECT_FALSE(canRefreshWatchItem(google, false));
}

TEST(CompetitorScreenRules, AppIdsAreDigitsAndProgressIsAFraction)
{
    // Only non-empty, all-digit ids are accepted.
    EXPECT_TRUE(isCompetitorAppId("284882215"));
    EXPECT_FALSE(isCompetitorAppId("abc"));
    EXPECT_FALSE(isCompetitorAppId("12a"));
    EXPECT_FALSE(isCompetitorAppId(""));
    // A total of 0 gives 0 instead of dividing by zero.
    EXPECT_DOUBLE_EQ(competitorProgressFraction(3, 0), 0.0);
    EXPECT_DOUBLE_EQ(competitorProgressFraction(1, 4), 0.25);
}

TEST(CompetitorScreenRules, CountryNamesAreInTheUsersLanguageAndAlphabet)
{
    // Codes are matched regardless of case. An unknown code such as ZZ is kept as written, and
    // names are sorted by the locale's alphabet, so Swedish puts Ö after Z.
    const std::vector<std::string> codes{"US", "at", "DE", "SE", "ZZ"};
    struct Case {
        const char* locale;
        std::vector<std::string> names;
    };
    for (const Case& c : {Case{"en-US", {"Austria", "Germany", "Sweden", "United States", "ZZ"}},
                          Case{"de-DE", {"Deutschland", "\u00d6sterreich", "Schweden", "Vereinigte Staaten", "ZZ"}},
                          Case{"sv-SE", {"Sverige", "Tyskland", "USA", "ZZ", "\u00d6sterrike"}}}) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(competitorCountryNames(codes, c.locale), c.names);
    }
    EXPECT_TRUE(competitorCountryNames({}, "en-US").empty());
}

}  // namespace
}  // namespace ferrolin
