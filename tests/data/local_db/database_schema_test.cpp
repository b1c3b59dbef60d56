/*
 * Tests schema creation and upgrade for the local database file. A new file must match a fixture
 * SQL text and carry version 18. Files at older versions, or current files with their version
 * number rewound, must upgrade to the same columns, keys and indexes as a new file. The 14, 16 and
 * 17 tests check how data is carried across. The last tests cover failure: a newer version is
 * refused and the file left unchanged, a failing step leaves the file at its old version, and a
 * non-empty file at version 0 is refused. LocalDatabase does the creating and upgrading, and each
 * check then reads the file through its own SQLiteCpp connection.
 */
#include "data/local_db/database_schema.h"

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "data/local_db/local_database.h"
#include "db_test_support.h"

namespace ferrolin {
namespace {

using test::TempDatabaseFile;

// A placeholder is bound only for a non-empty argument, so queries without a ? pass the default.
std::vector<std::string> column0(SQLite::Database& db, const std::string& sql, const std::string& arg = {})
{
    SQLite::Statement query(db, sql);
    if (!arg.empty()) {
        query.bind(1, arg);
    }
    std::vector<std::string> values;
    while (query.executeStep()) {
        values.emplace_back(query.getColumn(0).getText());
    }
    return values;
}

// Every row of a pragma as "a|b|c" lines; NULL shows as "NULL".
std::string pragmaRows(SQLite::Database& db, const std::string& pragma, const std::string& arg)
{
    SQLite::Statement query(db, "SELECT * FROM pragma_" + pragma + "(?)");
    query.bind(1, arg);
    std::string text;
    while (query.executeStep()) {
        for (int i = 0; i < query.getColumnCount(); ++i) {
            const SQLite::Column column = query.getColumn(i);
            // No separator before the first column; a row of id, TEXT and NULL becomes
            // "id|TEXT|NULL".
            text += (i == 0 ? "" : "|") + (column.isNull() ? "NULL" : column.getString());
        }
        text += "\n";
    }
    return text;
}

// Columns in order with types, constraints and defaults, foreign keys with their actions, and
// every index with its key columns and sort order: what must match between a created file and
// an upgraded one.
std::string schemaSignature(const std::string& path)
{
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    std::string signature;
    // Not filtered by the sqlite_ prefix, so sqlite_sequence, created by AUTOINCREMENT, is
    // compared too.
    for (const std::string& table : column0(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        signature += "table " + table + "\n" + pragmaRows(db, "table_info", table)
            + pragmaRows(db, "foreign_key_list", table);
        // Includes automatic indexes from primary keys, sorted by name so the order matches
        // between files.
        for (const std::string& index : column0(db, "SELECT name FROM pragma_index_list(?) ORDER BY name", table)) {
            // index_xinfo also lists the sort direction and auxiliary columns, so a descending key
            // or a missing one changes the signature.
            signature += "index " + index + "\n" + pragmaRows(db, "index_xinfo", index);
        }
    }
    return signature;
}

int fileVersion(const std::string& path)
{
    // A separate read-only connection, so reading the version cannot change the file.
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    return storedSchemaVersion(db);
}

// The tests rely on this first load to create or upgrade the file, as the version checks after
// each call show.
void openThroughDatabase(const std::string& path)
{
    LocalDatabase database(path);
    (void)database.loadConnections();
}

// The tables of the first release hold only the columns that no upgrade step adds.
void writeVersion1File(const std::string& path)
{
    // Created without LocalDatabase so the file has exactly the version 1 shape.
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // One row per table lets the upgrade test check the defaults given to rows that already exist.
    db.exec(R"sql(
CREATE TABLE connections (id TEXT PRIMARY KEY, platform TEXT NOT NULL, label TEXT NOT NULL,
  created_at TEXT NOT NULL, connected INTEGER NOT NULL);
CREATE TABLE audit_logs (id TEXT PRIMARY KEY, platform TEXT NOT NULL, app_id TEXT NOT NULL,
  timestamp TEXT NOT NULL, summary TEXT NOT NULL, success INTEGER NOT NULL);
CREATE TABLE audit_log_changes (id INTEGER PRIMARY KEY AUTOINCREMENT,
  audit_id TEXT NOT NULL REFERENCES audit_logs(id) ON DELETE CASCADE,
  country_code TEXT NOT NULL, entity_id TEXT NOT NULL, old_price REAL NOT NULL,
  new_price REAL NOT NULL);
INSERT INTO connections VALUES ('c1', 'apple', 'Main', '2024-01-01T00:00:00.000Z', 1);
INSERT INTO audit_logs VALUES ('a1', 'apple', 'app', '2024-01-01T00:00:00.000Z', 'one', 1);
INSERT INTO audit_log_changes (audit_id, country_code, entity_id, old_price, new_price)
  VALUES ('a1', 'FRA', 'e1', 1.0, 2.0);
PRAGMA user_version = 1;
)sql");
}

// Rewinding a current file's version makes the next open rerun the steps after that version over
// objects that already exist.
void setVersion(const std::string& path, int version)
{
    SQLite::Database db(path, SQLite::OPEN_READWRITE);
    db.exec("PRAGMA user_version = " + std::to_string(version));
}

TEST(DatabaseSchema, NewFileHasEveryTableAndIndexAtVersion18)
{
    TempDatabaseFile file;
    openThroughDatabase(file.path());

    SQLite::Database db(file.path(), SQLite::OPEN_READONLY);
    // Internal sqlite_ tables are left out; sixteen tables are expected.
    EXPECT_EQ(column0(db,
                      "SELECT name FROM sqlite_master WHERE type = 'table' "
                      "AND name NOT LIKE 'sqlite_%' ORDER BY name"),
              (std::vector<std::string>{"app_metadata", "audit_log_changes", "audit_logs", "automation_rules",
                                        "automation_runs", "cached_entities", "competitor_price_snapshots",
                                        "competitor_watch_items", "connection_sync_status", "connections",
                                        "custom_strategies", "custom_strategy_factors", "dismissed_audit_outcomes",
                                        "pending_change_sets", "pricing_drafts", "upcoming_change_summaries"}));
    EXPECT_EQ(column0(db,
                      "SELECT name FROM sqlite_master WHERE type = 'index' "
                      "AND name NOT LIKE 'sqlite_%' ORDER BY name"),
              (std::vector<std::string>{"idx_audit_changes_entity_country", "idx_audit_changes_open",
                                        "idx_audit_logs_timestamp", "idx_automation_rules_due",
                                        "idx_automation_runs_rule_time", "idx_competitor_snapshots_lookup",
                                        "idx_pending_change_sets_status", "idx_pricing_drafts_updated_at"}));
    EXPECT_EQ(storedSchemaVersion(db), 18);
    // tablesChildrenFirst covers all sixteen tables named above.
    EXPECT_EQ(tablesChildrenFirst().size(), 16U);
}

// Every table and index of a new file exactly as declared, in creation order: column types,
// NOT NULL, defaults, keys, checks and cascades. The upgrade test compares an upgraded file with
// a new one, so this pins both.
TEST(DatabaseSchema, NewFileMatchesTheDeclaredSchemaStatementByStatement)
{
    TempDatabaseFile file;
    openThroughDatabase(file.path());
    SQLite::Database db(file.path(), SQLite::OPEN_READONLY);
    std::string created;
    // Ordering by rowid follows creation order; rows with NULL sql, such as automatic indexes, are
    // skipped.
    for (const std::string& sql : column0(db,
                                          "SELECT sql || ';' FROM sqlite_master WHERE sql IS NOT NULL "
                                          "AND name NOT LIKE 'sqlite_%' ORDER BY rowid")) {
        // Each statement gets the semicolon and newline the fixture file uses, so the comparison
        // is exact text.
        created += sql + "\n";
    }

    std::ifstream in(FERROLIN_FIXTURES_DIR "/local_db/schema_v18.sql");
    // Stops if the fixture is missing, so an empty expected text cannot pass by accident.
    ASSERT_TRUE(in);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(created, expected);
}

TEST(DatabaseSchema, NewFileHasTheDeclaredColumnsAndKeys)
{
    TempDatabaseFile file;
    openThroughDatabase(file.path());
    SQLite::Database db(file.path(), SQLite::OPEN_READONLY);

    // Columns are cid|name|type|notnull|default|pk; is_primary is NOT NULL with default 0.
    EXPECT_EQ(pragmaRows(db, "table_info", "connections"),
              "0|id|TEXT|0|NULL|1\n"
              "1|platform|TEXT|1|NULL|0\n"
              "2|label|TEXT|1|NULL|0\n"
              "3|created_at|TEXT|1|NULL|0\n"
              "4|connected|INTEGER|1|NULL|0\n"
              "5|account_identifier|TEXT|0|NULL|0\n"
              "6|is_primary|INTEGER|1|0|0\n");
    // id|seq|table|from|to|on_update|on_delete|match
    EXPECT_EQ(pragmaRows(db, "foreign_key_list", "pending_change_sets"),
              "0|0|automation_runs|run_id|id|NO ACTION|CASCADE|NONE\n"
              "1|0|automation_rules|rule_id|id|NO ACTION|CASCADE|NONE\n");
    EXPECT_EQ(pragmaRows(db, "foreign_key_list", "custom_strategy_factors"),
              "0|0|custom_strategies|strategy_id|id|NO ACTION|CASCADE|NONE\n");
    // Fields are seqno|cid|name|desc|collation|key; fetched_at is descending, and the last row,
    // cid -1, is the rowid kept as a non-key column.
    EXPECT_EQ(pragmaRows(db, "index_xinfo", "idx_competitor_snapshots_lookup"),
              "0|1|watch_id|0|BINARY|1\n"
              "1|2|country_code|0|BINARY|1\n"
              "2|3|product_key|0|BINARY|1\n"
              "3|11|fetched_at|1|BINARY|1\n"
              "4|-1|NULL|0|BINARY|0\n");
}

TEST(DatabaseSchema, Version1FileUpgradesToTheSameSchemaAsANewFile)
{
    TempDatabaseFile created;
    openThroughDatabase(created.path());
    TempDatabaseFile upgraded;
    writeVersion1File(upgraded.path());

    openThroughDatabase(upgraded.path());

    EXPECT_EQ(fileVersion(upgraded.path()), 18);
    // Same columns, keys and indexes as a file created new at version 18.
    EXPECT_EQ(schemaSignature(upgraded.path()), schemaSignature(created.path()));
    SQLite::Database db(upgraded.path(), SQLite::OPEN_READONLY);
    // Rows from version 1 get the defaults: is_primary 0, outcome "written", created 0 and status
    // "done".
    EXPECT_EQ(db.execAndGet("SELECT is_primary FROM connections").getInt(), 0);
    EXPECT_EQ(db.execAndGet("SELECT outcome FROM audit_log_changes").getString(), "written");
    EXPECT_EQ(db.execAndGet("SELECT created FROM audit_log_changes").getInt(), 0);
    EXPECT_EQ(db.execAndGet("SELECT status FROM audit_logs").getString(), "done");
}

TEST(DatabaseSchema, StepsPassOverObjectsTheFileAlreadyHolds)
{
    // Each listed version is rewound from a complete file, so every step after it finds its
    // objects already present.
    for (const int version : {1, 3, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17}) {
        SCOPED_TRACE(version);
        TempDatabaseFile reference;
        openThroughDatabase(reference.path());
        TempDatabaseFile file;
        openThroughDatabase(file.path());
        setVersion(file.path(), version);

        openThroughDatabase(file.path());

        EXPECT_EQ(fileVersion(file.path()), 18);
        // Rerunning the steps must not duplicate or alter anything.
        EXPECT_EQ(schemaSignature(file.path()), schemaSignature(reference.path()));
    }
}

// Version 14 stored a line's outcome as a status and an error code read together; the upgrade
// stores each line's outcome as such. A failed entry none of whose lines said so comes from before
// lines had a status (none is known to be written); the lines of an entry that never ended are
// not known.
TEST(DatabaseSchema, Version14LinesStoreTheirOutcomes)
{
    TempDatabaseFile file;
    openThroughDatabase(file.path());
    {
        SQLite::Database db(file.path(), SQLite::OPEN_READWRITE);
        // Rebuilds audit_log_changes in its version 14 shape, with status and error_code in place
        // of outcome and the reason and note codes.
        db.exec(R"sql(
DROP TABLE audit_log_changes;
CREATE TABLE audit_log_changes (id INTEGER PRIMARY KEY AUTOINCREMENT,
  audit_id TEXT NOT NULL REFERENCES audit_logs(id) ON DELETE CASCADE, country_code TEXT NOT NULL,
  entity_id TEXT NOT NULL, old_price REAL NOT NULL, new_price REAL NOT NULL, country_name TEXT,
  currency_code TEXT, index_name TEXT, base_price_usd REAL, multiplier REAL,
  status TEXT NOT NULL DEFAULT 'succeeded', error_code TEXT, created INTEGER NOT NULL DEFAULT 0, plan_type TEXT);
INSERT INTO audit_logs (id, platform, app_id, timestamp, summary, success, status) VALUES
  ('mixed', 'apple', 'app', '2025-01-01T00:00:00.000Z', '', 0, 'done'),
  ('legacy', 'apple', 'app', '2025-01-02T00:00:00.000Z', '', 0, 'done'),
  ('stopped', 'apple', 'app', '2025-01-03T00:00:00.000Z', '', 0, 'outcome_unknown');
INSERT INTO audit_log_changes (audit_id, country_code, entity_id, old_price, new_price, status, error_code)
VALUES
  ('mixed', 'AAA', 'e', 1, 2, 'succeeded', NULL),
  ('mixed', 'BBB', 'e', 1, 2, 'succeeded', 'written_not_confirmed'),
  ('mixed', 'CCC', 'e', 1, 2, 'succeeded', 'scheduled_price_kept'),
  ('mixed', 'DDD', 'e', 1, 2, 'succeeded', 'monthly_price_refused'),
  ('mixed', 'EEE', 'e', 1, 2, 'failed', 'store_refused'),
  ('mixed', 'FFF', 'e', 1, 2, 'skipped', 'rate_limited'),
  ('mixed', 'GGG', 'e', 0, 0, 'skipped', 'left_out'),
  ('mixed', 'HHH', 'e', 1, 2, 'skipped', 'outcome_unknown'),
  ('legacy', 'III', 'e', 1, 2, 'succeeded', NULL),
  ('stopped', 'JJJ', 'e', 1, 2, 'succeeded', NULL);
PRAGMA user_version = 14;
)sql");
    }

    openThroughDatabase(file.path());

    SQLite::Database db(file.path(), SQLite::OPEN_READONLY);
    SQLite::Statement lines(db,
                            "SELECT country_code, outcome, ifnull(reason_code, '-'), ifnull(note_code, '-') "
                            "FROM audit_log_changes ORDER BY country_code");
    std::vector<std::string> read;
    while (lines.executeStep()) {
        read.push_back(lines.getColumn(0).getString() + " " + lines.getColumn(1).getString() + " "
                       + lines.getColumn(2).getString() + " " + lines.getColumn(3).getString());
    }
    // EEE keeps its code as the reason, CCC's code becomes a note, and III's entry failed with
    // only a plain succeeded line, so III is refused. JJJ has the same line, but its entry's
    // status is outcome_unknown, so JJJ becomes unknown.
    EXPECT_EQ(read,
              (std::vector<std::string>{
                  "AAA written - -",
                  "BBB written_not_confirmed - -",
                  "CCC written - scheduled_price_kept",
                  "DDD written - monthly_price_refused",
                  "EEE refused store_refused -",
                  "FFF not_attempted rate_limited -",
                  "GGG left_out - -",
                  "HHH unknown - -",
                  "III refused - -",
                  "JJJ unknown - -",
              }));
    // The upgrade drops error_code.
    EXPECT_FALSE(pragmaRows(db, "table_info", "audit_log_changes").find("error_code") != std::string::npos);
}

// Version 16 stored a line a read settled at another price as refused; it was never answered, and
// only its absence from the store is known. A line the store refused itself stays refused.
TEST(DatabaseSchema, Version16LinesSettledAtAnotherPriceAreNotHeld)
{
    TempDatabaseFile file;
    openThroughDatabase(file.path());
    {
        SQLite::Database db(file.path(), SQLite::OPEN_READWRITE);
        // Inserts lines in the version 16 form, where settled_at tells apart a line settled by a
        // read from one the store refused.
        db.exec(R"sql(
DROP INDEX idx_audit_changes_open;
INSERT INTO audit_logs (id, platform, app_id, timestamp, summary, success)
VALUES ('e', 'apple', 'app', '2025-01-01T00:00:00Z', '', 0);
INSERT INTO audit_log_changes (audit_id, country_code, entity_id, old_price, new_price, outcome, reason_code,
  settled_at) VALUES
  ('e', 'AAA', 'p', 1, 2, 'refused', 'timeout', '2025-01-02T00:00:00Z'),
  ('e', 'BBB', 'p', 1, 2, 'refused', 'store_refused', NULL),
  ('e', 'CCC', 'p', 1, 2, 'written', NULL, '2025-01-02T00:00:00Z');
PRAGMA user_version = 16;
)sql");
    }

    openThroughDatabase(file.path());

    SQLite::Database db(file.path(), SQLite::OPEN_READONLY);
    // AAA was refused but settled, so it becomes not_held and keeps its timeout reason. BBB, with
    // no settled_at, stays refused, and CCC is unchanged.
    EXPECT_EQ(column0(db,
                      "SELECT outcome || ' ' || ifnull(reason_code, '-') FROM audit_log_changes "
                      "ORDER BY country_code"),
              (std::vector<std::string>{"not_held timeout", "refused store_refused", "written -"}));
    EXPECT_EQ(fileVersion(file.path()), 18);
}

// Version 17 kept no dismissals: its entries, open ones too, come through as they were and none is
// dismissed; a dismissal then stored goes with its entry.
TEST(DatabaseSchema, Version17EntriesComeThroughUndismissed)
{
    TempDatabaseFile file;
    openThroughDatabase(file.path());
    {
        SQLite::Database db(file.path(), SQLite::OPEN_READWRITE);
        db.exec(R"sql(
DROP TABLE dismissed_audit_outcomes;
INSERT INTO audit_logs (id, platform, app_id, timestamp, summary, success)
VALUES ('e', 'google', 'app', '2025-01-01T00:00:00Z', '', 0);
INSERT INTO audit_log_changes (audit_id, country_code, entity_id, old_price, new_price, outcome)
VALUES ('e', 'AAA', 'p', 1, 2, 'unknown');
PRAGMA user_version = 17;
)sql");
    }

    // Constructed directly, and the first load upgrades the file, as the version check below
    // shows.
    LocalDatabase database(file.path());
    EXPECT_TRUE(database.loadDismissedAuditOutcomes().empty());
    ASSERT_EQ(database.loadOpenAuditLogs().size(), 1U);
    EXPECT_EQ(database.loadOpenAuditLogs().front().changes.front().outcome.state, WriteLineState::unknown);
    EXPECT_EQ(fileVersion(file.path()), 18);

    database.dismissAuditOutcome("e", DateTime::utc(2025, 1, 2));
    EXPECT_EQ(database.loadDismissedAuditOutcomes(), (std::set<std::string>{"e"}));
    // Deleting the entry also removes its dismissal.
    database.deleteAuditLog("e");
    EXPECT_TRUE(database.loadDismissedAuditOutcomes().empty());
}

TEST(DatabaseSchema, FileOfANewerVersionFailsAndIsLeftUntouched)
{
    TempDatabaseFile file;
    openThroughDatabase(file.path());
    // One above the supported 18.
    setVersion(file.path(), 19);
    const std::string before = file.bytes();

    LocalDatabase database(file.path());
    // The second attempt must fail the same way, so the first one leaves no half-open state.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(test::thrownText([&] { (void)database.loadConnections(); }),
                  "Bad state: The database file has schema version 19, which this "
                  "version of Ferrolin cannot read (it supports up to 18).");
    }

