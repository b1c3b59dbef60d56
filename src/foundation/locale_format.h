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
// the currency's symbol and its standard number of decimals ("$9.99", "¥1,200", "9,99 €"),
// halves rounded away from zero. The code is trimmed and upper-cased; a blank code means "USD".
// A code that is not an ISO 4217 currency is shown as the code, one blank and the amount with 2
// decimals in the locale's number format ("EURO 1.00").
[[nodiscard]] std::string formatMoney(double amount, std::string_view code, std::string_view locale);
[[nodiscard]] std::string formatMoney(double amount, std::string_view code);

// How many money formatters have been made: one per locale and code, kept for the process.
[[nodiscard]] std::size_t moneyFormatterCount();

// Reads a number the user typed, in any locale's way: "." and "," are both taken as the decimal
// point ("9,99" and "9.99"), and so is the Arabic decimal separator ("٩٫٩٩"); Arabic-Indic and
// other Unicode decimal digits count as digits. Grouping is read where it cannot be a decimal
// point: before a decimal point of the other kind ("1.234,5", "1,234.5"), a separator repeated
// between groups of three ("1.234.567"), or a no-break space, narrow no-break space or
// apostrophe ("1 234,5", "1'234.5"). Blanks around the number are ignored; none for an empty
// text, a sign alone, exponents or anything else that is not one such number.
[[nodiscard]] std::optional<double> parseTypedNumber(std::string_view text);

// The name of a region (ISO 3166-1 alpha-2) in the locale's language: "Deutschland" for "DE" in
// de-DE. None when ICU knows no name for it.
[[nodiscard]] std::optional<std::string> regionDisplayName(std::string_view iso2, std::string_view locale);

}  // namespace ferrolin
