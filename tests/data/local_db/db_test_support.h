#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <SQLiteCpp/SQLiteCpp.h>

#include <unistd.h>

namespace ferrolin::test {

// A database file path in the temporary directory, removed (with its journal) on destruction.
class TempDatabaseFile {
public:
    TempDatabaseFile()
    {
        static std::atomic<int> counter{0};
        path_ = (std::filesystem::temp_directory_path()
                 / ("ferrolin_db_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".db"))
                    .string();
        remove();
    }
    ~TempDatabaseFile() { remove(); }
    TempDatabaseFile(const TempDatabaseFile&) = delete;
    TempDatabaseFile& operator=(const TempDatabaseFile&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }

    [[nodiscard]] std::string bytes() const
    {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A second connection to the file, with cascades on, for arranging and inspecting rows
    // behind the database object's back.
    [[nodiscard]] SQLite::Database open() const
    {
        SQLite::Database db(path_, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("PRAGMA foreign_keys = ON");
        return db;
    }

private:
    void remove() const
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        std::filesystem::remove(path_ + "-journal", ignored);
    }

    std::string path_;
};

inline int countRows(SQLite::Database& db, const std::string& table)
{
    return db.execAndGet("SELECT COUNT(*) FROM " + table).getInt();
}

// The hidden rowid of the row whose `id` column holds `id`. An update in place keeps it; a
// replace (delete and insert, which fires no delete trigger) gives the row a new one.
inline std::int64_t rowIdOf(SQLite::Database& db, const std::string& table, const std::string& id)
{
    SQLite::Statement query(db, "SELECT rowid FROM " + table + " WHERE id = ?");
    query.bind(1, id);
    return query.executeStep() ? query.getColumn(0).getInt64() : -1;
}

}  // namespace ferrolin::test
