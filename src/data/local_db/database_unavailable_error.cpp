/*
 * Maps database failures onto the DatabaseFault categories a user can act on. An SQLite result
 * code is classified by its primary code, and a caught failure is classified by its type. An
 * exception_ptr is first rethrown to reach the object it holds.
 */
#include "data/local_db/database_unavailable_error.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace ferrolin {

DatabaseFault databaseFaultOfSqliteCode(int code)
{
    // Masking the low byte turns an extended code into its primary one: SQLITE_IOERR_WRITE is
    // SQLITE_IOERR | (3 << 8), so it reads as SQLITE_IOERR and, not being listed, falls to other.
    switch (code & 0xFF) {
    case SQLITE_FULL:
        return DatabaseFault::diskFull;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return DatabaseFault::notWritable;
    // Only once the busy time-out has passed: the holder did not let go in that time.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseFault::locked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DatabaseFault::unreadable;
    default:
        return DatabaseFault::other;
    }
}

std::optional<DatabaseFault> databaseFaultOf(const std::exception& failure)
{
    // A fault that is already classified, such as newerVersion (which no SQLite code maps to), is
    // returned as it stands.
    if (const auto* unavailable = dynamic_cast<const DatabaseUnavailableError*>(&failure)) {
        return unavailable->fault();
    }
    if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&failure)) {
        return databaseFaultOfSqliteCode(sqlite->getErrorCode());
    }
    return std::nullopt;
}

std::optional<DatabaseFault> databaseFaultOf(const std::exception_ptr& failure)
{
    if (!failure) {
        return std::nullopt;
    }
    try {
        // Rethrowing is the only way to reach the object an exception_ptr holds. A failure not
        // derived from std::exception yields no fault.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return databaseFaultOf(error);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace ferrolin
