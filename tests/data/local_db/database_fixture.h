#pragma once

#include <memory>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "../../support/automation_test_support.h"
#include "data/local_db/local_database.h"
#include "db_test_support.h"

namespace ferrolin::test {

// A database over a temporary file, opened before the test starts, that knows the zones "UTC"
// and "Europe/Paris"; `raw()` is a second connection for arranging and inspecting rows.
class DatabaseFixture : public ::testing::Test {
protected:
    DatabaseFixture() { (void)database.loadConnections(); }

    SQLite::Database& raw()
    {
        if (!raw_) {
            raw_ = std::make_unique<SQLite::Database>(file.open());
        }
        return *raw_;
    }

    // The first column of every row of the query, as text ("NULL" for NULL).
    std::vector<std::string> column(const std::string& sql)
    {
        SQLite::Statement query(raw(), sql);
        std::vector<std::string> values;
        while (query.executeStep()) {
            values.emplace_back(query.getColumn(0).isNull() ? "NULL" : query.getColumn(0).getString());
        }
        return values;
    }

    TempDatabaseFile file;
    LocalDatabase database{file.path(), std::make_shared<test::FakeTimeZoneDatabase>()};

private:
    std::unique_ptr<SQLite::Database> raw_;
};

}  // namespace ferrolin::test
