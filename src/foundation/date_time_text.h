#pragma once

#include <string>
#include <string_view>

#include "foundation/date_time.h"

namespace ferrolin {

// The value in local time as the locale (an ICU / BCP 47 id, "en-US") writes a date with an
// abbreviated month followed by the 24-hour time: the "yMMMd" skeleton followed by "Hm"
// ("Mar 31, 2025, 10:15" in en-US). An unknown locale writes as en-US does.
[[nodiscard]] std::string formatLocalDateTime(const DateTime& value, std::string_view locale);

}  // namespace ferrolin