    // Byte for byte equal, so the refusal wrote nothing, not even a version number.
    EXPECT_EQ(file.bytes(), before);
}

TEST(DatabaseSchema, FailingUpgradeStepLeavesTheFileAtItsVersion)
{
    TempDatabaseFile file;
    {
        SQLite::Database db(file.path(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // No audit_log_changes table: step 6 cannot add its columns.
        db.exec("CREATE TABLE connections (id TEXT PRIMARY KEY, platform TEXT NOT NULL, "
                "label TEXT NOT NULL, created_at TEXT NOT NULL, connected INTEGER NOT NULL);"
                "CREATE TABLE audit_logs (id TEXT PRIMARY KEY, platform TEXT NOT NULL, "
                "app_id TEXT NOT NULL, timestamp TEXT NOT NULL, summary TEXT NOT NULL, "
                "success INTEGER NOT NULL);"
                "PRAGMA user_version = 1;");
    }

    // The step's SQLite error comes through as it is.
    EXPECT_THROW(openThroughDatabase(file.path()), SQLite::Exception);

    EXPECT_EQ(fileVersion(file.path()), 1);
    SQLite::Database db(file.path(), SQLite::OPEN_READONLY);
    // Neither the app_metadata table nor the is_primary column is left behind, so no part of the
    // upgrade survives the failure.
    EXPECT_FALSE(db.tableExists("app_metadata"));
    EXPECT_EQ(pragmaRows(db, "table_info", "connections").find("is_primary"), std::string::npos);
}

TEST(DatabaseSchema, VersionZeroFileThatIsNotEmptyIsNotAdopted)
{
    TempDatabaseFile file;
    {
        SQLite::Database db(file.path(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Has a table but user_version is still 0, so it is neither empty nor versioned.
        db.exec("CREATE TABLE connections (id TEXT)");
    }

    EXPECT_THROW(openThroughDatabase(file.path()), SQLite::Exception);

    EXPECT_EQ(fileVersion(file.path()), 0);
    SQLite::Database db(file.path(), SQLite::OPEN_READONLY);
    // None of the schema is created over the file it refused.
    EXPECT_FALSE(db.tableExists("audit_logs"));
}

}  // namespace
}  // namespace ferrolin
