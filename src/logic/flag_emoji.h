#pragma once

#include <string>
#include <string_view>

namespace ferrolin {

// The flag of an alpha-2 territory code as two regional indicator symbols ("fr" → 🇫🇷), after
// trimming and upper-casing; anything that is not exactly two characters long gets the white
// flag. Callers holding an alpha-3 code convert it with iso2ForIso3 first.
[[nodiscard]] std::string flagEmoji(std::string_view code);

}  // namespace ferrolin
