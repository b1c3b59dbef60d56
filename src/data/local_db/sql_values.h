#pragma once

// Binding values to statements and reading columns by the storage conventions of the local
// database: enums and identifiers as text, booleans as 1 or 0, times as ISO-8601 text, absent
// optionals as NULL. Only the local_db sources include this header.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "foundation/date_time.h"
#include "foundation/json_fwd.h"

namespace ferrolin {

inline void bindValue(SQLite::Statement& statement, int index, const std::string& value)
{
    statement.bind(index, value);
}
inline void bindValue(SQLite::Statement& statement, int index, const char* value)
{
    statement.bind(index, value);
}
inline void bindValue(SQLite::Statement& statement, int index, std::string_view value)
{
    statement.bind(index, std::string(value));
}
inline void bindValue(SQLite::Statement& statement, int index, bool value)
{
    statement.bind(index, value ? 1 : 0);
}
inline void bindValue(SQLite::Statement& statement, int index, int value)
{
    statement.bind(index, value);
}
inline void bindValue(SQLite::Statement& statement, int index, std::int64_t value)
{
    statement.bind(index, value);
}
inline void bindValue(SQLite::Statement& statement, int index, double value)
{
    statement.bind(index, value);
}
inline void bindValue(SQLite::Statement& statement, int index, std::nullptr_t)
{
    statement.bind(index);
}
template <typename T>
void bindValue(SQLite::Statement& statement, int index, const std::optional<T>& value)
{
    if (value) {
        bindValue(statement, index, *value);
    } else {
        statement.bind(index);
    }
}

// Writers call these for every number before they write anything: SQLite keeps NaN as NULL,
// which fails a NOT NULL column and silently empties an optional one. A NaN or an infinity
// throws ArgumentError("Non-finite number for \"<field>\": NaN").
void requireFinite(std::string_view field, double value);
void requireFinite(std::string_view field, const std::optional<double>& value);

// Binds the values to the parameters 1, 2, … in order.
template <typename... Values>
void bindAll(SQLite::Statement& statement, const Values&... values)
{
    int index = 1;
    (bindValue(statement, index++, values), ...);
}

// Prepares, binds and runs one statement that returns no rows; returns the changed row count.
template <typename... Values>
int execute(SQLite::Database& db, const std::string& sql, const Values&... values)
{
    SQLite::Statement statement(db, sql);
    bindAll(statement, values...);
    return statement.exec();
}

// Binds the values to a statement prepared once for many rows, runs it and resets it for the
// next row; returns the changed row count.
template <typename... Values>
int executePrepared(SQLite::Statement& statement, const Values&... values)
{
    bindAll(statement, values...);
    const int changed = statement.exec();
    statement.reset();
    return changed;
}

// Runs one query and maps every row, in query order.
template <typename MapRow, typename... Values>
auto queryRows(SQLite::Database& db, const std::string& sql, MapRow mapRow, const Values&... values)
{
    SQLite::Statement query(db, sql);
    bindAll(query, values...);
    std::vector<std::invoke_result_t<MapRow, const SQLite::Statement&>> rows;
    while (query.executeStep()) {
        rows.push_back(mapRow(query));
    }
    return rows;
}

// "INSERT INTO <table> (<columns>) VALUES (?, …) ON CONFLICT(<key>) DO UPDATE SET <every other
// column> = excluded.<column>". The row is updated in place, never deleted and inserted anew,
// so rows that reference it through a cascading foreign key survive. Names are constants of
// the callers, never outside input.
[[nodiscard]] std::string upsertSql(std::string_view table, const std::vector<std::string_view>& columns,
                                    std::string_view keyColumn);

// One text parameter that carries a whole list, read in SQL as
// "IN (SELECT value FROM json_each(?))": no placeholder limit, no value in the SQL text.
[[nodiscard]] std::string textListParameter(const std::vector<std::string>& values);

// Column readers. A value of the wrong storage class throws
// TypeError("Expected <kind> for column \"<name>\" but found <class>").
[[nodiscard]] std::string requireText(const SQLite::Column& column);
[[nodiscard]] std::optional<std::string> optionalText(const SQLite::Column& column);
[[nodiscard]] double requireReal(const SQLite::Column& column);
[[nodiscard]] std::optional<double> optionalReal(const SQLite::Column& column);
[[nodiscard]] std::int64_t requireInteger(const SQLite::Column& column);
[[nodiscard]] std::optional<std::int64_t> optionalInteger(const SQLite::Column& column);
// NULL reads as 0.
[[nodiscard]] std::int64_t integerOrZero(const SQLite::Column& column);
// The same for columns that hold an int; a value beyond its range throws
// FormatError("Value of column \"<name>\" is out of range: <value>").
[[nodiscard]] std::optional<int> optionalInt32(const SQLite::Column& column);
[[nodiscard]] int int32OrZero(const SQLite::Column& column);
// True only for the integer 1; NULL, 0, 2 or any other value read false.
[[nodiscard]] bool isOne(const SQLite::Column& column);
// A required ISO-8601 text, as held (UTC when it names a zone, local time otherwise); an
// unparseable text throws FormatError("Invalid date in column \"<name>\": <text>").
[[nodiscard]] DateTime requireTime(const SQLite::Column& column);
// A non-empty text that parses as ISO-8601 gives that time in UTC; anything else (NULL, a
// number, an empty or unparseable text) gives none. Never throws.
[[nodiscard]] std::optional<DateTime> parseDbDate(const SQLite::Column& column) noexcept;
// The row's id column as text for the read-issue list; none when it is NULL.
[[nodiscard]] std::optional<std::string> recordIdText(const SQLite::Column& column);
// A required text holding a JSON array of texts (stored code lists). Text that is not JSON
// throws FormatError; another JSON value throws FormatError("Expected a JSON array in column
// \"<name>\""), an element that is not text TypeError("Expected text in the list of column
// \"<name>\" but found <json type>").
[[nodiscard]] std::vector<std::string> requireTextList(const SQLite::Column& column);
// A required text holding a JSON object (stored payloads). Text that is not JSON throws
// FormatError; another JSON value throws FormatError("Expected a JSON object in column
// \"<name>\"").
[[nodiscard]] Json requireJsonObject(const SQLite::Column& column);

}  // namespace ferrolin
