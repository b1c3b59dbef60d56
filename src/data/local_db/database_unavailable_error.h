#pragma once

#include <string>

#include "foundation/errors.h"

namespace ferrolin {

// Why the database file cannot be used, as far as the user can act on it.
enum class DatabaseFault {
    diskFull,      // no space left for the file to grow
    notWritable,   // the folder or the file may not be written (permissions, a read-only volume)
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

}  // namespace ferrolin
