#pragma once

#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace ferrolin {

// The schema version this build reads and writes (the file's PRAGMA user_version).
inline constexpr int kDatabaseSchemaVersion = 18;

// Brings an open database to kDatabaseSchemaVersion. A new file (version 0) receives the whole
// schema; a file of version 1 to 11 receives every later upgrade step, in order. The steps and
// the version update run in one transaction, so a failing step leaves the file at its previous
// version. A file already at the current version is not written. A file of a newer version
// throws StateError and is left untouched, because this build cannot know what it holds.
// Switches foreign keys on for the connection first, so cascades always apply.
void migrateDatabase(SQLite::Database& db);

// The file's stored schema version.
[[nodiscard]] int storedSchemaVersion(SQLite::Database& db);

// Every table of the current schema, children before their parents: the order in which
// emptying them never breaks a foreign key.
[[nodiscard]] const std::vector<std::string>& tablesChildrenFirst();

}  // namespace ferrolin
