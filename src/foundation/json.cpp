/*
 * Implements the strict and lenient JSON readers, the writers and the guarded parser. Each strict
 * reader finds the value with presentValue, where an explicit null counts as absent, and hands it
 * to a checker for its kind that throws TypeError on a mismatch. optionalOf wraps the same
 * checkers so that absence gives none while a wrong type still throws. parseJson first measures
 * the bracket depth to decide whether the slower depth-refusing callback is needed, and it turns
 * library exceptions into JsonSyntaxError or FormatError.
 */
#include "foundation/json.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/errors.h"
#include "foundation/number_text.h"

namespace ferrolin {
namespace {

// The deepest nesting of brackets outside strings. For a text that parses it is the nesting of
// its arrays and objects; a bad text fails to parse before any bracket past its fault counts.
int bracketDepth(std::string_view text)
{
    // For "[{}]" depth goes 1, 2, 1, 0, so deepest is 2.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so \" inside a string does not end it and a bracket
                // after it is not counted.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            // Brackets inside strings do not count toward the depth.
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

[[noreturn]] void throwMissing(std::string_view key)
{
    throw FormatError("Missing required key \"" + std::string(key) + "\"");
}

[[noreturn]] void throwWrongType(std::string_view kind, std::string_view key, const Json& value)
{
    // type_name() is the library's name for the found type, giving for example: Expected string
    // for "name" but found number.
    throw TypeError("Expected " + std::string(kind) + " for \"" + std::string(key) + "\" but found "
                    + value.type_name());
}

const Json& requirePresent(const Json& object, std::string_view key)
{
    // Because null counts as absent, {"k": null} gives the missing-key error rather than a
    // TypeError.
    const Json* value = presentValue(object, key);
    if (value == nullptr) {
        throwMissing(key);
    }
    return *value;
}

std::string stringOf(const Json& value, std::string_view key)
{
    if (!value.is_string()) {
        throwWrongType("string", key, value);
    }
    return value.get<std::string>();
}

double doubleOf(const Json& value, std::string_view key)
{
    if (!value.is_number()) {
        throwWrongType("number", key, value);
    }
    return value.get<double>();
}

std::int64_t intOf(const Json& value, std::string_view key)
{
    if (value.is_number_unsigned()) {
        // An unsigned value above the int64 maximum, such as 9223372036854775808, falls through to
        // the wrong-type error.
        if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(value.get<std::uint64_t>());
        }
    } else if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        // 2^63 is the first double beyond the range; every double below it with no fraction fits.
        const double number = value.get<double>();
        // Rejects NaN, infinities and fractions such as 2024.5, while 2024.0 returns 2024. The
        // lower bound is inclusive because -2^63 is exactly the smallest int64.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -0x1p63 && number < 0x1p63) {
            return static_cast<std::int64_t>(number);
        }
    }
    // Reached for non-numbers, for out-of-range numbers and for floats with a fraction.
    throwWrongType("integer", key, value);
}

bool boolOf(const Json& value, std::string_view key)
{
    if (!value.is_boolean()) {
        throwWrongType("boolean", key, value);
    }
    return value.get<bool>();
}

const Json& objectOf(const Json& value, std::string_view key)
{
    if (!value.is_object()) {
        throwWrongType("object", key, value);
    }
    return value;
}

const Json& arrayOf(const Json& value, std::string_view key)
{
    if (!value.is_array()) {
        throwWrongType("array", key, value);
    }
    return value;
}

DateTime dateTimeOf(const Json& value, std::string_view key)
{
    if (!value.is_string()) {
        throwWrongType("date-time text", key, value);
    }
    // The reference avoids copying the text, which is still quoted in the error below.
    const auto& text = value.get_ref<const std::string&>();
    const auto time = DateTime::parse(text);
    if (!time) {
        throw FormatError("Invalid date-time text for \"" + std::string(key) + "\": \"" + text + "\"");
    }
    return *time;
}

// The optional form of a reader: none when absent, the reader's answer (or error) otherwise.
template <typename Reader>
auto optionalOf(const Json& object, std::string_view key, Reader read) -> std::optional<decltype(read(object, key))>
{
    const Json* value = presentValue(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // The reader's exceptions pass through, so a present value of the wrong type still throws.
    return read(*value, key);
}

}  // namespace

