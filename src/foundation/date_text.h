#pragma once

#include <string>
#include <string_view>

#include "foundation/date_time.h"

namespace ferrolin {

// Short date texts of the pricing editor, in a locale given as an ICU / BCP 47 id ("en-US").

// Year, abbreviated month and day in the locale's order ("yMMMd": "Jun 1, 2025" in en-US), of
// the value's own calendar fields: no change of time zone.
[[nodiscard]] std::string formatShortDate(const DateTime& date, std::string_view locale);

// The value in local time: its short date, " • " and the 24-hour time as two-digit hour and
// minute ("Jun 1, 2025 • 07:05").
[[nodiscard]] std::string formatShortDateTime(const DateTime& dateTime, std::string_view locale);

}  // namespace ferrolin
