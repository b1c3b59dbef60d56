#pragma once

#include <string_view>

#include "foundation/enum_table.h"

namespace ferrolin {

// What part of the system a reported failure belongs to (declaration order is kept).
enum class ErrorCategory { network, api, database, ui, auth, storage, general, initialization, dataExport };

inline constexpr EnumTable<ErrorCategory, 9> kErrorCategoryNames{{
    {ErrorCategory::network, "network"},
    {ErrorCategory::api, "api"},
    {ErrorCategory::database, "database"},
    {ErrorCategory::ui, "ui"},
    {ErrorCategory::auth, "auth"},
    {ErrorCategory::storage, "storage"},
    {ErrorCategory::general, "general"},
    {ErrorCategory::initialization, "initialization"},
    {ErrorCategory::dataExport, "export"},
}};

[[nodiscard]] constexpr std::string_view name(ErrorCategory value)
{
    return enumName(kErrorCategoryNames, value);
}
[[nodiscard]] inline ErrorCategory errorCategoryFromName(std::string_view text)
{
    return enumFromName(kErrorCategoryNames, text, "ErrorCategory");
}

}  // namespace ferrolin
