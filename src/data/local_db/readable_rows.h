#pragma once

// Loads that skip an unreadable row instead of failing as a whole. Only the local_db sources
// include this header.

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "data/local_db/read_issue_list.h"
#include "data/local_db/sql_values.h"

namespace ferrolin {

// Where a skipping load records its rows: the table, and the list of read issues.
struct ReadIssueSink {
    const std::string& table;
    ReadIssueList& issues;

    // Records the row (its id is column 0, "unknown" when NULL) under `code`. Never throws.
    void record(const SQLite::Statement& row, const std::string& code) const noexcept
    {
        std::optional<std::string> id;
        try {
            id = recordIdText(row.getColumn(0));
        } catch (...) {
            // A row whose id cannot even be read is still recorded, as "unknown".
        }
        issues.record(table, id, code);
    }
};

// True when the schema_version column holds the integer 1. Any other integer records
// "unsupported_schema" and gives false; a value that is not an integer throws like any
// unreadable column.
[[nodiscard]] inline bool hasSupportedSchema(const SQLite::Statement& row, const char* column,
                                             const ReadIssueSink& sink)
{
    if (requireInteger(row.getColumn(column)) == 1) {
        return true;
    }
    sink.record(row, "unsupported_schema");
    return false;
}

// Decodes one row: `decode(row, sink)` gives the value, or none after recording an issue of its
// own; whatever it throws is recorded as "invalid_record" and gives none.
template <typename Decode>
auto decodeOrSkip(const SQLite::Statement& row, const ReadIssueSink& sink, Decode decode)
    -> std::invoke_result_t<Decode, const SQLite::Statement&, const ReadIssueSink&>
{
    try {
        return decode(row, sink);
    } catch (const std::exception&) {
        sink.record(row, "invalid_record");
        return std::nullopt;
    }
}

// Runs the query and decodes every row with decodeOrSkip, keeping the readable ones in query
// order. Errors of the query itself reach the caller.
template <typename Decode, typename... Values>
auto queryReadableRows(SQLite::Database& db, const std::string& sql, const ReadIssueSink& sink, Decode decode,
                       const Values&... values)
{
    SQLite::Statement query(db, sql);
    bindAll(query, values...);
    using Value = typename std::invoke_result_t<Decode, const SQLite::Statement&, const ReadIssueSink&>::value_type;
    std::vector<Value> rows;
    while (query.executeStep()) {
        if (auto value = decodeOrSkip(query, sink, decode)) {
            rows.push_back(std::move(*value));
        }
    }
    return rows;
}

}  // namespace ferrolin
