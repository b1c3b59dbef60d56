/*
 * Tests locale-aware writing of dates, times, numbers, percentages and money, and reading of typed
 * numbers. Each function takes a locale tag, or in its shorter form uses the global format locale;
 * tests that change that locale restore the previous tag. Every tested locale keeps Western digits
 * and Gregorian years. The reader resolves a lone mark from the locale and the field's rules, and
 * the money helpers pick decimals from the code and the amount.
 */
#include "foundation/locale_format.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

struct LocaleCase {
    const char* locale;
    const char* expected;
};

class LocalDateTimeFormat : public ::testing::TestWithParam<LocaleCase> { };

TEST_P(LocalDateTimeFormat, WritesTheShortDateAndTwentyFourHourTime)
{
    // DateTime::local builds the wall clock in the machine's zone, so the text is the same in any
    // zone the tests run in.
    EXPECT_EQ(formatLocalDateTime(DateTime::local(2025, 3, 3, 14, 5), GetParam().locale), GetParam().expected);
}

// Even en-US writes 14:05, so the time is 24-hour in every row.
INSTANTIATE_TEST_SUITE_P(Locales, LocalDateTimeFormat,
                         ::testing::Values(LocaleCase{"en-US", "Mar 3, 2025, 14:05"},
                                           LocaleCase{"de-DE", "3. M\u00e4rz 2025, 14:05"},
                                           LocaleCase{"en-GB", "3 Mar 2025, 14:05"},
                                           LocaleCase{"ja-JP", "2025\u5e743\u67083\u65e5 14:05"},
                                           // Gregorian years and Western digits, not the Hijri or
                                           // Buddhist calendar and Arabic-Indic digits.
                                           LocaleCase{"th-TH", "3 \u0e21\u0e35.\u0e04. 2025 14:05 \u0e19."},
                                           LocaleCase{"ar-SA", "3 \u0645\u0627\u0631\u0633 2025\u060c 14:05"}));

// A UTC instant shows at the local wall clock it falls on. Comparing against that wall clock
// rebuilt with DateTime::local keeps the test valid in any zone.
TEST(LocalDateTimeFormatMoment, ShowsAUtcMomentAsTheLocalWallClock)
{
    const DateTime moment = DateTime::utc(2025, 3, 3, 23, 30);
    const DateTime local = moment.toLocal();
    const DateTime sameWallClock
        = DateTime::local(local.year(), local.month(), local.day(), local.hour(), local.minute());
    EXPECT_EQ(formatLocalDateTime(moment, "en-US"), formatLocalDateTime(sameWallClock, "en-US"));
}

// The one-argument form follows de-DE once it is set, keeping 09:07's leading zero. The previous
// tag is restored before the unknown-tag check, which passes its tag explicitly and gets the en-US
// text.
TEST(LocalDateTimeFormatMoment, FollowsTheLocaleSetOnceAndFallsBackToEnglishForAnUnknownTag)
{
    const std::string previous = formatLocale();
    setFormatLocale("de-DE");
    EXPECT_EQ(formatLocalDateTime(DateTime::local(2025, 3, 3, 9, 7)), "3. M\u00e4rz 2025, 09:07");
    setFormatLocale(previous);
    EXPECT_EQ(formatLocalDateTime(DateTime::local(2025, 3, 3, 9, 7), "not a locale!"), "Mar 3, 2025, 09:07");
}

// Hours and minutes only, two digits each, with a UTC instant first converted to the local wall
// clock.
TEST(LocalDateTimeFormatMoment, WritesTheLocalTimeAloneInTwentyFourHours)
{
    EXPECT_EQ(formatLocalTime(DateTime::local(2025, 3, 3, 14, 5), "en-US"), "14:05");
    EXPECT_EQ(formatLocalTime(DateTime::local(2025, 3, 3, 9, 7), "de-DE"), "09:07");
    const DateTime moment = DateTime::utc(2025, 3, 3, 23, 30);
    const DateTime local = moment.toLocal();
    EXPECT_EQ(formatLocalTime(moment, "en-US"),
              formatLocalTime(DateTime::local(local.year(), local.month(), local.day(), local.hour(), local.minute()),
                              "en-US"));
}

struct NumberCase {
    const char* locale;
    const char* number;   // 1234.5 with two decimals
    const char* count;    // 12345
    const char* percent;  // +12.5 with the sign shown
    const char* money;    // 9.99 EUR
};

// Checks each adjacent byte pair for a 0xD9 lead byte followed by 0xA0 to 0xA9. The loop stops one
// byte short of the end, so text under two bytes gives false.
bool hasArabicIndicDigit(const std::string& text)
{
    // U+0660 … U+0669 in UTF-8.
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] == '\xD9' && text[at + 1] >= '\xA0' && text[at + 1] <= '\xA9') {
            return true;
        }
    }
    return false;
}

