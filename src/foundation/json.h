#pragma once

// Heavy header: include it in sources, not in widely included headers (use json_fwd.h there).
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/date_time.h"
#include "foundation/errors.h"

namespace ferrolin {

using Json = nlohmann::ordered_json;

// Strict access to JSON objects. A value is present when its key exists with a non-null value.
// Readers of required values throw FormatError("Missing required key \"<key>\"") when the value
// is absent and TypeError("Expected <kind> for \"<key>\" but found <json type>") when it has the
// wrong type. Optional readers give none when absent and throw the same TypeError otherwise.
// A `json` that is not an object counts as having no keys.

[[nodiscard]] bool isPresent(const Json& object, std::string_view key);
// The first key of the list whose value is present (even an empty text); nullptr when none.
[[nodiscard]] const Json* firstPresent(const Json& object, std::initializer_list<std::string_view> keys);
// The value under the key when present, else nullptr.
[[nodiscard]] const Json* presentValue(const Json& object, std::string_view key);

[[nodiscard]] std::string requireString(const Json& object, std::string_view key);
[[nodiscard]] std::optional<std::string> optionalString(const Json& object, std::string_view key);
// Any JSON number (integer or floating).
[[nodiscard]] double requireDouble(const Json& object, std::string_view key);
[[nodiscard]] std::optional<double> optionalDouble(const Json& object, std::string_view key);
// An integer, or a floating number with no fractional part (2024.0 reads 2024).
[[nodiscard]] std::int64_t requireInt(const Json& object, std::string_view key);
[[nodiscard]] std::optional<std::int64_t> optionalInt(const Json& object, std::string_view key);
[[nodiscard]] bool requireBool(const Json& object, std::string_view key);
[[nodiscard]] std::optional<bool> optionalBool(const Json& object, std::string_view key);
[[nodiscard]] const Json& requireObject(const Json& object, std::string_view key);
[[nodiscard]] const Json& requireArray(const Json& object, std::string_view key);
// The object or array under the key when present, else nullptr; TypeError for another type.
[[nodiscard]] const Json* optionalObject(const Json& object, std::string_view key);
[[nodiscard]] const Json* optionalArray(const Json& object, std::string_view key);
// ISO-8601 text (DateTime::parse); unparseable text throws FormatError naming the key.
[[nodiscard]] DateTime requireDateTime(const Json& object, std::string_view key);
[[nodiscard]] std::optional<DateTime> optionalDateTime(const Json& object, std::string_view key);

// Lenient readers for outside JSON (store answers): a number, or a text holding a number;
// none for anything else, never throws.
[[nodiscard]] std::optional<double> numberOrText(const Json& value);
// A text, or a number turned into its shortest text (integers without ".0"); none otherwise.
[[nodiscard]] std::optional<std::string> textOrNumber(const Json& value);

// Writers: compact text (no blanks); a time as its UTC ISO-8601 text; absent optionals as null.
[[nodiscard]] std::string compactText(const Json& value);
[[nodiscard]] Json timeToJson(const DateTime& time);
[[nodiscard]] Json timeToJson(const std::optional<DateTime>& time);
template <typename T>
[[nodiscard]] Json optionalToJson(const std::optional<T>& value)
{
    return value ? Json(*value) : Json(nullptr);
}
// A JSON array of the values in order, each written by `write` (a record's ...ToJson).
template <typename T, typename Write>
[[nodiscard]] Json arrayToJson(const std::vector<T>& values, Write write)
{
    Json array = Json::array();
    for (const T& value : values) {
        array.push_back(write(value));
    }
    return array;
}

// The deepest nesting of arrays and objects that parseJson accepts ("[[1]]" nests 2 deep).
inline constexpr int kMaxJsonDepth = 512;

// Text that is not JSON. Its message is the parser's explanation, which quotes the text around
// the fault; callers reading secrets report position() alone.
class JsonSyntaxError : public FormatError {
public:
    JsonSyntaxError(std::string message, std::size_t position)
        : FormatError(std::move(message))
        , position_(position)
    { }
    // The byte offset at which reading failed, counted from 1.
    [[nodiscard]] std::size_t position() const noexcept { return position_; }

private:
    std::size_t position_;
};

// Parses JSON text; throws JsonSyntaxError on bad text, FormatError on nesting deeper than
// kMaxJsonDepth and on numbers beyond the range of a double ("1e400").
[[nodiscard]] Json parseJson(std::string_view text);

}  // namespace ferrolin
