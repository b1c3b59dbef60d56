#include "logic/number_entry.h"

#include "foundation/locale_format.h"
#include "foundation/text.h"

namespace ferrolin {

std::optional<UserText> numberEntryProblem(std::string_view text, NumberEntryRule rule)
{
    if (rule == NumberEntryRule::blankOrZeroOrMore && trim(text).empty()) {
        return std::nullopt;
    }
    const std::optional<double> value = parseTypedNumber(text);
    if (!value) {
        return UserText{.key = "common.number_entry.not_a_number", .args = {{"example", formatNumber(9.99, 2)}}};
    }
    const bool allowed = rule == NumberEntryRule::aboveZero ? *value > 0.0 : *value >= 0.0;
    if (!allowed) {
        return UserText{.key = "common.number_entry.above_zero", .args = {}};
    }
    return std::nullopt;
}

}  // namespace ferrolin
