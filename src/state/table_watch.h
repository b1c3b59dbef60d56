#pragma once

#include <functional>
#include <vector>

class QObject;

namespace ferrolin {

class LocalDatabaseApi;
enum class DatabaseTable;

// Makes a reader of stored rows follow the database: `reload` runs one event-loop turn after a
// write to any of `tables` was announced, once for all the writes of that turn, for as long as
// `context` lives. The database must outlive the context. Whoever wrote never needs to know who
// reads the table.
void reloadOnWrite(LocalDatabaseApi& database, std::vector<DatabaseTable> tables, QObject* context,
                   std::function<void()> reload);

}  // namespace ferrolin
