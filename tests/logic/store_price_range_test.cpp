/*
 * Tests the price ranges each store accepts and how price fields enforce them.
 * googlePlayPriceRange sets a lower bound of one cent, or one whole unit in JPY and VND, and an
 * upper bound scaled from a dollar top by an exchange rate. isWithinPriceRange checks an amount
 * against a store and currency. The number-entry bounds from bulkPriceBound and googlePriceBound
 * turn an out-of-range typed price into a user text that names the bound. The last test pins the
 * format locale to en-US and restores it afterwards, because the bound amounts in the messages are
 * formatted with it.
 */
#include "logic/store_price_range.h"

#include <limits>

#include <gtest/gtest.h>

#include "foundation/locale_format.h"
#include "logic/bulk_pricing/bulk_pricing_rows.h"
#include "logic/number_entry.h"
#include "logic/pricing_editor/google_price_cell.h"

namespace ferrolin {
namespace {

TEST(StorePriceRange, EachStoreAndCurrencyHasOneRange)
{
    struct Case {
        const char* name;
        StorePriceRange range;
        StorePriceRange expected;
    };
    const std::vector<ApplePricePoint> ladder{
        {.id = "b", .customerPrice = 0.99}, {.id = "a", .customerPrice = 0.29}, {.id = "c", .customerPrice = 10'000.0}};
    // The top is 10,000 times the rate. A rate of 0.853 gives 8,530 euros, 150.456 gives 1,504,560
    // yen, and 26,300 gives 263,000,000 dong. Dollars ignore any rate. Without a rate, or with a
    // rate of 0, the top is kHighestAmountOfAnyCurrency. The currency code is read in either case.
    const std::vector<Case> cases{
        {"Google Play in dollars", googlePlayPriceRange("usd"), {0.01, 10'000.0}},
        {"Google Play in dollars ignores a rate", googlePlayPriceRange("USD", 2.0), {0.01, 10'000.0}},
        {"Google Play in euros at the rate", googlePlayPriceRange("EUR", 0.853), {0.01, 8'530.0}},
        {"Google Play in yen at the rate, whole yen", googlePlayPriceRange("JPY", 150.456), {1.0, 1'504'560.0}},
        {"Google Play in dong at the rate", googlePlayPriceRange("VND", 26'300.0), {1.0, 263'000'000.0}},
        {"Google Play without a rate", googlePlayPriceRange("EUR"), {0.01, kHighestAmountOfAnyCurrency}},
        {"Google Play with a rate of 0", googlePlayPriceRange("EUR", 0.0), {0.01, kHighestAmountOfAnyCurrency}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.range, c.expected);
    }
    const StorePriceRange euros = googlePlayPriceRange("EUR", 0.853);
    // holds includes both bounds and rejects NaN: 0.01 and 8,530 are inside, while 0 and 8,530.01
    // are not.
    EXPECT_TRUE(euros.holds(0.01));
    EXPECT_FALSE(euros.holds(0.0));
    EXPECT_TRUE(euros.holds(8'530.0));
    EXPECT_FALSE(euros.holds(8'530.01));
    EXPECT_FALSE(euros.holds(std::numeric_limits<double>::quiet_NaN()));
}

// The lowest and highest price of each store are inside its range, the amounts just beyond them
// outside: the App Store's ladder ends in dollars, Google Play's cent and its top.
TEST(StorePriceRange, EachStoresBoundsAreInsideAndJustBeyondThemOutside)
{
    struct Case {
        const char* name;
        StorePlatform store;
        const char* currency;
        double amount;
        bool inside;
    };
    // The App Store range runs from its lowest point, 0.29, to its highest, 10,000 dollars. Google
    // Play runs from 0.01 to 10,000 in dollars, but in yen it starts at one whole yen, so 0.9 yen
    // is outside.
    const std::vector<Case> cases{
        {"App Store below its lowest point", StorePlatform::apple, "USD", 0.28, false},
        {"App Store at its lowest point", StorePlatform::apple, "USD", 0.29, true},
        {"App Store at its highest point", StorePlatform::apple, "USD", 10'000.0, true},
        {"App Store above its highest point", StorePlatform::apple, "USD", 10'000.01, false},
        {"Google Play below the cent", StorePlatform::google, "USD", 0.009, false},
        {"Google Play at the cent", StorePlatform::google, "USD", 0.01, true},
        {"Google Play at its top", StorePlatform::google, "USD", 10'000.0, true},
        {"Google Play above its top", StorePlatform::google, "USD", 10'000.01, false},
        {"Google Play below one yen", StorePlatform::google, "JPY", 0.9, false},
        {"Google Play at one yen", StorePlatform::google, "JPY", 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isWithinPriceRange(c.amount, c.store, c.currency), c.inside);
    }
}

// Every field that takes a price refuses, as it is typed, what lies below the store's lowest or
// above its highest, and names the field and the bound; the rows just inside are taken.
TEST(StorePriceRange, TypedPricesAreRefusedOutsideTheRangeWithTheBoundNamed)
{
    // The expected texts hold amounts in en-US form, such as "$10,000.00" and "€0.01". The test
    // pins that locale and puts the previous one back at the end.
    const std::string previous = formatLocale();
    setFormatLocale("en-US");
    struct Case {
        const char* name;
        NumberEntryBound bound;
        const char* typed;
        std::optional<UserText> problem;
    };
    // The two stores' base bounds differ at the low end but share one too-high text, since both
    // tops are $10,000.00. A Google Play price for a euro region has its own too-low key.
    const NumberEntryBound appleBase = bulkPriceBound(StorePlatform::apple);
    const NumberEntryBound googleBase = bulkPriceBound(StorePlatform::google);
    const NumberEntryBound euros = googlePriceBound("eur");
    const UserText appleTooLow{.key = "common.number_entry.us_base_price_too_low", .args = {{"lowest", "$0.29"}}};
    const UserText googleTooLow{.key = "common.number_entry.us_base_price_too_low", .args = {{"lowest", "$0.01"}}};
    const UserText baseTooHigh{.key = "common.number_entry.us_base_price_too_high",
                               .args = {{"highest", "$10,000.00"}}};
    const UserText eurosTooLow{.key = "common.number_entry.new_price_too_low", .args = {{"lowest", "€0.01"}}};
    // The euro region bound is built without a rate, and 10000000000.01 is refused with whatever
    // text numberAboveBoundText gives for that bound.
    const std::vector<Case> cases{
        {"App Store base just below the lowest point", appleBase, "0.28", appleTooLow},
        {"App Store base at the lowest point", appleBase, "0.29", std::nullopt},
        {"App Store base at the highest point", appleBase, "10000", std::nullopt},
        {"App Store base above the highest point", appleBase, "10000.01", baseTooHigh},
        {"Google Play base below the cent", googleBase, "0.001", googleTooLow},
        {"Google Play base at the cent", googleBase, "0.01", std::nullopt},
        {"Google Play base above its top", googleBase, "10000.01", baseTooHigh},
        {"Google Play region price below the cent", euros, "0.004", eurosTooLow},
        {"Google Play region price at the cent", euros, "0.01", std::nullopt},
        {"Google Play region price above any currency's bound", euros, "10000000000.01", numberAboveBoundText(euros)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numberEntryProblem(c.typed, NumberEntryRule::aboveZero, false, c.bound), c.problem);
    }
    // The dialog takes what its field accepts, and nothing below the cent.
    EXPECT_EQ(googlePriceDialogValue("0.004", std::nullopt, false, euros.highest, euros.lowest), std::nullopt);
    EXPECT_EQ(googlePriceDialogValue("0.01", std::nullopt, false, euros.highest, euros.lowest), 0.01);
    EXPECT_EQ(googlePriceDialogValue("0.00", 0.004, false, euros.highest, euros.lowest), std::nullopt);
    setFormatLocale(previous);
}

}  // namespace
}  // namespace ferrolin
