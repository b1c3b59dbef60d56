#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"

namespace ferrolin {

// The readable text form of value types, used in logs and test failure output:
// "TypeName(field: value, field: value)". Texts appear as they are, numbers in their shortest
// form (doubles keep ".0"), absent values as "null", enums as "Type.name", lists as "[a, b]",
// maps as "{key: value}", times as ISO-8601 text, nested records through their describe().

[[nodiscard]] std::string textFormValue(const std::string& value);
// NaN and infinities read "NaN", "Infinity" and "-Infinity".
[[nodiscard]] std::string textFormValue(double value);
[[nodiscard]] std::string textFormValue(bool value);
[[nodiscard]] std::string textFormValue(int value);
[[nodiscard]] std::string textFormValue(std::int64_t value);
[[nodiscard]] std::string textFormValue(const DateTime& value);

template <typename T>
requires requires(const T& value)
{
    describe(value);
}
[[nodiscard]] std::string textFormValue(const T& value);
template <typename T>
[[nodiscard]] std::string textFormValue(const std::optional<T>& value);
template <typename T>
[[nodiscard]] std::string textFormValue(const std::vector<T>& values);
template <typename K, typename V>
[[nodiscard]] std::string textFormValue(const std::map<K, V>& values);

template <typename T>
requires requires(const T& value)
{
    describe(value);
}
std::string textFormValue(const T& value)
{
    return describe(value);
}

template <typename T>
std::string textFormValue(const std::optional<T>& value)
{
    return value ? textFormValue(*value) : std::string("null");
}

template <typename T>
std::string textFormValue(const std::vector<T>& values)
{
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i == 0 ? "" : ", ") + textFormValue(values[i]);
    }
    return text + "]";
}

template <typename K, typename V>
std::string textFormValue(const std::map<K, V>& values)
{
    std::string text = "{";
    bool first = true;
    for (const auto& [key, value] : values) {
        text += (first ? "" : ", ") + textFormValue(key) + ": " + textFormValue(value);
        first = false;
    }
    return text + "}";
}

// Builds one text form field by field, in declaration order.
class TextForm {
public:
    explicit TextForm(std::string_view typeName);

    template <typename T>
    TextForm& field(std::string_view name, const T& value)
    {
        add(name, textFormValue(value));
        return *this;
    }

    [[nodiscard]] std::string str() const { return text_ + ")"; }

private:
    void add(std::string_view name, const std::string& value);

    std::string text_;
    bool empty_ = true;
};

}  // namespace ferrolin