class LocaleNumberFormat : public ::testing::TestWithParam<NumberCase> { };

// The scan also covers the date text, so the Western-digit rule is checked across all five
// formatters, not only the expected strings.
TEST_P(LocaleNumberFormat, WritesNumbersCountsPercentagesAndMoneyInOneDigitSystem)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(formatNumber(1234.5, 2, c.locale), c.number);
    EXPECT_EQ(formatCount(12345, c.locale), c.count);
    EXPECT_EQ(formatPercent(12.5, 1, true, c.locale), c.percent);
    EXPECT_EQ(formatMoney(9.99, "EUR", c.locale), c.money);
    // Every digit of every text is a Western one, whatever the locale's own default.
    for (const std::string& text :
         {formatNumber(1234.5, 2, c.locale), formatCount(12345, c.locale), formatPercent(12.5, 1, true, c.locale),
          formatMoney(9.99, "EUR", c.locale), formatLocalDateTime(DateTime::local(2025, 3, 3, 14, 5), c.locale)}) {
        EXPECT_FALSE(hasArabicIndicDigit(text)) << text;
    }
}

// de-DE puts a no-break space before % and €, with € after the amount. ar-SA adds direction marks
// but keeps 1,234.50.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleNumberFormat,
                         ::testing::Values(NumberCase{"en-US", "1,234.50", "12,345", "+12.5%", "\u20ac9.99"},
                                           NumberCase{"de-DE", "1.234,50", "12.345", "+12,5\u00a0%",
                                                      "9,99\u00a0\u20ac"},
                                           NumberCase{"ja-JP", "1,234.50", "12,345", "+12.5%", "\u20ac9.99"},
                                           NumberCase{"th-TH", "1,234.50", "12,345", "+12.5%", "\u20ac9.99"},
                                           NumberCase{"ar-SA", "1,234.50", "12,345", "\u200e+12.5\u066a",
                                                      "\u200f9.99\u00a0\u2066\u20ac\u2069"}));

TEST(LocaleNumberFormatEdges, IsolatesTheCurrencySymbolInARightToLeftLocale)
{
    // "US$" keeps its "$" after "US" inside Arabic or Hebrew text.
    EXPECT_EQ(formatMoney(1.99, "USD", "ar-SA"), "\u200f1.99\u00a0\u2066US$\u2069");
    EXPECT_NE(formatMoney(1.99, "USD", "he-IL").find("\u2066"), std::string::npos);
    EXPECT_EQ(formatMoney(1.99, "USD", "en-GB"), "US$1.99");
}

// Halves round away from zero: 0.05 becomes 0.1 and -3.25 becomes -3.3. The plus sign appears only
// when asked and not at zero. The double nearest 2.675 lies just below it, yet the text is 2.68,
// unlike fixedNumberText, which rounds the binary value.
TEST(LocaleNumberFormatEdges, RoundsHalvesAwayFromZeroAndSignsOnlyWhenAsked)
{
    struct Case {
        double percent;
        bool showPlus;
        const char* expected;
    };
    for (const Case& c : {Case{0.05, false, "0.1%"}, Case{-0.05, true, "-0.1%"}, Case{0.0, true, "0.0%"},
                          Case{12.5, false, "12.5%"}, Case{-3.25, false, "-3.3%"}}) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(formatPercent(c.percent, 1, c.showPlus, "en-US"), c.expected);
    }
    EXPECT_EQ(formatNumber(2.675, 2, "en-US"), "2.68");
    EXPECT_EQ(formatNumber(0.81234, 4, "de-DE"), "0,8123");
    // The code is trimmed and its case ignored. An unknown code like EURO is written before the
    // amount with a space and two decimals. An empty code in en-US writes dollars, with 0.125
    // rounding up to 0.13.
    EXPECT_EQ(formatMoney(1200, " jpy ", "ja-JP"), "\uffe51,200");
    EXPECT_EQ(formatMoney(1, "EURO", "de-DE"), "EURO 1,00");
    EXPECT_EQ(formatMoney(0.125, "", "en-US"), "$0.13");
}

// EXPECT failures do not return early, so the restore at the end still runs and later tests see
// the old locale.
TEST(LocaleNumberFormatEdges, OneArgumentFormsFollowTheFormatLocale)
{
    const std::string previous = formatLocale();
    setFormatLocale("de-DE");
    EXPECT_EQ(formatNumber(9.5, 2), "9,50");
    EXPECT_EQ(formatPercent(-4.0, 0, true), "-4\u00a0%");
    EXPECT_EQ(formatMoney(10.99, "EUR"), "10,99\u00a0\u20ac");
    setFormatLocale(previous);
}

