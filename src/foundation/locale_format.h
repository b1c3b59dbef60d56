#pragma once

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

// A moment as the wall-clock time of this machine's time zone, written as the locale's medium
// date followed by the 24-hour hour and minute: en-US "Mar 3, 2025 14:05", de-DE
// "03.03.2025 14:05", pt-BR "3 de mar. de 2025 14:05".
[[nodiscard]] std::string formatLocalDateTime(const DateTime& moment, std::string_view locale);
[[nodiscard]] std::string formatLocalDateTime(const DateTime& moment);

// A moment's wall-clock time of this machine's time zone as the locale's 24-hour hour and
// minute ("Hm": en-US "14:05").
[[nodiscard]] std::string formatLocalTime(const DateTime& moment, std::string_view locale);

// Year, abbreviated month and day in the locale's order ("yMMMd": "Jun 1, 2025" in en-US), of
// the value's own calendar fields: no change of time zone.
[[nodiscard]] std::string formatShortDate(const DateTime& date, std::string_view locale);

// The value in local time: its short date, " • " and the 24-hour time as two-digit hour and
// minute ("Jun 1, 2025 • 07:05").
[[nodiscard]] std::string formatShortDateTime(const DateTime& dateTime, std::string_view locale);

// The name of a region (ISO 3166-1 alpha-2) in the locale's language: "Deutschland" for "DE" in
// de-DE. None when ICU knows no name for it.
[[nodiscard]] std::optional<std::string> regionDisplayName(std::string_view iso2, std::string_view locale);

}  // namespace ferrolin
