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

}  // namespace ferrolin
