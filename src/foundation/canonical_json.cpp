/*
 * Writes a JSON value as compact text, recursing through objects and arrays so that every finite
 * floating number at any depth goes through numberText(), while keys and all other values go
 * through compactText().
 */
#include "foundation/canonical_json.h"

#include <cmath>

#include "foundation/json.h"
#include "foundation/number_text.h"

namespace ferrolin {

std::string canonicalCompactText(const Json& value)
{
    if (value.is_number_float() && std::isfinite(value.get<double>())) {
        return numberText(value.get<double>());
    }
    if (value.is_object()) {
        std::string text = "{";
        for (const auto& [key, member] : value.items()) {
            // A size above 1 means a member already follows the opening brace, so a comma goes
            // before this one.
            text += (text.size() > 1 ? "," : "") + compactText(Json(key)) + ":" + canonicalCompactText(member);
        }
        return text + "}";
    }
    if (value.is_array()) {
        std::string text = "[";
        for (const Json& item : value) {
            text += (text.size() > 1 ? "," : "") + canonicalCompactText(item);
        }
        return text + "]";
    }
    return compactText(value);
}

}  // namespace ferrolin
