/*
 * Turns scalar values into their readable text form. TextForm then assembles "TypeName(field:
 * value, ...)": the constructor opens with the type name and "(", add() appends each field, and
 * str() adds the closing ")".
 */
#include "foundation/text_form.h"

#include <cmath>

#include "foundation/number_text.h"

namespace ferrolin {

std::string textFormValue(const std::string& value)
{
    return value;
}

std::string textFormValue(double value)
{
    // NaN and infinities are caught before numberText, which is reached only with finite values.
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    return numberText(value);
}

std::string textFormValue(bool value)
{
    return value ? "true" : "false";
}

std::string textFormValue(int value)
{
    return std::to_string(value);
}

std::string textFormValue(std::int64_t value)
{
    return std::to_string(value);
}

std::string textFormValue(const DateTime& value)
{
    return value.toIso8601String();
}

TextForm::TextForm(std::string_view typeName)
    : text_(std::string(typeName) + "(")
{ }

void TextForm::add(std::string_view name, const std::string& value)
{
    // `empty_` is true until the first field, so ", " goes only between fields.
    if (!empty_) {
        text_ += ", ";
    }
    text_ += std::string(name) + ": " + value;
    empty_ = false;
}

}  // namespace ferrolin
