#pragma once

#include <optional>
#include <string_view>

#include "models/user_text.h"

namespace ferrolin {

// What a field that takes a price or a factor says under itself about a typed text. The text is
// read as parseTypedNumber reads it: either decimal mark, the locale's grouping.
enum class NumberEntryRule {
    aboveZero,          // a price or a factor: 0 and less are refused
    blankOrZeroOrMore,  // an optional lower bound: empty is "none", 0 is allowed
};

// None when the text is a number the rule allows; else the sentence that says what is wrong:
// not a number (with an example in the format locale's way, "9.99" or "9,99"), or not above 0.
[[nodiscard]] std::optional<UserText> numberEntryProblem(std::string_view text, NumberEntryRule rule);

}  // namespace ferrolin