const Json* presentValue(const Json& object, std::string_view key)
{
    // Arrays, scalars and null count as having no keys.
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    // An explicit null reads as absent, the same as a missing key.
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

bool isPresent(const Json& object, std::string_view key)
{
    return presentValue(object, key) != nullptr;
}

const Json* firstPresent(const Json& object, std::initializer_list<std::string_view> keys)
{
    // Keys are tried in the order given, and the first present one wins, even an empty text.
    for (const std::string_view key : keys) {
        if (const Json* value = presentValue(object, key)) {
            return value;
        }
    }
    return nullptr;
}

std::string requireString(const Json& object, std::string_view key)
{
    return stringOf(requirePresent(object, key), key);
}

std::optional<std::string> optionalString(const Json& object, std::string_view key)
{
    return optionalOf(object, key, stringOf);
}

double requireDouble(const Json& object, std::string_view key)
{
    return doubleOf(requirePresent(object, key), key);
}

std::optional<double> optionalDouble(const Json& object, std::string_view key)
{
    return optionalOf(object, key, doubleOf);
}

std::int64_t requireInt(const Json& object, std::string_view key)
{
    return intOf(requirePresent(object, key), key);
}

std::optional<std::int64_t> optionalInt(const Json& object, std::string_view key)
{
    return optionalOf(object, key, intOf);
}

bool requireBool(const Json& object, std::string_view key)
{
    return boolOf(requirePresent(object, key), key);
}

std::optional<bool> optionalBool(const Json& object, std::string_view key)
{
    return optionalOf(object, key, boolOf);
}

const Json& requireObject(const Json& object, std::string_view key)
{
    return objectOf(requirePresent(object, key), key);
}

const Json& requireArray(const Json& object, std::string_view key)
{
    return arrayOf(requirePresent(object, key), key);
}

const Json* optionalObject(const Json& object, std::string_view key)
{
    const Json* value = presentValue(object, key);
    // objectOf returns its argument, so the pointer addresses the element inside the object and
    // lives as long as that object does.
    return value != nullptr ? &objectOf(*value, key) : nullptr;
}

const Json* optionalArray(const Json& object, std::string_view key)
{
    const Json* value = presentValue(object, key);
    return value != nullptr ? &arrayOf(*value, key) : nullptr;
}

DateTime requireDateTime(const Json& object, std::string_view key)
{
    return dateTimeOf(requirePresent(object, key), key);
}

std::optional<DateTime> optionalDateTime(const Json& object, std::string_view key)
{
    return optionalOf(object, key, dateTimeOf);
}

std::optional<double> numberOrText(const Json& value)
{
    if (value.is_number()) {
        // Integers convert to double, so values beyond 2^53 may be rounded.
        return value.get<double>();
    }
    if (value.is_string()) {
        return parseDouble(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

std::optional<std::string> textOrNumber(const Json& value)
{
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number_integer()) {
        // An integer dumps as plain digits, so 42 gives "42".
        return value.dump();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // NaN and infinities have no text form here and give none.
        if (!std::isfinite(number)) {
            return std::nullopt;
        }
        std::string text = numberText(number);
        // A float holding a whole number reads like an integer: when numberText ends in ".0",
        // those two characters are dropped.
        if (text.ends_with(".0")) {
            text.resize(text.size() - 2);
        }
        return text;
    }
    return std::nullopt;
}

std::string compactText(const Json& value)
{
    try {
        return value.dump();
    } catch (const Json::exception& error) {
        // Text that is not valid UTF-8 has no JSON form.
        throw FormatError(error.what());
    }
}

Json timeToJson(const DateTime& time)
{
    // The stored form is UTC, so a local value is written converted, with "Z".
    return Json(toUtcIsoString(time));
}

Json timeToJson(const std::optional<DateTime>& time)
{
    // An absent time is written as JSON null.
    return time ? timeToJson(*time) : Json(nullptr);
}

Json parseJson(std::string_view text)
{
    // Copying, comparing and writing a value recurse once per level, so a deeply nested text
    // from outside would overflow the stack long after it parsed. The parser's callback that
    // refuses such nesting costs a call per value and a slower parser, so it reads only texts
    // whose brackets nest too deep; it then also decides which fault of a bad text is reported.
    const Json::parser_callback_t refuseDeepNesting = [](int depth, Json::parse_event_t event, Json&) {
        // Only opening brackets are checked, so parsing stops at the first container that reaches
        // the limit, before its contents are read.
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
            && depth >= kMaxJsonDepth) {
            throw FormatError("JSON text nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        }
        // Returning true keeps every parsed value.
        return true;
    };
    try {
        // Texts within the limit take the faster parse without a callback. Brackets inside strings
        // are not counted, so string content never forces the slow path.
        if (bracketDepth(text) > kMaxJsonDepth) {
            // The callback path runs only for texts whose bracket depth exceeds the limit. For a
            // bad text it also decides which fault is reported first.
            return Json::parse(text, refuseDeepNesting);
        }
        return Json::parse(text);
    } catch (const Json::parse_error& error) {
        // error.byte is the parser's byte position of the failure, kept so callers reading secrets
        // can report it without the quoted text.
        throw JsonSyntaxError(error.what(), error.byte);
    } catch (const Json::out_of_range& error) {
        // "[json.exception.out_of_range.406] number overflow parsing '1e400'"
        const std::string_view detail = error.what();
        // Drops the library's bracketed prefix, leaving for example "number overflow parsing
        // '1e400'". When no "] " is found, the whole text is kept.
        const std::size_t start = detail.find("] ");
        throw FormatError("Invalid JSON text: "
                          + std::string(start == std::string_view::npos ? detail : detail.substr(start + 2)));
    }
}

}  // namespace ferrolin
