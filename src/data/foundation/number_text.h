#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrolin {

// The shortest decimal text that reads back to the same double, with ".0" kept on integral
// values: 9.99 → "9.99", 10 → "10.0", 1e21 → "1e+21". Throws ArgumentError for NaN and
// infinities, which have no such text.
[[nodiscard]] std::string numberText(double value);

// Parses a whole decimal number text (surrounding blanks allowed, nothing else); none otherwise.
[[nodiscard]] std::optional<double> parseDouble(std::string_view text);
[[nodiscard]] std::optional<long long> parseInteger(std::string_view text);

} // namespace ferrolin
