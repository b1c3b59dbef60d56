/*
 * Names the areas a reported failure can belong to and gives each two fixed forms: a lowercase
 * name that name() and errorCategoryFromName() map both ways through one table, and a label with
 * an emoji that look() picks for report text.
 */
#pragma once

#include <string_view>

#include "foundation/enum_table.h"

namespace ferrolin {

// What part of the system a reported failure belongs to (declaration order is kept).
enum class ErrorCategory { network, api, database, ui, auth, storage, general, initialization, dataExport };

// Holds one entry per enumerator, nine in all; dataExport is named "export", so its text form
// differs from the enumerator's name.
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

// How a report shows the category: its label ("API") and emoji.
struct ErrorCategoryLook {
    std::string_view label;
    std::string_view emoji;
};

[[nodiscard]] constexpr ErrorCategoryLook look(ErrorCategory value)
{
    switch (value) {
    case ErrorCategory::network:
        return {"Network", "\U0001F310"};
    case ErrorCategory::api:
        return {"API", "\U0001F50C"};
    case ErrorCategory::database:
        // This emoji carries a U+FE0F variation selector, so it is two code points, unlike the
        // single-code-point emojis of the other categories.
        return {"Database", "\U0001F5C4\uFE0F"};
    case ErrorCategory::ui:
        return {"UI", "\U0001F3A8"};
    case ErrorCategory::auth:
        return {"Auth", "\U0001F510"};
    case ErrorCategory::storage:
        return {"Storage", "\U0001F4BE"};
    case ErrorCategory::general:
        return {"General", "\U0001F4CB"};
    case ErrorCategory::initialization:
        return {"Initialization", "\U0001F680"};
    case ErrorCategory::dataExport:
        return {"Export", "\U0001F4E4"};
    }
    // Reached only for a value outside the enumerators, which gets an empty label and emoji.
    return {};
}

}  // namespace ferrolin