// Either mark is taken as decimal, and a mark groups only where a decimal reading is ruled out.
// With both marks the last is the decimal, and a repeated mark groups. Surrounding spaces are
// trimmed, while exponents, currency symbols, doubled signs and uneven groups such as 1,23,4 give
// nullopt.
TEST(TypedNumber, TakesEitherDecimalMarkAndGroupingOnlyWhereItCannotBeThePoint)
{
    struct Case {
        const char* typed;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"9,99", 9.99},
        {"9.99", 9.99},
        {"  12 ", 12.0},
        {"-3,5", -3.5},
        {"+2", 2.0},
        {",5", 0.5},
        {"1.234,5", 1234.5},
        {"1,234.5", 1234.5},
        {"1.234.567", 1234567.0},
        {"1\u00a0234,5", 1234.5},
        {"1'234.5", 1234.5},
        {"\u0669\u066b\u0669\u0669", 9.99},  // Arabic-Indic digits and decimal separator
        {"", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"9.99 \u20ac", std::nullopt},
        {"1e5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,23,4", std::nullopt},
        {"1.234,5,6", std::nullopt},
        {"1,234.567,8", std::nullopt},
        {"1,2'3", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(parseTypedNumber(c.typed), c.expected);
    }
}

// The second value is set in these rows when a lone mark before exactly three digits could have
// been read either way, so the locale decided. en-US reads 1,500 as 1500 and 1.500 as 1.5, with
// de-DE the reverse. 2,5 and 0,500 cannot group, so they are decimal and not flagged.
TEST(TypedNumber, ReadsASingleMarkAsTheLocaleReadsIt)
{
    struct Case {
        const char* locale;
        const char* typed;
        std::optional<TypedNumber> expected;
        TypedNumberRules rules = {};
    };
    // wholeUnits refuses a real fraction. 1.500 in en-US is 1500 unflagged because 1.5 is not
    // whole, but 2.000 stays flagged because 2 and 2000 are both whole. ko-KR 0.500 is neither
    // whole nor a valid group, so it fails.
    const TypedNumberRules whole{.wholeUnits = true};
    const TypedNumberRules noGrouping{.grouping = false};
    // 401 digits, beyond a double's range, so reading it gives nullopt.
    const std::string huge = "1" + std::string(400, '0');
    const Case cases[] = {
        // The grouping mark before three digits groups; the decimal mark is decimal.
        {"en-US", "1,500", TypedNumber{1500.0, true}},
        {"en-US", "12,000", TypedNumber{12000.0, true}},
        {"de-DE", "1.500", TypedNumber{1500.0, true}},
        {"en-US", "1.500", TypedNumber{1.5, true}},
        {"de-DE", "1,500", TypedNumber{1.5, true}},
        {"en-US", "1.5", TypedNumber{1.5, false}},
        {"de-DE", "1,5", TypedNumber{1.5, false}},
        // A mark that cannot group is the decimal mark in every locale.
        {"en-US", "2,5", TypedNumber{2.5, false}},
        {"de-DE", "1.25", TypedNumber{1.25, false}},
        {"en-US", "0,500", TypedNumber{0.5, false}},
        {"en-US", "1234,567", TypedNumber{1234.567, false}},
        // Both marks, a repeated mark, India's grouping.
        {"de-DE", "1,234.56", TypedNumber{1234.56, false}},
        {"en-US", "1.234,56", TypedNumber{1234.56, false}},
        {"de-DE", "1.234.567", TypedNumber{1234567.0, false}},
        {"hi-IN", "1,23,456.78", TypedNumber{123456.78, false}},
        {"hi-IN", "12,34,56,789", TypedNumber{123456789.0, false}},
        {"en-US", "1,23,456.78", TypedNumber{123456.78, false}},
        {"hi-IN", "12,345", TypedNumber{12345.0, true}},
        // French groups with a narrow no-break space; "." is not its grouping mark.
        {"fr-FR", "1\u202f234,56", TypedNumber{1234.56, false}},
        {"fr-FR", "1 234,56", TypedNumber{1234.56, false}},
        {"fr-FR", "1,500", TypedNumber{1.5, true}},
        {"fr-FR", "1.500", TypedNumber{1.5, true}},
        {"de-CH", "1\u2019234.5", TypedNumber{1234.5, false}},
        {"ar-SA", "\u0661\u066c\u0662\u0663\u0664\u066b\u0665", TypedNumber{1234.5, false}},
        {"sv-SE", "\u22121\u00a0234,5", TypedNumber{-1234.5, false}},
        // A currency without minor units: no decimals, and a mark before three digits groups.
        {"ja-JP", "1,500", TypedNumber{1500.0, false}, whole},
        {"en-US", "1.500", TypedNumber{1500.0, false}, whole},
        {"de-DE", "1,500", TypedNumber{1500.0, false}, whole},
        {"en-US", "2.000", TypedNumber{2000.0, true}, whole},
        {"en-US", "1,200.00", TypedNumber{1200.0, false}, whole},
        {"ja-JP", "1200", TypedNumber{1200.0, false}, whole},
        {"ja-JP", "1.5", std::nullopt, whole},
        {"en-US", "1,200.50", std::nullopt, whole},
        {"ko-KR", "0.500", std::nullopt, whole},
        // A field without grouping (a factor) reads its one mark as the decimal mark.
        {"de-DE", "1.125", TypedNumber{1.125, false}, noGrouping},
        {"en-US", "1,125", TypedNumber{1.125, false}, noGrouping},
        // Garbage.
        {"en-US", "1,5,00", std::nullopt},
        {"de-DE", "1.50.0", std::nullopt},
        {"hi-IN", "1,2,34,567", std::nullopt},
        {"en-US", "1 5", std::nullopt},
        {"en-US", "1.5.", std::nullopt},
        {"en-US", ".", std::nullopt},
        {"en-US", "'5", std::nullopt},
        {"en-US", "$1,500", std::nullopt},
        {"en-US", "1,500 USD", std::nullopt},
        {"en-US", "0x10", std::nullopt},
        {"en-US", "1\u066b5\u066b0", std::nullopt},
        {"en-US", huge.c_str(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed);
        EXPECT_EQ(readTypedNumber(c.typed, c.locale, c.rules), c.expected);
    }
}

// The same text gives 1500 in de-DE and 1.5 in en-US.
TEST(TypedNumber, OneArgumentFormReadsInTheFormatLocale)
{
    const std::string previous = formatLocale();
    setFormatLocale("de-DE");
    EXPECT_EQ(parseTypedNumber("1.500"), 1500.0);
    EXPECT_EQ(parseTypedNumber("1,500"), 1.5);
    setFormatLocale("en-US");
    EXPECT_EQ(parseTypedNumber("1.500"), 1.5);
    EXPECT_EQ(parseTypedNumber("1,500"), 1500.0);
    setFormatLocale(previous);
}

// An empty or unknown code, like EURO, falls back to 2 digits.
TEST(CurrencyFractionDigits, AreIcusForTheCurrency)
{
    for (const auto& [code, digits] : std::vector<std::pair<std::string, int>>{
             {"USD", 2}, {" eur ", 2}, {"JPY", 0}, {"KRW", 0}, {"KWD", 3}, {"", 2}, {"EURO", 2}}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(currencyFractionDigits(code), digits);
    }
}

// One formatter for every price shown: a whole price of a currency the stores price in whole
// units shows no decimals, as the yen does, whatever decimals ICU gives the currency; a price
// with a fraction, and every price of another currency, keeps the currency's decimals.
TEST(MoneyDecimals, AWholePriceOfAWholeUnitCurrencyShowsNone)
{
    struct Case {
        double amount;
        const char* code;
        const char* locale;
        int digits;
        const char* shown;
    };
    for (const Case& c : {
             Case{882, "KZT", "en-US", 0, "KZT\u00a0882"},
             Case{882, " kzt ", "de-DE", 0, "882\u00a0KZT"},
             Case{882.5, "KZT", "en-US", 2, "KZT\u00a0882.50"},
             Case{882.004, "KZT", "en-US", 0, "KZT\u00a0882"},  // whole at the currency's decimals
             Case{24879, "IDR", "en-US", 0, "IDR\u00a024,879"},
             Case{30, "TWD", "en-US", 0, "NT$30"},
             Case{486, "JPY", "en-US", 0, "\u00a5486"},
             Case{486, "JPY", "ja-JP", 0, "\uffe5486"},
             Case{5, "USD", "en-US", 2, "$5.00"},
             Case{18.99, "AED", "en-US", 2, "AED\u00a018.99"},
             Case{1.5, "KWD", "en-US", 3, "KWD\u00a01.500"},
             Case{2, "EURO", "en-US", 2, "EURO 2.00"},
         }) {
        SCOPED_TRACE(std::string(c.code) + " " + c.locale);
        // 882.004 counts as whole because at KZT's two digits it rounds to 882.00. USD 5 keeps 2
        // because USD is not priced in whole units, and formatMoney uses the same count.
        EXPECT_EQ(moneyFractionDigits(c.amount, c.code), c.digits);
        EXPECT_EQ(formatMoney(c.amount, c.code, c.locale), c.shown);
    }
    // " kzt " shows that the check trims and ignores case.
    EXPECT_TRUE(pricesInWholeUnits(" kzt "));
    EXPECT_TRUE(pricesInWholeUnits("IDR"));
    EXPECT_FALSE(pricesInWholeUnits("USD"));
    EXPECT_FALSE(pricesInWholeUnits("AED"));
}

}  // namespace
}  // namespace ferrolin
