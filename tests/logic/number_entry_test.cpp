/*
 * Tests the number-entry helpers. They check why a typed price or factor is refused, how an
 * ambiguous text was read, whether shown numbers read back as the same value, and how typed text
 * is rewritten when the language changes. Several tests change the format locale read by
 * formatLocale and put the previous one back at their end. The expected examples and money texts
 * therefore depend on which format locale is in effect. The round-trip test runs every offered
 * language through formatNumber, formatCount and the readers.
 */
#include "logic/number_entry.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/locale_format.h"
#include "logic/settings/language_options.h"

namespace ferrolin {
namespace {

TEST(NumberEntry, SaysWhatIsWrongWithATypedPriceOrFactor)
{
    // This test sets no format locale, so the example "9.99" assumes the one in effect when it
    // runs.
    const UserText notANumber{.key = "common.number_entry.not_a_number", .args = {{"example", "9.99"}}};
    const UserText notAboveZero{.key = "common.number_entry.above_zero", .args = {}};
    struct Case {
        const char* typed;
        NumberEntryRule rule;
        std::optional<UserText> problem;
    };
    // Both "9,99" and " 1.234,5 " are expected to be taken, so surrounding spaces and either
    // decimal mark are accepted. A trailing currency sign makes the text no number. aboveZero
    // refuses zero and negatives with the above_zero key. blankOrZeroOrMore accepts empty text and
    // zero, but a negative still gets the above_zero key.
    const Case cases[] = {
        {"9,99", NumberEntryRule::aboveZero, std::nullopt},
        {" 1.234,5 ", NumberEntryRule::aboveZero, std::nullopt},
        {"", NumberEntryRule::aboveZero, notANumber},
        {"9.99 $", NumberEntryRule::aboveZero, notANumber},
        {"0", NumberEntryRule::aboveZero, notAboveZero},
        {"-2", NumberEntryRule::aboveZero, notAboveZero},
        {"", NumberEntryRule::blankOrZeroOrMore, std::nullopt},
        {"0,00", NumberEntryRule::blankOrZeroOrMore, std::nullopt},
        {"-0,5", NumberEntryRule::blankOrZeroOrMore, notAboveZero},
        {"abc", NumberEntryRule::blankOrZeroOrMore, notANumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(numberEntryProblem(c.typed, c.rule), c.problem);
    }
}

// A number above the field's bound is refused by a sentence that names the field and the bound
// in the format locale's way; the bound itself and anything below it are taken.
TEST(NumberEntry, RefusesANumberAboveTheFieldsBoundNamingBoth)
{
    // Saves the format locale so it can be restored. The checks here are all EXPECTs, so the test
    // always reaches the restore at its end.
    const std::string previous = formatLocale();
    setFormatLocale("en-US");
    // A bound pairs a field with its highest value and, for prices, a currency. The field picks
    // the message key and the currency formats the bound, e.g. 10000 USD in en-US as "$10,000.00".
    // The factor has no currency and its bound shows as "100".
    const NumberEntryBound usBase{.field = NumberEntryField::usBasePrice, .highest = 10'000.0, .currencyCode = "USD"};
    const NumberEntryBound newPrice{
        .field = NumberEntryField::newPrice, .highest = 10'000'000'000.0, .currencyCode = "IDR"};
    const NumberEntryBound factor{.field = NumberEntryField::factor, .highest = 100.0};
    const NumberEntryBound minimum{.field = NumberEntryField::minimumPrice, .highest = 10'000.0, .currencyCode = "USD"};
    const UserText usBaseTooHigh{.key = "common.number_entry.us_base_price_too_high",
                                 .args = {{"highest", "$10,000.00"}}};
    const UserText newPriceTooHigh{.key = "common.number_entry.new_price_too_high",
                                   .args = {{"highest", formatMoney(10'000'000'000.0, "IDR")}}};
    const UserText factorTooHigh{.key = "common.number_entry.factor_too_high", .args = {{"highest", "100"}}};
    const UserText minimumTooHigh{.key = "common.number_entry.minimum_price_too_high",
                                  .args = {{"highest", "$10,000.00"}}};
    struct Case {
        const char* typed;
        NumberEntryBound bound;
        std::optional<UserText> problem;
    };
    // Twenty-digit texts are expected to be read as numbers above the bound and refused with the
    // too-high message, not as no number. "10,000" equals the bound and is taken, while
    // "10,000.01" is refused. A zero factor gets the above-zero message, not the bound's.
    const Case cases[] = {
        {"12345678901234567890", usBase, usBaseTooHigh},
        {"99999999999999999999.99", usBase, usBaseTooHigh},
        {"10,000.01", usBase, usBaseTooHigh},
        {"10,000", usBase, std::nullopt},
        {"9,999.99", usBase, std::nullopt},
        {"10000000001", newPrice, newPriceTooHigh},
        {"10000000000", newPrice, std::nullopt},
        {"100.0001", factor, factorTooHigh},
        {"100", factor, std::nullopt},
        {"0", factor, UserText{.key = "common.number_entry.above_zero", .args = {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(numberEntryProblem(c.typed, NumberEntryRule::aboveZero, false, c.bound), c.problem);
    }
    EXPECT_EQ(numberEntryProblem("10,000.01", NumberEntryRule::blankOrZeroOrMore, false, minimum), minimumTooHigh);
    // A blank text under blankOrZeroOrMore is accepted even when a bound is given.
    EXPECT_EQ(numberEntryProblem("", NumberEntryRule::blankOrZeroOrMore, false, minimum), std::nullopt);
    setFormatLocale(previous);
}

TEST(NumberEntry, GivesTheExampleInTheFormatLocalesWay)
{
    const std::string previous = formatLocale();
    setFormatLocale("de-DE");
    EXPECT_EQ(numberEntryProblem("x", NumberEntryRule::aboveZero),
              (UserText{.key = "common.number_entry.not_a_number", .args = {{"example", "9,99"}}}));
    setFormatLocale(previous);
}

TEST(NumberEntry, SaysHowAnAmbiguousTextWasRead)
{
    const std::string previous = formatLocale();
    struct Case {
        const char* locale;
        const char* typed;
        const char* currency;
        bool wholeUnits;
        std::optional<std::string> readAs;  // the money text of the reading, none for no line
    };
    // In en-US, "1,500" is expected to read as fifteen hundred and "1.500" as one and a half, each
    // giving a read_as line. In de-DE the marks swap and the money text puts a no-break space
    // before the euro sign. "1,500.00", "1.5", "2,5" and unreadable text give no line. For
    // whole-unit JPY, "1,500" gives no line, while "2.000" is read as two thousand.
    const Case cases[] = {
        {"en-US", "1,500", "USD", false, "$1,500.00"},
        {"en-US", "1.500", "USD", false, "$1.50"},
        {"de-DE", "1.500", "EUR", false, "1.500,00\u00a0\u20ac"},
        {"de-DE", "1,500", "EUR", false, "1,50\u00a0\u20ac"},
        {"en-US", "1,500.00", "USD", false, std::nullopt},
        {"en-US", "1.5", "USD", false, std::nullopt},
        {"en-US", "2,5", "USD", false, std::nullopt},
        {"en-US", "x", "USD", false, std::nullopt},
        {"en-US", "1,500", "JPY", true, std::nullopt},
        {"en-US", "2.000", "JPY", true, "\u00a52,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed);
        // The locale is set per case inside the loop and restored only after the loop.
        setFormatLocale(c.locale);
        const std::optional<UserText> expected = c.readAs
            ? std::optional(UserText{.key = "common.number_entry.read_as", .args = {{"value", *c.readAs}}})
            : std::nullopt;
        EXPECT_EQ(numberEntryReading(c.typed, c.currency, c.wholeUnits), expected);
    }
    setFormatLocale(previous);
}

TEST(NumberEntry, RefusesADecimalPartOfAWholeUnitCurrency)
{
    // With whole units the example becomes "1,200" in both messages. This test sets no format
    // locale, so its texts assume the one in effect.
    const UserText wholeUnits{.key = "common.number_entry.whole_units", .args = {{"example", "1,200"}}};
    const UserText notANumber{.key = "common.number_entry.not_a_number", .args = {{"example", "1,200"}}};
    EXPECT_EQ(numberEntryProblem("1.5", NumberEntryRule::aboveZero, true), wholeUnits);
    EXPECT_EQ(numberEntryProblem("abc", NumberEntryRule::aboveZero, true), notANumber);
    EXPECT_EQ(numberEntryProblem("1,500", NumberEntryRule::aboveZero, true), std::nullopt);
    // A decimal part of only zeros, as in "1200.00", is accepted for a whole-unit currency, while
    // "1.5" is refused.
    EXPECT_EQ(numberEntryProblem("1200.00", NumberEntryRule::aboveZero, true), std::nullopt);
}

// Scales by 10^digits, rounds half away from zero and scales back. For example, rounded(9.99, 0)
// is round(9.99) = 10, and rounded(1234.5, 0) is 1235. EXPECT_DOUBLE_EQ then tolerates the few
// units in the last place left by the division.
double rounded(double value, int digits)
{
    const double scale = std::pow(10.0, digits);
    return std::round(value * scale) / scale;
}

// Whatever a screen shows of a number, in any language the user can choose, types back into a
// field as the same value: plain numbers and prices at their currency's decimals (as the price
// fields start and fill), and counts.
TEST(NumberEntry, WhatTheProgramShowsTypesBackInEveryOfferedLocale)
{
    const std::vector<double> values{0.0,     0.01,  0.5,       1.0,        1.5,        9.99,     12.0,
                                     99.99,   999.0, 1000.0,    1200.0,     1234.5,     12000.0,  12345.67,
                                     -1500.0, -0.25, 123456.78, 1234567.89, 98765432.1, 1000000.0};
    // Under ISO 4217 this list covers zero-decimal (JPY, KRW) and three-decimal (KWD) currencies.
    // The digits still come from currencyFractionDigits, and zero digits switches the reader to
    // whole units.
    const std::vector<std::string> currencies{"USD", "EUR", "JPY", "KRW", "INR", "KWD"};
    // Pins the count of offered languages at 38. A change to that list fails here and stops the
    // test before the loops run.
    ASSERT_EQ(languageOptions().size(), 38U);
    for (const LanguageOption& option : languageOptions()) {
        const std::string locale = option.tag();
        for (const double value : values) {
            for (const int digits : {0, 2, 4}) {
                const std::string shown = formatNumber(value, digits, locale);
                SCOPED_TRACE(locale + " " + shown);
                const std::optional<TypedNumber> typed = readTypedNumber(shown, locale);
                // ASSERT because typed is dereferenced next. It ends the test at the first shown
                // text that cannot be read back.
                ASSERT_TRUE(typed.has_value());
                EXPECT_DOUBLE_EQ(typed->value, rounded(value, digits));
            }
            for (const std::string& currency : currencies) {
                const int digits = currencyFractionDigits(currency);
                const std::string shown = formatNumber(value, digits, locale);
                SCOPED_TRACE(locale + " " + currency + " " + shown);
                const std::optional<TypedNumber> typed = readTypedNumber(shown, locale, {.wholeUnits = digits == 0});
                ASSERT_TRUE(typed.has_value());
                EXPECT_DOUBLE_EQ(typed->value, rounded(value, digits));
            }
        }
        // Counts, including a negative grouped one, go through formatCount and parseTypedNumber
        // and must match exactly.
        for (const long long count : {0LL, 7LL, 1500LL, 12345LL, 1234567LL, -98765LL}) {
            const std::string shown = formatCount(count, locale);
            SCOPED_TRACE(locale + " " + shown);
            EXPECT_EQ(parseTypedNumber(shown, locale), static_cast<double>(count));
        }
    }
}

// A field's typed text follows a language switch: the same value in the new language's marks,
// the typed decimals kept, grouped only where the user grouped it; a text that is no number stays.
TEST(NumberEntry, ATypedNumberIsWrittenAgainInTheNewLanguage)
{
    struct Case {
        const char* from;
        const char* to;
        const char* typed;
        const char* shown;
    };
    // "1,500" in en-US becomes "1.500" in de-DE and "1.500" becomes "1,500", so the grouping or
    // decimal reading follows the source locale. Ungrouped "1500" stays ungrouped and ".5" gains a
    // leading zero. Arabic-Indic digits are read from ar-SA. Texts that are no number come back
    // unchanged. fr-FR groups with a narrow no-break space.
    const Case cases[] = {
        {"en-US", "de-DE", "4.99", "4,99"},
        {"en-US", "de-DE", " 4.90 ", "4,90"},
        {"en-US", "de-DE", "1500", "1500"},
        {"en-US", "de-DE", "1,234.50", "1.234,50"},
        {"en-US", "de-DE", "1,500", "1.500"},
        {"en-US", "de-DE", "1.500", "1,500"},
        {"en-US", "de-DE", "0.00", "0,00"},
        {"en-US", "de-DE", "0", "0"},
        {"en-US", "de-DE", ".5", "0,5"},
        {"de-DE", "en-US", "4,99", "4.99"},
        {"de-DE", "en-US", "1.500", "1,500"},
        {"de-DE", "ja-JP", "12,5", "12.5"},
        {"en-US", "fr-FR", "1,234.5", "1\u202f234,5"},
        {"en-US", "ar-SA", "4.99", nullptr},
        {"ar-SA", "de-DE", "\u0664\u066b\u0669\u0669", "4,99"},
        {"en-US", "de-DE", "", ""},
        {"en-US", "de-DE", "4.99 $", "4.99 $"},
        {"en-US", "en-GB", "4.99", "4.99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " > " + c.to + " " + c.typed);
        const std::string shown = numberEntryInLocale(c.typed, c.from, c.to);
        // A null expected text skips the literal comparison. The value check below still runs for
        // that case.
        if (c.shown != nullptr) {
            EXPECT_EQ(shown, c.shown);
        }
        // Read in the new language it is the value it was in the old one.
        const std::optional<double> before = parseTypedNumber(c.typed, c.from);
        // For a text that is no number, before is empty, and the unchanged text must also read as
        // empty in the new language.
        EXPECT_EQ(parseTypedNumber(shown, c.to), before) << shown;
    }
}

}  // namespace
}  // namespace ferrolin
