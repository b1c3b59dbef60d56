#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrolin {

// The shortest decimal text that reads back to the same double, with ".0" kept on integral
// values: 9.99 → "9.99", 10 → "10.0", 1e21 → "1e+21". Throws ArgumentError for NaN and
// infinities, which have no such text.
[[nodiscard]] std::string numberText(double value);

// Parses a whole decimal number text (surrounding blanks allowed, nothing else); none otherwise,
// also for "inf", "nan", hexadecimal and numbers beyond the range of the type.
[[nodiscard]] std::optional<double> parseDouble(std::string_view text);
[[nodiscard]] std::optional<long long> parseInteger(std::string_view text);

// Fixed-point text with exactly `fractionDigits` digits after the point, correctly rounded and
// independent of the C locale: 12.5 with 6 digits → "12.500000". Magnitudes of 1e21 or more
// give numberText()'s shortest form ("1e+21"); NaN and infinities read "NaN", "Infinity" and
// "-Infinity".
[[nodiscard]] std::string fixedNumberText(double value, int fractionDigits);

}  // namespace ferrolin
