/*
 * Column readers check the SQLite storage class before converting, so a mismatch throws TypeError
 * naming the column and the class found instead of being coerced. Range and format checks add
 * FormatError. Writers use requireFinite to reject non-finite numbers, upsertSql builds
 * update-in-place statements from column lists, and textListParameter packs a list into one JSON
 * parameter.
 */
#include "data/local_db/sql_values.h"

#include <cmath>
#include <limits>

#include <sqlite3.h>

#include "foundation/errors.h"
#include "foundation/json.h"

namespace ferrolin {
namespace {

// The default branch covers SQLITE_NULL, so a NULL in a required column reports "but found null".
std::string storageClassName(const SQLite::Column& column)
{
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return "integer";
    case SQLITE_FLOAT:
        return "real";
    case SQLITE_TEXT:
        return "text";
    case SQLITE_BLOB:
        return "blob";
    default:
        return "null";
    }
}

[[noreturn]] void throwWrongClass(const SQLite::Column& column, std::string_view expected)
{
    throw TypeError("Expected " + std::string(expected) + " for column \"" + column.getName() + "\" but found "
                    + storageClassName(column));
}

}  // namespace

void requireFinite(std::string_view field, double value)
{
    if (!std::isfinite(value)) {
        // NaN is tested first; since NaN > 0 is false, it would otherwise be reported as
        // "-Infinity".
        throw ArgumentError("Non-finite number for \"" + std::string(field) + "\": "
                            + (std::isnan(value) ? "NaN"
                                   : value > 0   ? "Infinity"
                                                 : "-Infinity"));
    }
}

void requireFinite(std::string_view field, const std::optional<double>& value)
{
    if (value) {
        requireFinite(field, *value);
    }
}

// For example, upsertSql("t", {"id", "name"}, "id") gives "INSERT INTO t (id, name) VALUES (?, ?)
// ON CONFLICT(id) DO UPDATE SET name = excluded.name". With only the key column listed, the update
// list is empty and the statement ends in DO NOTHING.
std::string upsertSql(std::string_view table, const std::vector<std::string_view>& columns, std::string_view keyColumn)
{
    std::string names;
    std::string placeholders;
    std::string updates;
    for (const std::string_view column : columns) {
        names += (names.empty() ? "" : ", ") + std::string(column);
        placeholders += placeholders.empty() ? "?" : ", ?";
        if (column != keyColumn) {
            updates += (updates.empty() ? "" : ", ") + std::string(column) + " = excluded." + std::string(column);
        }
    }
    return "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + placeholders + ") ON CONFLICT("
        + std::string(keyColumn) + ") DO " + (updates.empty() ? "NOTHING" : "UPDATE SET " + updates);
}

std::string textListParameter(const std::vector<std::string>& values)
{
    // For example, {"a", "b"} gives the text ["a","b"], which json_each splits back into rows.
    return compactText(Json(values));
}

std::string requireText(const SQLite::Column& column)
{
    // NULL is not text either, so a NULL here throws like a wrong class.
    if (!column.isText()) {
        throwWrongClass(column, "text");
    }
    return column.getString();
}

std::optional<std::string> optionalText(const SQLite::Column& column)
{
    if (column.isNull()) {
        return std::nullopt;
    }
    return requireText(column);
}

double requireReal(const SQLite::Column& column)
{
    // Integers are accepted and widened to double, but a numeric text such as "1.5" is rejected.
    if (!column.isFloat() && !column.isInteger()) {
        throwWrongClass(column, "number");
    }
    return column.getDouble();
}

std::optional<double> optionalReal(const SQLite::Column& column)
{
    if (column.isNull()) {
        return std::nullopt;
    }
    return requireReal(column);
}

std::int64_t requireInteger(const SQLite::Column& column)
{
    if (!column.isInteger()) {
        throwWrongClass(column, "integer");
    }
    return column.getInt64();
}

std::optional<std::int64_t> optionalInteger(const SQLite::Column& column)
{
    if (column.isNull()) {
        return std::nullopt;
    }
    return requireInteger(column);
}

std::int64_t integerOrZero(const SQLite::Column& column)
{
    // Only NULL becomes 0; a text or real value still throws.
    return optionalInteger(column).value_or(0);
}

std::optional<int> optionalInt32(const SQLite::Column& column)
{
    const std::optional<std::int64_t> value = optionalInteger(column);
    // For example, 3000000000 is above the int maximum 2147483647 and throws instead of wrapping.
    if (value && (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())) {
        throw FormatError("Value of column \"" + std::string(column.getName())
                          + "\" is out of range: " + std::to_string(*value));
    }
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

int int32OrZero(const SQLite::Column& column)
{
    return optionalInt32(column).value_or(0);
}

bool isOne(const SQLite::Column& column)
{
    // A value of another class reads false rather than throwing, so the real 1.0 is false.
    return column.isInteger() && column.getInt64() == 1;
}

DateTime requireTime(const SQLite::Column& column)
{
    // An empty text passes requireText but fails the parse and throws, unlike parseDbDate, which
    // gives none.
    const std::string text = requireText(column);
    const std::optional<DateTime> time = DateTime::parse(text);
    if (!time) {
        throw FormatError("Invalid date in column \"" + std::string(column.getName()) + "\": " + text);
    }
    return *time;
}

std::optional<DateTime> parseDbDate(const SQLite::Column& column) noexcept
{
    try {
        if (!column.isText()) {
            return std::nullopt;
        }
        const std::string text = column.getString();
        if (text.empty()) {
            return std::nullopt;
        }
        const std::optional<DateTime> time = DateTime::parse(text);
        return time ? std::optional<DateTime>(time->toUtc()) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> recordIdText(const SQLite::Column& column)
{
    if (column.isNull()) {
        return std::nullopt;
    }
    // getText gives the text form of a non-text id, so the integer 42 is recorded as "42".
    return std::string(column.getText());
}

std::vector<std::string> requireTextList(const SQLite::Column& column)
{
    // A text that is not JSON throws from parseJson before the array check.
    const Json json = parseJson(requireText(column));
    if (!json.is_array()) {
        throw FormatError("Expected a JSON array in column \"" + std::string(column.getName()) + "\"");
    }
    std::vector<std::string> values;
    for (const Json& value : json) {
        if (!value.is_string()) {
            throw TypeError("Expected text in the list of column \"" + std::string(column.getName()) + "\" but found "
                            + value.type_name());
        }
        values.push_back(value.get<std::string>());
    }
    return values;
}

Json requireJsonObject(const SQLite::Column& column)
{
    Json json = parseJson(requireText(column));
    if (!json.is_object()) {
        throw FormatError("Expected a JSON object in column \"" + std::string(column.getName()) + "\"");
    }
    return json;
}

}  // namespace ferrolin
