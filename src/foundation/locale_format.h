#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/date_time.h"

namespace ferrolin {

// The application's locale formats over ICU, one set for the state and the widgets alike.
// Locales are BCP 47 tags ("en-US", "pt-BR"). Formatters are made once per locale and kept for
// the process.

// The locale the one-argument formatters use: "en-US" until the localization layer sets its
// current locale here (it does so on start-up and on every switch).
void setFormatLocale(std::string_view locale);
[[nodiscard]] std::string formatLocale();

// Every formatter below writes Western digits 0-9 in every locale (Arabic included, where the
// store codes, ids and prices that sit beside them are Western too) and the Gregorian calendar
// in every locale (no Hijri or Buddhist years next to the dates Qt's own widgets show).

// One date-time style for every screen: the locale's short date (see formatShortDate) with the
// 24-hour hour and minute, joined as the locale joins them, of the moment's wall-clock time in
// this machine's time zone: en-US "Mar 3, 2025, 14:05", de-DE "3. März 2025, 14:05".
[[nodiscard]] std::string formatLocalDateTime(const DateTime& moment, std::string_view locale);
[[nodiscard]] std::string formatLocalDateTime(const DateTime& moment);

// A moment's wall-clock time of this machine's time zone as the locale's 24-hour hour and
// minute ("Hm": en-US "14:05").
[[nodiscard]] std::string formatLocalTime(const DateTime& moment, std::string_view locale);

// One short-date style for every screen: year, abbreviated month and day in the locale's order
// ("yMMMd": "Jun 1, 2025" in en-US, "1. Juni 2025" in de-DE), of the value's own calendar
// fields: no change of time zone.
[[nodiscard]] std::string formatShortDate(const DateTime& date, std::string_view locale);

// The value in local time in the one date-time style: the same text as formatLocalDateTime.
[[nodiscard]] std::string formatShortDateTime(const DateTime& dateTime, std::string_view locale);

// A plain number with exactly `fractionDigits` decimals, the locale's separators and grouping,
// halves rounded away from zero: 1234.5 with 2 → en-US "1,234.50", de-DE "1.234,50".
[[nodiscard]] std::string formatNumber(double value, int fractionDigits, std::string_view locale);
[[nodiscard]] std::string formatNumber(double value, int fractionDigits);

// A whole count in the locale's way (grouping included): 12345 → en-US "12,345", de-DE "12.345".
[[nodiscard]] std::string formatCount(long long count, std::string_view locale);
[[nodiscard]] std::string formatCount(long long count);

// A percentage given in percent (12.5 is 12.5 %) with exactly `fractionDigits` decimals, the
// locale's sign, spacing and symbol: en-US "12.5%", de-DE "12,5 %". With `showPlus`, a positive
// value carries its "+" ("+12.5%"); zero never carries a sign.
[[nodiscard]] std::string formatPercent(double percent, int fractionDigits, bool showPlus, std::string_view locale);
[[nodiscard]] std::string formatPercent(double percent, int fractionDigits, bool showPlus = false);

// `amount` (major units) as money of the currency `code` in the locale's currency format, with
// the currency's symbol and the decimals of moneyFractionDigits ("$9.99", "¥1,200", "9,99 €",
// "KZT 882"), halves rounded away from zero. The code is trimmed and upper-cased; a blank code
// means "USD". A code that is not an ISO 4217 currency is shown as the code, one blank and the
// amount with 2 decimals in the locale's number format ("EURO 1.00"). Every price a screen shows
// goes through here, so that one amount reads alike everywhere.
[[nodiscard]] std::string formatMoney(double amount, std::string_view code, std::string_view locale);
[[nodiscard]] std::string formatMoney(double amount, std::string_view code);

// How many money formatters have been made: one per locale and code, kept for the process.
[[nodiscard]] std::size_t moneyFormatterCount();

// The number of decimals ICU gives the currency `code` (trimmed, upper-cased; blank is "USD"): 2
// for "USD" and "EUR", 0 for "JPY" and "KRW", 3 for "KWD"; 2 for a code ICU does not know.
[[nodiscard]] int currencyFractionDigits(std::string_view code);

// Whether the stores price the currency `code` (trimmed, any case) in whole units only: Google
// Play takes no minor units of it ("KZT", "IDR", "TWD", "JPY", …), though ICU may give it some.
[[nodiscard]] bool pricesInWholeUnits(std::string_view code);

// The decimals formatMoney shows `amount` of the currency `code` with: none for an amount that is
// whole (at the currency's decimals) in a currency priced in whole units, so that "KZT 882"
// reads as the stores price it; else currencyFractionDigits.
[[nodiscard]] int moneyFractionDigits(double amount, std::string_view code);

// How a field takes its text.
struct TypedNumberRules {
    // A price in a currency without minor units: the text never has a decimal part (zeros alone,
    // "1200.00", are allowed), so a single "." or "," before exactly three digits groups in
    // every locale ("1.500" is 1500 in en-US) and "1.5" is refused rather than rounded.
    bool wholeUnits = false;
    // False for a field whose own shape has no grouping (a factor: digits, one mark, decimals):
    // its single "." or "," is always the decimal mark.
    bool grouping = true;

    bool operator==(const TypedNumberRules&) const = default;
};

// A typed number and whether the text had a second reading that the field would take too:
// "1,500" is 1500 where "," groups and 1.5 where it is the decimal mark (in whole units, where
// 1.5 is refused, only "1,000" and the like are); a field says how it read such a text.
struct TypedNumber {
    double value = 0.0;
    bool ambiguous = false;

    bool operator==(const TypedNumber&) const = default;
};

// Reads a number the user typed, in the number format of `locale` (a BCP 47 tag), so that
// everything formatNumber and formatCount write reads back as the same value:
// - a single mark that is the locale's grouping mark followed by exactly three digits groups
//   ("1,500" is 1500 in en-US, "1.500" in de-DE); the locale's decimal mark is the decimal mark
//   ("1.5" in en-US, "1,5" in de-DE); a mark that cannot group (not three digits after it:
//   "2,5" in en-US, "1.25" in de-DE) is the decimal mark, whatever the locale;
// - both marks: the last one is the decimal mark and the other groups ("1.234,5", "1,234.5");
// - one mark repeated groups ("1.234.567"); no-break, narrow no-break and plain blanks and
//   apostrophes only ever group ("1 234,5", "1'234.5"); groups are of three, or of two before a
//   last three as India groups ("1,23,456.78");
// - the Arabic decimal and thousands separators are read as such, digits of any script as
//   0-9, U+2212 as "-"; bidirectional marks and blanks around the number are ignored.
// None for an empty text, a sign alone, exponents, symbols or anything else that is not one
// such number, and for a decimal part under `rules.wholeUnits`.
[[nodiscard]] std::optional<TypedNumber> readTypedNumber(std::string_view text, std::string_view locale,
                                                         TypedNumberRules rules = {});

// The value readTypedNumber reads in `locale`, else in the format locale.
[[nodiscard]] std::optional<double> parseTypedNumber(std::string_view text, std::string_view locale);
[[nodiscard]] std::optional<double> parseTypedNumber(std::string_view text);

// The name of a region (ISO 3166-1 alpha-2) in the locale's language: "Deutschland" for "DE" in
// de-DE. None when ICU knows no name for it.
[[nodiscard]] std::optional<std::string> regionDisplayName(std::string_view iso2, std::string_view locale);

}  // namespace ferrolin
