#include "foundation/locale_format.h"

#include <optional>
#include <string>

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
    EXPECT_EQ(formatLocalDateTime(DateTime::local(2025, 3, 3, 14, 5), GetParam().locale), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, LocalDateTimeFormat,
                         ::testing::Values(LocaleCase{"en-US", "Mar 3, 2025, 14:05"},
                                           LocaleCase{"de-DE", "3. M\u00e4rz 2025, 14:05"},
                                           LocaleCase{"en-GB", "3 Mar 2025, 14:05"},
                                           LocaleCase{"ja-JP", "2025\u5e743\u67083\u65e5 14:05"},
                                           // Gregorian years and Western digits, not the Hijri or
                                           // Buddhist calendar and Arabic-Indic digits.
                                           LocaleCase{"th-TH", "3 \u0e21\u0e35.\u0e04. 2025 14:05 \u0e19."},
                                           LocaleCase{"ar-SA", "3 \u0645\u0627\u0631\u0633 2025\u060c 14:05"}));

TEST(LocalDateTimeFormatMoment, ShowsAUtcMomentAsTheLocalWallClock)
{
    const DateTime moment = DateTime::utc(2025, 3, 3, 23, 30);
    const DateTime local = moment.toLocal();
    const DateTime sameWallClock
        = DateTime::local(local.year(), local.month(), local.day(), local.hour(), local.minute());
    EXPECT_EQ(formatLocalDateTime(moment, "en-US"), formatLocalDateTime(sameWallClock, "en-US"));
}

TEST(LocalDateTimeFormatMoment, FollowsTheLocaleSetOnceAndFallsBackToEnglishForAnUnknownTag)
{
    const std::string previous = formatLocale();
    setFormatLocale("de-DE");
    EXPECT_EQ(formatLocalDateTime(DateTime::local(2025, 3, 3, 9, 7)), "3. M\u00e4rz 2025, 09:07");
    setFormatLocale(previous);
    EXPECT_EQ(formatLocalDateTime(DateTime::local(2025, 3, 3, 9, 7), "not a locale!"), "Mar 3, 2025, 09:07");
}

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
    EXPECT_EQ(formatMoney(1200, " jpy ", "ja-JP"), "\uffe51,200");
    EXPECT_EQ(formatMoney(1, "EURO", "de-DE"), "EURO 1,00");
    EXPECT_EQ(formatMoney(0.125, "", "en-US"), "$0.13");
}

TEST(LocaleNumberFormatEdges, OneArgumentFormsFollowTheFormatLocale)
{
    const std::string previous = formatLocale();
    setFormatLocale("de-DE");
    EXPECT_EQ(formatNumber(9.5, 2), "9,50");
    EXPECT_EQ(formatPercent(-4.0, 0, true), "-4\u00a0%");
    EXPECT_EQ(formatMoney(10.99, "EUR"), "10,99\u00a0\u20ac");
    setFormatLocale(previous);
}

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

}  // namespace
}  // namespace ferrolin
