#pragma once

#include <exception>
#include <optional>
#include <string>

#include "foundation/errors.h"

namespace ferrolin {

// Why the database file cannot be used, as far as the user can act on it.
enum class DatabaseFault {
    diskFull,      // no space left for the file to grow
    notWritable,   // the folder or the file may not be written (permissions, a read-only volume)
    locked,        // another connection (another copy of the program, a backup tool) holds the file
    unreadable,    // the file is damaged or is not a database
    newerVersion,  // a later version of the application wrote it
    other,
};

// The database could not be opened, created or brought to the current schema. The text reads
// "Database unavailable: " and the cause as SQLite (or the schema check) words it.
class DatabaseUnavailableError : public Error {
public:
    DatabaseUnavailableError(DatabaseFault fault, const std::string& cause)
        : Error(cause, "Database unavailable: " + cause)
        , fault_(fault)
    { }

    [[nodiscard]] DatabaseFault fault() const noexcept { return fault_; }

private:
    DatabaseFault fault_;
};

// The fault an SQLite result code stands for; the extended codes (SQLITE_IOERR_WRITE, …) count as
// their primary one. The one classification of database failures: at start-up and for every later
// read or write alike.
[[nodiscard]] DatabaseFault databaseFaultOfSqliteCode(int code);
// The fault of a failure the database raised (an SQLite error or a DatabaseUnavailableError); none
// for any other failure.
[[nodiscard]] std::optional<DatabaseFault> databaseFaultOf(const std::exception_ptr& failure);
[[nodiscard]] std::optional<DatabaseFault> databaseFaultOf(const std::exception& failure);

}  // namespace ferrolin
