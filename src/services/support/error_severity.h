/*
 * Lists the grades of a report from debug up to critical, maps each to a lowercase name both ways
 * through one table, and gives look() a label and emoji for report text.
 */
#pragma once

#include <string_view>

#include "foundation/enum_table.h"

namespace ferrolin {

// How grave a reported failure is (declaration order is kept).
enum class ErrorSeverity { debug, info, warning, error, critical };

inline constexpr EnumTable<ErrorSeverity, 5> kErrorSeverityNames{{
    {ErrorSeverity::debug, "debug"},
    {ErrorSeverity::info, "info"},
    {ErrorSeverity::warning, "warning"},
    {ErrorSeverity::error, "error"},
    {ErrorSeverity::critical, "critical"},
}};

[[nodiscard]] constexpr std::string_view name(ErrorSeverity value)
{
    return enumName(kErrorSeverityNames, value);
}
[[nodiscard]] inline ErrorSeverity errorSeverityFromName(std::string_view text)
{
    return enumFromName(kErrorSeverityNames, text, "ErrorSeverity");
}

// How a report shows the severity: its label ("ERROR") and emoji.
struct ErrorSeverityLook {
    std::string_view label;
    std::string_view emoji;
};

[[nodiscard]] constexpr ErrorSeverityLook look(ErrorSeverity value)
{
    switch (value) {
    case ErrorSeverity::debug:
        return {"DEBUG", "\U0001F50D"};
    case ErrorSeverity::info:
        // The info and warning emojis end in U+FE0F, a variation selector, so each is two code
        // points.
        return {"INFO", "\u2139\uFE0F"};
    case ErrorSeverity::warning:
        return {"WARNING", "\u26A0\uFE0F"};
    case ErrorSeverity::error:
        return {"ERROR", "\u274C"};
    case ErrorSeverity::critical:
        return {"CRITICAL", "\U0001F525"};
    }
    // An out-of-range value falls through the switch and gets an empty label and emoji.
    return {};
}

}  // namespace ferrolin
