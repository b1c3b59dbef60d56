#include "logic/number_entry.h"

#include "foundation/locale_format.h"
#include "foundation/text.h"

namespace ferrolin {

namespace {

constexpr double kWholeExample = 1200.0;
constexpr double kDecimalExample = 9.99;

std::optional<TypedNumber> readEntry(std::string_view text, bool wholeUnits)
{
    return readTypedNumber(text, formatLocale(), {.wholeUnits = wholeUnits});
}

}  // namespace

std::optional<UserText> numberEntryProblem(std::string_view text, NumberEntryRule rule, bool wholeUnits)
{
    if (rule == NumberEntryRule::blankOrZeroOrMore && trim(text).empty()) {
        return std::nullopt;
    }
    const std::optional<TypedNumber> value = readEntry(text, wholeUnits);
    if (!value) {
        if (wholeUnits && readEntry(text, false)) {
            return UserText{.key = "common.number_entry.whole_units",
                            .args = {{"example", formatNumber(kWholeExample, 0)}}};
        }
        const std::string example = wholeUnits ? formatNumber(kWholeExample, 0) : formatNumber(kDecimalExample, 2);
        return UserText{.key = "common.number_entry.not_a_number", .args = {{"example", example}}};
    }
    const bool allowed = rule == NumberEntryRule::aboveZero ? value->value > 0.0 : value->value >= 0.0;
    if (!allowed) {
        return UserText{.key = "common.number_entry.above_zero", .args = {}};
    }
    return std::nullopt;
}

std::optional<UserText> numberEntryReading(std::string_view text, std::string_view currencyCode, bool wholeUnits)
{
    const std::optional<TypedNumber> value = readEntry(text, wholeUnits);
    if (!value || !value->ambiguous) {
        return std::nullopt;
    }
    return UserText{.key = "common.number_entry.read_as", .args = {{"value", formatMoney(value->value, currencyCode)}}};
}

}  // namespace ferrolin
