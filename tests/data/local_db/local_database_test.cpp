/*
 * Exercises LocalDatabase against a real SQLite file, reached through the fixture's `database`
 * object and a second raw handle from `raw()`. Small builders make sample connections, pricing
 * entities, change summaries, sync statuses, audit lines and audit entries, each filled so that a
 * round trip can be compared field by field. Tests save through LocalDatabase methods, or write
 * rows directly with SQL, and then compare what the loads return or what the raw tables hold. Some
 * tests install SQLite triggers that abort one statement, so they can show that a write which
 * fails partway leaves every table as it was. Time zones are switched with ScopedTimeZone where
 * the stored text must be checked as UTC.
 */
#include "data/local_db/local_database.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "data/local_db/database_schema.h"
#include "data/local_db/sql_values.h"
#include "database_fixture.h"
#include "models/pricing_entity.h"

namespace ferrolin {
namespace {

using test::countRows;
using test::rowIdOf;
using test::thrownText;

const DateTime kNow = DateTime::utc(2025, 3, 1, 10, 15, 30, 123);

// Rows of the table whose columns hold exactly the given values.
int countMatching(SQLite::Database& db, const std::string& table, const std::vector<std::string_view>& columns,
                  const std::vector<std::string>& values)
{
    std::string condition;
    for (const std::string_view column : columns) {
        // Only the first column goes in without the " AND " joiner, because the condition is still
        // empty at that point.
        condition += (condition.empty() ? "" : " AND ") + std::string(column) + " = ?";
    }
    // Table and column names are spliced into the text, so only the test's own constants may be
    // passed here; the values go in as bound parameters.
    SQLite::Statement query(db, "SELECT COUNT(*) FROM " + table + " WHERE " + condition);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite parameters are numbered from 1. Every value is bound as text, so a numeric column
        // such as success is compared with "1" under SQLite's column affinity rules.
        query.bind(static_cast<int>(i + 1), values[i]);
    }
    // COUNT(*) always yields exactly one row, even when nothing matches, so the step and the read
    // of column 0 cannot come up empty.
    query.executeStep();
    return query.getColumn(0).getInt();
}

// Empty subclass that names the fixture for TEST_F; it supplies the members the tests use:
// `database`, `raw()`, `column()`, `execute()` and `file`.
class LocalDatabaseTest : public test::DatabaseFixture { };

// Connected apple connection that is not primary and has no account identifier; the label is
// derived from the id, so two connections never compare equal by accident.
AppConnection connection(const std::string& id, const DateTime& createdAt)
{
    return {.id = id,
            .platform = StorePlatform::apple,
            .label = "Account " + id,
            .createdAt = createdAt,
            .connected = true,
            .accountIdentifier = std::nullopt,
            .isPrimary = false};
}

// Subscription with a two-step base ladder and one historical price. The connection id is kept
// exactly as passed, including any padding, so the cache tests can see how the stored key trims
// it.
PricingEntity entity(const std::string& id, StorePlatform platform, std::optional<std::string> connectionId)
{
    PricingEntity value;
    value.id = id;
    value.name = "Product " + id;
    value.type = EntityType::subscription;
    value.platform = platform;
    value.baseLadder = {{.id = "p1", .customerPrice = 0.99}, {.id = "p2", .customerPrice = 1.99}};
    value.historicalPrices = std::map<std::string, double>{{"FRA", 1.49}};
    value.connectionId = std::move(connectionId);
    return value;
}

UpcomingChangeSummary summary(const std::string& entityId, std::optional<std::string> connectionId,
                              const DateTime& fetchedAt)
{
    return {.entityKey = "apple::" + connectionId.value_or("none") + "::" + entityId,
            .platform = StorePlatform::apple,
            .connectionId = connectionId,
            .entityId = entityId,
            .changeCount = 2,
            .nearestEffectiveAt = fetchedAt.addDays(3),
            .fetchedAt = fetchedAt};
}

// Google status after a failed attempt with no success yet; every count is small enough to fit an
// int, so the load never refuses it.
ConnectionSyncStatus syncStatus(const std::string& connectionId)
{
    return {.connectionId = connectionId,
            .platform = StorePlatform::google,
            .lastAttemptAt = kNow,
            .lastSuccessAt = std::nullopt,
            .lastFailureAt = kNow,
            .lastErrorCode = "rate_limited",
            .safeErrorMessage = "Too many requests.",
            .appCount = 3,
            .entityCount = 12,
            .partialFailureCount = 1};
}

// Refused line with a reason code. Every line built here shares the same entity id, so the first
// product of an entry is "com.example|subscription|42" unless a test overrides it.
AuditLogChange change(const std::string& countryCode, double newPrice)
{
    return {.countryCode = countryCode,
            .entityId = "com.example|subscription|42",
            .oldPrice = 4.99,
            .newPrice = newPrice,
            .countryName = "France",
            .currencyCode = "EUR",
            .indexName = "ppp",
            .basePriceUsd = 4.99,
            .multiplier = 0.8,
            .outcome = WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = "price_point_missing"}};
}

// Apple entry of account "acc1" for app "com.example". The tallies and filters below rely on these
// defaults.
AuditLogEntry auditEntry(const std::string& id, const DateTime& timestamp, std::vector<AuditLogChange> changes)
{
    return {.id = id,
            .platform = StorePlatform::apple,
            .appId = "com.example",
            .timestamp = timestamp,
            .summary = "Updated prices",
            .connectionId = "acc1",
            .changes = std::move(changes),
            .success = true,
            .preserveCurrentPrices = false,
            .automationRuleId = std::nullopt,
            .automationRunId = "run-1",
            .changeSetId = "set-1"};
}

// ---- Cascades ------------------------------------------------------------------------------

// Parent rows with dependent rows, arranged through a second connection with cascades on.
constexpr const char* kParentsWithChildren = R"sql(
INSERT INTO audit_logs (id, platform, app_id, timestamp, summary, success)
  VALUES ('a1', 'apple', 'app', '2025-01-01T00:00:00.000Z', 'one', 1);
INSERT INTO audit_log_changes (audit_id, country_code, entity_id, old_price, new_price)
  VALUES ('a1', 'FRA', 'e1', 1.0, 2.0), ('a1', 'DEU', 'e1', 1.0, 2.0);
INSERT INTO dismissed_audit_outcomes VALUES ('a1', '2025-01-02T00:00:00.000Z');
INSERT INTO custom_strategies (id, name, created_at) VALUES ('s1', 'Mine', '2025-01-01T00:00:00.000');
INSERT INTO custom_strategy_factors VALUES ('s1', 'FRA', 0.9), ('s1', 'DEU', 1.1);
INSERT INTO competitor_watch_items (id, platform, store_app_id, country_codes_json, created_at)
  VALUES ('w1', 'apple', '123', '["US"]', '2025-01-01T00:00:00.000Z');
INSERT INTO competitor_price_snapshots (id, watch_id, country_code, product_key, product_type,
  fetch_status, source, fetched_at)
  VALUES ('o1', 'w1', 'US', 'app', 'app', 'complete', 'lookup', '2025-01-01T00:00:00.000Z');
INSERT INTO automation_rules (id, name, scope_type, trigger_type, timezone_id,
  strategy_snapshot_json, risk_policy_json, schema_version, created_at, updated_at)
  VALUES ('r1', 'Rule', 'app', 'scheduled', 'UTC', '{}', '{}', 1,
          '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z');
INSERT INTO automation_runs (id, rule_id, idempotency_key, scheduled_for, status, schema_version)
  VALUES ('u1', 'r1', 'k1', '2025-01-01T00:00:00.000Z', 'awaitingApproval', 1);
INSERT INTO pending_change_sets (id, rule_id, run_id, fingerprint, payload_json, status,
  schema_version, created_at, expires_at)
  VALUES ('p1', 'r1', 'u1', 'f', '{}', 'pending', 1, '2025-01-01T00:00:00.000Z',
          '2025-01-02T00:00:00.000Z');
)sql";

// One parent table seeded by kParentsWithChildren. The child tables listed must be ones that the
// seed fills for this parent's row.
struct ParentCase {
    std::string table;
    std::vector<std::string_view> columns;  // the key column first
    std::vector<std::string> values;        // the row saved again, with a changed column
    std::vector<std::string> children;      // tables whose rows depend on the parent
};

// Function-local static, built on the first call and shared by both parent tests. Each case
// changes one non-key column (summary, name, country list or status) so countMatching can tell the
// new values landed; values[0] is the key the seed inserted.
const std::vector<ParentCase>& parentCases()
{
    static const std::vector<ParentCase> cases{
        {"audit_logs",
         {"id", "platform", "app_id", "timestamp", "summary", "success"},
         {"a1", "apple", "app", "2025-01-01T00:00:00.000Z", "changed", "1"},
         {"audit_log_changes", "dismissed_audit_outcomes"}},
        {"custom_strategies",
         {"id", "name", "created_at"},
         {"s1", "changed", "2025-01-01T00:00:00.000"},
         {"custom_strategy_factors"}},
        {"competitor_watch_items",
         {"id", "platform", "store_app_id", "country_codes_json", "created_at"},
         {"w1", "apple", "123", "[\"DE\"]", "2025-01-01T00:00:00.000Z"},
         {"competitor_price_snapshots"}},
        {"automation_rules",
         {"id", "name", "scope_type", "trigger_type", "timezone_id", "strategy_snapshot_json", "risk_policy_json",
          "schema_version", "created_at", "updated_at"},
         {"r1", "changed", "app", "scheduled", "UTC", "{}", "{}", "1", "2025-01-01T00:00:00.000Z",
          "2025-01-02T00:00:00.000Z"},
         {"automation_runs", "pending_change_sets"}},
        {"automation_runs",
         {"id", "rule_id", "idempotency_key", "scheduled_for", "status", "schema_version"},
         {"u1", "r1", "k1", "2025-01-01T00:00:00.000Z", "changed", "1"},
         {"pending_change_sets"}},
    };
    return cases;
}

// Deletes each parent through raw SQL rather than through LocalDatabase, so passing shows the
// cascades come from the schema's foreign keys and not from code in the class.
TEST_F(LocalDatabaseTest, DeletingAParentRemovesItsDependentRows)
{
    for (const ParentCase& c : parentCases()) {
        SCOPED_TRACE(c.table);
        // The seed inserts fixed ids, and the rows of other parents survive the previous case's
        // delete, so without this clear the next insert would fail on duplicate keys.
        database.clearAll();
        raw().exec(kParentsWithChildren);

        // Deletes by the key column alone; columns[0] and values[0] are the key, as ParentCase
        // requires.
        execute(raw(), "DELETE FROM " + c.table + " WHERE " + std::string(c.columns[0]) + " = ?", c.values[0]);

        for (const std::string& child : c.children) {
            EXPECT_EQ(countRows(raw(), child), 0) << child;
        }
    }
}

// The statement from upsertSql must change the existing row in place. Removing and re-inserting it
// would set off the cascades the previous test shows, and the child counts would drop.
TEST_F(LocalDatabaseTest, SavingAParentAgainInPlaceKeepsItsDependentRows)
{
    for (const ParentCase& c : parentCases()) {
        SCOPED_TRACE(c.table);
        database.clearAll();
        raw().exec(kParentsWithChildren);
        // Child counts taken before the save, to compare against afterwards.
        std::vector<int> before;
        for (const std::string& child : c.children) {
            before.push_back(countRows(raw(), child));
        }

        SQLite::Statement upsert(raw(), upsertSql(c.table, c.columns, c.columns[0]));
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            upsert.bind(static_cast<int>(i + 1), c.values[i]);
        }
        upsert.exec();

        // Exactly one parent row remains, and it carries every new value, so the save updated the
        // row rather than adding a second one.
        EXPECT_EQ(countRows(raw(), c.table), 1);
        EXPECT_EQ(countMatching(raw(), c.table, c.columns, c.values), 1);
        for (std::size_t i = 0; i < c.children.size(); ++i) {
            // Guards the check below: if the seed left a child table empty, the count comparison
            // would pass as 0 against 0 and prove nothing.
            EXPECT_GT(before[i], 0);
            EXPECT_EQ(countRows(raw(), c.children[i]), before[i]) << c.children[i];
        }
    }
}

// a2 is one second older than a1, so loadAuditLogs(1) returns the resaved a1, and a2 adds no
// change rows to the count.
TEST_F(LocalDatabaseTest, SavingAnAuditEntryAgainUpdatesItInPlace)
{
    database.saveAuditLog(auditEntry("a1", kNow, {change("FRA", 3.99), change("DEU", 4.49)}));
    database.saveAuditLog(auditEntry("a2", kNow.addSeconds(-1), {}));
    const std::int64_t rowId = rowIdOf(raw(), "audit_logs", "a1");

    AuditLogEntry again = auditEntry("a1", kNow, {change("ITA", 2.99)});
    again.summary = "Changed";
    database.saveAuditLog(again);

    // The same rowid shows the entry was updated, not deleted and inserted again.
    EXPECT_EQ(rowIdOf(raw(), "audit_logs", "a1"), rowId);
    // The old FRA and DEU lines are replaced by the single ITA line, not added to.
    EXPECT_EQ(countRows(raw(), "audit_log_changes"), 1);
    EXPECT_EQ(database.loadAuditLogs(1), std::vector<AuditLogEntry>{again});
}

// Each line's outcome is stored as such and read back whole: its state, its reason, a note with
// the price and day it names, and when a later read settled it. A state a newer version wrote reads as unknown, never as
// written.
TEST_F(LocalDatabaseTest, AuditLinesKeepTheirOutcomes)
{
    // One outcome for each stored state, plus a note carrying a price and a date, so every field
    // of an outcome makes the round trip.
    const std::vector<WriteLineOutcome> outcomes{
        {.state = WriteLineState::written},
        {.state = WriteLineState::written,
         .note = WriteLineNote{.code = "scheduled_price_kept", .price = 5.49, .date = DateTime::utc(2026, 3, 1)}},
        {.state = WriteLineState::writtenNotConfirmed},
        {.state = WriteLineState::refused, .reasonCode = "store_refused"},
        {.state = WriteLineState::notAttempted, .reasonCode = "rate_limited"},
        {.state = WriteLineState::leftOut},
        {.state = WriteLineState::unknown, .reasonCode = "network_unavailable"},
    };
    std::vector<AuditLogChange> lines;
    for (const WriteLineOutcome& outcome : outcomes) {
        AuditLogChange line = change("FRA", 3.99);
        line.outcome = outcome;
        lines.push_back(std::move(line));
    }
    // Unknown when its write ended, settled by a later read of the store.
    AuditLogChange settled = change("DEU", 4.49);
    settled.outcome = {.state = WriteLineState::written};
    settled.settledAt = DateTime::utc(2026, 3, 2, 9, 30);
    lines.push_back(std::move(settled));
    const AuditLogEntry entry = auditEntry("a1", kNow, lines);
    database.saveAuditLog(entry);
    EXPECT_EQ(database.loadAuditLogs(1), std::vector<AuditLogEntry>{entry});

    // Overwrites every line's stored state with a name no WriteLineState has. Every line,
    // including the settled DEU line, then has to read as unknown.
    raw().exec("UPDATE audit_log_changes SET outcome = 'taken_twice'");
    const std::vector<AuditLogEntry> unreadable = database.loadAuditLogs(1);
    ASSERT_EQ(unreadable.size(), 1u);
    for (const AuditLogChange& line : unreadable[0].changes) {
        EXPECT_EQ(line.outcome.state, WriteLineState::unknown);
    }
}

// ---- Connections ---------------------------------------------------------------------------

TEST_F(LocalDatabaseTest, ConnectionsRoundTripNewestFirst)
{
    // In June, Paris is at UTC+2, so the local 09:30 of `newer` must be stored as "07:30:00.000Z".
    // The older connection is created in UTC and stored unchanged.
    const test::ScopedTimeZone paris("Europe/Paris");
    AppConnection older = connection("c1", DateTime::utc(2024, 5, 1, 8));
    AppConnection newer = connection("c2", DateTime::local(2024, 6, 1, 9, 30));
    newer.platform = StorePlatform::google;
    newer.accountIdentifier = "svc@example.iam.gserviceaccount.com";
    newer.isPrimary = true;
    newer.connected = false;

    database.upsertConnection(older);
    database.upsertConnection(newer);

    // Loads return times in UTC, so the expectation converts the local createdAt before comparing.
    AppConnection newerInUtc = newer;
    newerInUtc.createdAt = newer.createdAt.toUtc();
    // Newest first by creation time: c2 (June) comes before c1 (May).
    EXPECT_EQ(database.loadConnections(), (std::vector<AppConnection>{newerInUtc, older}));
    // The raw query orders by id, so the expected texts follow c1 then c2 and are checked in their
    // stored UTC form.
    EXPECT_EQ(column("SELECT created_at FROM connections ORDER BY id"),
              (std::vector<std::string>{"2024-05-01T08:00:00.000Z", "2024-06-01T07:30:00.000Z"}));
}

// The wall clock in Berlin reads 02:30 (summer time) at 00:30Z and 02:10 (winter time) at
// 01:10Z the same night: texts without an offset would lose the hour and the order.
TEST_F(LocalDatabaseTest, TimesKeepTheirInstantAcrossTheAutumnClockChange)
{
    const test::ScopedTimeZone berlin("Europe/Berlin");
    const DateTime earlier = DateTime::utc(2025, 10, 26, 0, 30).toLocal();
    const DateTime later = DateTime::utc(2025, 10, 26, 1, 10).toLocal();
    // Both instants read hour 2 on the Berlin wall clock, which is the premise the test depends
    // on; if the zone data disagreed, these asserts stop the test before the cases run.
    ASSERT_EQ(earlier.hour(), 2);
    ASSERT_EQ(later.hour(), 2);

    // For each table: a save taking an id and a time, a load reduced to (id, time) pairs, and the
    // column that holds the time as text.
    struct Case {
        std::string table;
        std::function<void(const std::string&, const DateTime&)> save;
        std::function<std::vector<std::pair<std::string, DateTime>>()> load;
        std::string storedColumn;
    };
    const std::vector<Case> cases{
        {"connections",
         [&](const std::string& id, const DateTime& at) { database.upsertConnection(connection(id, at)); },
         [&] {
             std::vector<std::pair<std::string, DateTime>> rows;
             for (const AppConnection& row : database.loadConnections()) {
                 rows.emplace_back(row.id, row.createdAt);
             }
             return rows;
         },
         "created_at"},
        {"audit_logs",
         [&](const std::string& id, const DateTime& at) { database.saveAuditLog(auditEntry(id, at, {})); },
         [&] {
             std::vector<std::pair<std::string, DateTime>> rows;
             for (const AuditLogEntry& row : database.loadAuditLogs(10)) {
                 rows.emplace_back(row.id, row.timestamp);
             }
             return rows;
         },
         "timestamp"},
        {"custom_strategies",
         [&](const std::string& id, const DateTime& at) {
             database.upsertCustomStrategy({.id = id, .name = id, .factors = {}, .createdAt = at, .updatedAt = at});
         },
         [&] {
             std::vector<std::pair<std::string, DateTime>> rows;
             for (const CustomStrategy& row : database.loadCustomStrategies()) {
                 // The strategy was saved with createdAt equal to updatedAt, so both columns must
                 // decode to the same instant.
                 EXPECT_EQ(row.updatedAt, row.createdAt);
                 rows.emplace_back(row.id, row.createdAt);
             }
             return rows;
         },
         "created_at"},
    };
    // Each case saves "first" at 00:30Z, then "second" at 01:10Z. The load must return them newest
    // first, and ORDER BY on the raw text must give the UTC order; local texts would put the later
    // 02:10 before the earlier 02:30.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        c.save("first", earlier);
        c.save("second", later);

        const std::vector<std::pair<std::string, DateTime>> expected{{"second", later.toUtc()},
                                                                     {"first", earlier.toUtc()}};
        EXPECT_EQ(c.load(), expected);
        EXPECT_EQ(column("SELECT " + c.storedColumn + " FROM " + c.table + " ORDER BY " + c.storedColumn),
                  (std::vector<std::string>{"2025-10-26T00:30:00.000Z", "2025-10-26T01:10:00.000Z"}));
    }
}

// Rows written without an offset must be read in the process's zone: '2025-06-01T09:30:00.000' in
// Berlin summer time is local 09:30.
TEST_F(LocalDatabaseTest, TimesWrittenWithoutAnOffsetStillReadAsLocalTime)
{
    const test::ScopedTimeZone berlin("Europe/Berlin");
    raw().exec("INSERT INTO connections (id, platform, label, created_at, connected, is_primary) "
               "VALUES ('c1', 'apple', 'Old', '2025-06-01T09:30:00.000', 1, 0)");
    raw().exec("INSERT INTO audit_logs (id, platform, app_id, timestamp, summary, success) "
               "VALUES ('a1', 'apple', 'app', '2025-06-01T09:30:00.000', 'old', 1)");
    // No column list is given, so the four values fill id, name, created_at and updated_at.
    raw().exec("INSERT INTO custom_strategies VALUES ('s1', 'Old', '2025-06-01T09:30:00.000', "
               "'2025-06-01T09:30:00.000')");

    const DateTime nineThirty = DateTime::local(2025, 6, 1, 9, 30);
    EXPECT_EQ(database.loadConnections().at(0).createdAt, nineThirty);
    EXPECT_EQ(database.loadAuditLogs(1).at(0).timestamp, nineThirty);
    EXPECT_EQ(database.loadCustomStrategies().at(0).createdAt, nineThirty);
    EXPECT_EQ(database.loadCustomStrategies().at(0).updatedAt, nineThirty);
}

// The second save under the same id replaces the label and the primary flag, and leaves one row.
TEST_F(LocalDatabaseTest, SavingAConnectionAgainUpdatesItsRow)
{
    AppConnection account = connection("c1", kNow);
    database.upsertConnection(account);
    account.label = "Renamed";
    account.isPrimary = true;

    database.upsertConnection(account);

    EXPECT_EQ(database.loadConnections(), std::vector<AppConnection>{account});
}

// Raw rows with the flags set to 2 for c1 and 1 for c2. Loads come newest first, so loaded[0] is
// c2 (1 and 1 read true) and loaded[1] is c1, where 2 reads false: only the integer 1 counts as
// true.
TEST_F(LocalDatabaseTest, ConnectionFlagsAreTrueOnlyForOne)
{
    raw().exec("INSERT INTO connections VALUES "
               "('c1', 'apple', 'One', '2025-01-01T00:00:00.000Z', 2, NULL, 2),"
               "('c2', 'apple', 'Two', '2025-01-02T00:00:00.000Z', 1, 'KEY1', 1)");

    const std::vector<AppConnection> loaded = database.loadConnections();

    ASSERT_EQ(loaded.size(), 2U);
    EXPECT_TRUE(loaded[0].connected);
    EXPECT_TRUE(loaded[0].isPrimary);
    EXPECT_FALSE(loaded[1].connected);
    EXPECT_FALSE(loaded[1].isPrimary);
}

// Each row breaks one column: an unknown platform name, an unparseable date, and a blob in a text
// column. The exact message is checked, and the load throws instead of skipping the row.
TEST_F(LocalDatabaseTest, UnreadableConnectionRowFailsTheWholeLoad)
{
    struct Case {
        std::string row;
        std::string error;
    };
    const std::vector<Case> cases{
        {"('c1', 'amazon', 'One', '2025-01-01T00:00:00.000Z', 1, NULL, 0)",
         "FormatException: Unknown StorePlatform name \"amazon\""},
        {"('c1', 'apple', 'One', 'yesterday', 1, NULL, 0)",
         "FormatException: Invalid date in column \"created_at\": yesterday"},
        {"('c1', 'apple', X'00', '2025-01-01T00:00:00.000Z', 1, NULL, 0)",
         "Expected text for column \"label\" but found blob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Every case reuses the id c1, so the table is emptied before each insert.
        database.clearAll();
        raw().exec("INSERT INTO connections VALUES " + c.row);

        EXPECT_EQ(thrownText([&] { (void)database.loadConnections(); }), c.error);
    }
}

// Two connections, each with a status and a summary, one summary with no connection, and a cached
// entity that names c1.
TEST_F(LocalDatabaseTest, DeletingAConnectionRemovesItsStatusAndSummaries)
{
    database.upsertConnection(connection("c1", kNow));
    database.upsertConnection(connection("c2", kNow));
    database.upsertConnectionSyncStatus(syncStatus("c1"));
    database.upsertConnectionSyncStatus(syncStatus("c2"));
    database.upsertUpcomingChangeSummary(summary("e1", "c1", kNow));
    database.upsertUpcomingChangeSummary(summary("e2", "c2", kNow));
    database.upsertUpcomingChangeSummary(summary("e3", std::nullopt, kNow));
    database.cachePricingEntities({entity("e1", StorePlatform::apple, "c1")}, StorePlatform::apple);

    // Removing c1 takes away its sync status and summary. The connectionless summary e3 and the
    // cached entity that names c1 stay.
    database.deleteConnection("c1");

    EXPECT_EQ(column("SELECT id FROM connections"), std::vector<std::string>{"c2"});
    EXPECT_EQ(database.loadConnectionSyncStatuses(), std::vector<ConnectionSyncStatus>{syncStatus("c2")});
    EXPECT_EQ(database.loadUpcomingChangeSummaries(kNow.addDays(-1)),
              (std::vector<UpcomingChangeSummary>{summary("e2", "c2", kNow), summary("e3", std::nullopt, kNow)}));
    // The cached entity is still there: the delete does not reach the catalogue cache.
    EXPECT_EQ(database.loadCachedPricingEntities().size(), 1U);
}

// The trigger aborts only the delete from connections. Because the status and summary rows also
// survive, the removals of the dependent rows must run in the same transaction and be rolled back
// with it.
TEST_F(LocalDatabaseTest, FailedConnectionDeleteLeavesEverythingInPlace)
{
    database.upsertConnection(connection("c1", kNow));
    database.upsertConnectionSyncStatus(syncStatus("c1"));
    database.upsertUpcomingChangeSummary(summary("e1", "c1", kNow));
    raw().exec("CREATE TRIGGER keep_connections BEFORE DELETE ON connections "
               "BEGIN SELECT RAISE(ABORT, 'connections are kept'); END");

    // The thrown text is the trigger's own message, passed through unchanged.
    EXPECT_EQ(thrownText([&] { database.deleteConnection("c1"); }), "connections are kept");

    EXPECT_EQ(countRows(raw(), "connections"), 1);
    EXPECT_EQ(countRows(raw(), "connection_sync_status"), 1);
    EXPECT_EQ(countRows(raw(), "upcoming_change_summaries"), 1);
}

// Both connections are stored before the trigger exists. The second batch would demote c1 and
// promote c2, and the trigger aborts the c2 update.
TEST_F(LocalDatabaseTest, SavingSeveralConnectionsStoresAllOrNone)
{
    AppConnection first = connection("c1", kNow);
    first.isPrimary = true;
    AppConnection second = connection("c2", kNow.addDays(1));
    database.upsertConnections({first, second});
    AppConnection demoted = first;
    demoted.isPrimary = false;
    AppConnection promoted = second;
    promoted.isPrimary = true;
    raw().exec("CREATE TRIGGER refuse_c2 BEFORE UPDATE ON connections WHEN new.id = 'c2' "
               "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");

    EXPECT_EQ(thrownText([&] { database.upsertConnections({demoted, promoted}); }), "disk I/O error");

    // c1 is still primary and c2 still is not, so the demotion of c1 earlier in the batch was
    // rolled back; second comes first because it is a day newer.
    EXPECT_EQ(database.loadConnections(), (std::vector<AppConnection>{second, first}));
}

// ---- Catalogue cache -----------------------------------------------------------------------

TEST_F(LocalDatabaseTest, CachingOnePlatformLeavesTheOtherPlatformsRows)
{
    // " acc1 " is trimmed to form the key "acc1::…", and a blank connection adds no prefix. The
    // loaded value still compares equal to the value as it was saved.
    const PricingEntity apple1 = entity("com.a|subscription|1", StorePlatform::apple, " acc1 ");
    const PricingEntity apple2 = entity("com.a|inAppPurchase|2", StorePlatform::apple, "  ");
    const PricingEntity google1 = entity("com.g|subscription|s|p1", StorePlatform::google, "acc2");
    const PricingEntity google2 = entity("com.g|subscription|s|p2", StorePlatform::google, {});
    const PricingEntity google3 = entity("com.g|inAppPurchase|x|o", StorePlatform::google, "acc2");
    database.cachePricingEntities({apple1, apple2}, StorePlatform::apple);
    database.cachePricingEntities({google1, google2}, StorePlatform::google);

    // Replaces only the google rows: google1 and google2 go, and the apple rows stay.
    database.cachePricingEntities({google3}, StorePlatform::google);

    // Stored ids are "<trimmed connection>::<entity id>", or just the entity id when there is no
    // connection. The load order {apple1, google3, apple2} follows these stored ids.
    EXPECT_EQ(column("SELECT id || ' ' || platform FROM cached_entities ORDER BY id"),
              (std::vector<std::string>{"acc1::com.a|subscription|1 apple", "acc2::com.g|inAppPurchase|x|o google",
                                        "com.a|inAppPurchase|2 apple"}));
    EXPECT_EQ(database.loadCachedPricingEntities(), (std::vector<PricingEntity>{apple1, google3, apple2}));
}

// The apple entity is stored under the platform given to the call, not under its own platform
// field.
TEST_F(LocalDatabaseTest, CachedRowsTakeThePlatformOfTheCall)
{
    database.cachePricingEntities({entity("e1", StorePlatform::apple, {})}, StorePlatform::google);

    EXPECT_EQ(column("SELECT platform FROM cached_entities"), std::vector<std::string>{"google"});
}

// The trigger refuses only the second of two new rows. The earlier copy survives, and e2 is not
// left behind, so the clear and the inserts commit together or not at all.
TEST_F(LocalDatabaseTest, FailedCacheWriteKeepsThePreviousCopy)
{
    const PricingEntity kept = entity("e1", StorePlatform::apple, {});
    database.cachePricingEntities({kept}, StorePlatform::apple);
    raw().exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON cached_entities WHEN new.id = 'bad' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    EXPECT_EQ(thrownText([&] {
                  database.cachePricingEntities(
                      {entity("e2", StorePlatform::apple, {}), entity("bad", StorePlatform::apple, {})},
                      StorePlatform::apple);
              }),
              "refused");

    EXPECT_EQ(database.loadCachedPricingEntities(), std::vector<PricingEntity>{kept});
}

// Well-formed JSON whose type names no EntityType value makes the whole load throw.
TEST_F(LocalDatabaseTest, UndecodableCachedEntityFailsTheLoad)
{
    raw().exec("INSERT INTO cached_entities VALUES ('e1', 'apple', "
               "'{\"id\":\"e1\",\"name\":\"n\",\"type\":\"app\",\"platform\":\"apple\","
               "\"baseLadder\":[]}')");

    EXPECT_EQ(thrownText([&] { (void)database.loadCachedPricingEntities(); }),
              "FormatException: Unknown EntityType name \"app\"");
}

// App metadata whose icon path and bundle id come from the app id; the connection label is left
// empty.
AppMetadata app(const std::string& appId, StorePlatform platform, std::optional<std::string> connectionId)
{
    return {.appId = appId,
            .displayName = "App " + appId,
            .bundleId = appId,
            .platform = platform,
            .iconAsset = "https://example.com/" + appId + ".png",
            .connectionId = std::move(connectionId),
            .connectionLabel = std::nullopt};
}

// The map keys "x", "y" and "z" are ignored: the store builds its own key from the trimmed
// connection and the app id, and stores each value under that value's own platform.
TEST_F(LocalDatabaseTest, AppMetadataIsReplacedPerPlatformOfEachValue)
{
    AppMetadata labelled = app("com.a.one", StorePlatform::apple, " acc1 ");
    labelled.connectionLabel = "Main account";
    const AppMetadata unkeyed = app("com.a.two", StorePlatform::apple, {});
    const AppMetadata strayGoogle = app("com.g.one", StorePlatform::google, "acc2");
    database.replaceAppMetadataForPlatform({{"x", labelled}, {"y", strayGoogle}}, StorePlatform::apple);

    // The apple call removes only rows stored as apple (labelled), so strayGoogle, saved during an
    // apple call but stored as google, survives.
    database.replaceAppMetadataForPlatform({{"z", unkeyed}}, StorePlatform::apple);

    EXPECT_EQ(database.loadAllAppMetadata(),
              (std::map<std::string, AppMetadata>{{"acc2::com.g.one", strayGoogle}, {"com.a.two", unkeyed}}));

    // The google call removes strayGoogle and stores labelled under apple. It comes back with the
    // trimmed connection id and without its label, which is not stored.
    database.replaceAppMetadataForPlatform({{"x", labelled}}, StorePlatform::google);
    AppMetadata stored = labelled;
    stored.connectionId = "acc1";
    stored.connectionLabel = std::nullopt;
    EXPECT_EQ(database.loadAllAppMetadata(),
              (std::map<std::string, AppMetadata>{{"acc1::com.a.one", stored}, {"com.a.two", unkeyed}}));
}

TEST_F(LocalDatabaseTest, AppMetadataKeyIsReadTrimmed)
{
    // The values fill the stored key, display name, bundle id, platform and icon; the key has
    // padding at both ends.
    raw().exec("INSERT INTO app_metadata VALUES (' acc1::com.a ', 'A', 'com.a', 'apple', NULL)");

    const std::map<std::string, AppMetadata> loaded = database.loadAllAppMetadata();

    ASSERT_EQ(loaded.size(), 1U);
    // The key is trimmed on read, and the connection and app id come back as "acc1" and "com.a".
    EXPECT_EQ(loaded.begin()->first, "acc1::com.a");
    EXPECT_EQ(loaded.begin()->second.connectionId, "acc1");
    EXPECT_EQ(loaded.begin()->second.appId, "com.a");
    EXPECT_EQ(loaded.begin()->second.iconAsset, std::nullopt);
}

// ---- Sync status ---------------------------------------------------------------------------

TEST_F(LocalDatabaseTest, SyncStatusIsStoredInUtcAndUpdatedInPlace)
{
    // Saved with a local attempt time; the stored text must be the same instant in UTC, with its
    // milliseconds kept.
    ConnectionSyncStatus status = syncStatus("c1");
    status.lastAttemptAt = kNow.toLocal();
    database.upsertConnectionSyncStatus(status);
    EXPECT_EQ(column("SELECT last_attempt_at FROM connection_sync_status"),
              std::vector<std::string>{"2025-03-01T10:15:30.123Z"});

    // The second save clears the error fields and adds a success time; the load must show one
    // updated row, not two.
    status.lastSuccessAt = kNow.addMinutes(1);
    status.lastErrorCode = std::nullopt;
    status.safeErrorMessage = std::nullopt;
    status.partialFailureCount = 0;
    database.upsertConnectionSyncStatus(status);

    ConnectionSyncStatus expected = status;
    expected.lastAttemptAt = kNow;
    EXPECT_EQ(database.loadConnectionSyncStatuses(), std::vector<ConnectionSyncStatus>{expected});
}

// 'soon', the empty string and the integer 42 all decode as absent times, and the counts left out
// decode to their defaults, so only the id and platform are set.
TEST_F(LocalDatabaseTest, UnparseableSyncTimesReadAsAbsent)
{
    raw().exec("INSERT INTO connection_sync_status (connection_id, platform, last_attempt_at, "
               "last_success_at, last_failure_at) VALUES ('c1', 'apple', 'soon', '', 42)");

    ConnectionSyncStatus expected;
    expected.connectionId = "c1";
    expected.platform = StorePlatform::apple;
    EXPECT_EQ(database.loadConnectionSyncStatuses(), std::vector<ConnectionSyncStatus>{expected});
}

// Each case stores one count just outside the 32-bit int range: 4294967297 and 2147483648 above
// INT_MAX, and -2147483649 below INT_MIN. The error must name the column and the value as stored.
TEST_F(LocalDatabaseTest, CountsBeyondTheIntRangeAreRefused)
{
    struct Case {
        std::string column;
        std::string insert;
        std::function<void()> load;
    };
    const std::vector<Case> cases{
        {"app_count",
         "INSERT INTO connection_sync_status (connection_id, platform, app_count) VALUES ('c1', 'apple', 4294967297)",
         [&] { (void)database.loadConnectionSyncStatuses(); }},
        {"entity_count",
         "INSERT INTO connection_sync_status (connection_id, platform, entity_count) VALUES ('c1', 'apple', "
         "-2147483649)",
         [&] { (void)database.loadConnectionSyncStatuses(); }},
        {"partial_failure_count",
         "INSERT INTO connection_sync_status (connection_id, platform, partial_failure_count) "
         "VALUES ('c1', 'apple', 2147483648)",
         [&] { (void)database.loadConnectionSyncStatuses(); }},
        {"change_count",
         "INSERT INTO upcoming_change_summaries (entity_key, platform, entity_id, change_count, fetched_at) "
         "VALUES ('k', 'apple', 'e', 4294967297, '2025-03-01T00:00:00.000Z')",
         [&] { (void)database.loadUpcomingChangeSummaries(DateTime::utc(2025)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Both tables are emptied so that only the current case's bad row is there to be read.
        raw().exec("DELETE FROM connection_sync_status; DELETE FROM upcoming_change_summaries");
        raw().exec(c.insert);
        // The expected message quotes the stored value as SQLite renders it, so it is read back
        // through the same column helper.
        const std::string value
            = column("SELECT " + c.column + " FROM "
                     + (c.column == "change_count" ? "upcoming_change_summaries" : "connection_sync_status"))
                  .at(0);
        EXPECT_EQ(thrownText(c.load),
                  "FormatException: Value of column \"" + c.column + "\" is out of range: " + value);
    }
    raw().exec("DELETE FROM connection_sync_status");
    // The exact limits 2147483647 and -2147483648 must load unchanged.
    raw().exec("INSERT INTO connection_sync_status (connection_id, platform, app_count, entity_count) "
               "VALUES ('c1', 'apple', 2147483647, -2147483648)");
    EXPECT_EQ(database.loadConnectionSyncStatuses().at(0).appCount, 2147483647);
    EXPECT_EQ(database.loadConnectionSyncStatuses().at(0).entityCount, -2147483648LL);
}

// ---- Scheduled-change summaries ------------------------------------------------------------

TEST_F(LocalDatabaseTest, SummariesSinceATimeComeNewestFirst)
{
    // stale (two days back) falls before the one-day cutoff. older is saved in local time with no
    // nearest date and a zero count, so those empty values make the round trip as well.
    const UpcomingChangeSummary stale = summary("e1", "c1", kNow.addDays(-2));
    const UpcomingChangeSummary recent = summary("e2", "c1", kNow.addHours(-1));
    UpcomingChangeSummary older = summary("e3", std::nullopt, kNow.addHours(-2).toLocal());
    older.nearestEffectiveAt = std::nullopt;
    older.changeCount = 0;
    for (const UpcomingChangeSummary& s : {stale, recent, older}) {
        database.upsertUpcomingChangeSummary(s);
    }

    UpcomingChangeSummary olderInUtc = older;
    olderInUtc.fetchedAt = older.fetchedAt.toUtc();
    // The cutoff is given in local time and compared as an instant; the results come newest first,
    // and older comes back in UTC.
    EXPECT_EQ(database.loadUpcomingChangeSummaries(kNow.addDays(-1).toLocal()),
              (std::vector<UpcomingChangeSummary>{recent, olderInUtc}));
    // A cutoff equal to recent's fetchedAt still includes it, so the bound is inclusive; older, an
    // hour earlier, drops out.
    EXPECT_EQ(database.loadUpcomingChangeSummaries(kNow.addHours(-1)), std::vector<UpcomingChangeSummary>{recent});
}

TEST_F(LocalDatabaseTest, SavingASummaryAgainReplacesIt)
{
    database.upsertUpcomingChangeSummary(summary("e1", "c1", kNow));
    // Same key apple::c1::e1 with a later fetch and a new count.
    UpcomingChangeSummary again = summary("e1", "c1", kNow.addMinutes(5));
    again.changeCount = 5;

    database.upsertUpcomingChangeSummary(again);

    EXPECT_EQ(database.loadUpcomingChangeSummaries(kNow.addDays(-1)), std::vector<UpcomingChangeSummary>{again});
}

TEST_F(LocalDatabaseTest, DeletingSummariesExceptAKeySet)
{
    for (const std::string id : {"e1", "e2", "e3"}) {
        database.upsertUpcomingChangeSummary(summary(id, "c1", kNow));
    }

    // Keys that match nothing (e9) are harmless. The key with quote and comment characters must be
    // matched as a plain value, so it removes no extra rows and keeps none.
    database.deleteUpcomingChangeSummariesExcept({"apple::c1::e2", "apple::c1::e9", "x') OR 1=1 --"});
    EXPECT_EQ(column("SELECT entity_key FROM upcoming_change_summaries"), std::vector<std::string>{"apple::c1::e2"});

    // An empty keep set removes every summary.
    database.deleteUpcomingChangeSummariesExcept({});
    EXPECT_EQ(countRows(raw(), "upcoming_change_summaries"), 0);
}

// ---- Audit log -----------------------------------------------------------------------------

TEST_F(LocalDatabaseTest, AuditEntriesLoadNewestFirstWithTheirChangesInOrder)
{
    // Saved out of time order, with optional fields both set and unset on the lines, so the load
    // must sort by timestamp and restore each field.
    const AuditLogEntry first = auditEntry("a1", DateTime::utc(2025, 1, 1), {});
    AuditLogEntry second = auditEntry("a2", DateTime::utc(2025, 2, 1), {change("FRA", 3.99), change("DEU", 4.0)});
    second.changes[0].created = true;
    second.changes[0].planType = "MONTHLY";
    second.changes[1].outcome = WriteLineOutcome{.state = WriteLineState::notAttempted, .reasonCode = "timeout"};
    second.changes[1].countryName = std::nullopt;
    second.changes[1].multiplier = std::nullopt;
    second.preserveCurrentPrices = std::nullopt;
    const AuditLogEntry third = auditEntry("a3", DateTime::utc(2025, 3, 1), {change("ITA", 1.0)});
    database.saveAuditLog(second);
    database.saveAuditLog(first);
    database.saveAuditLog(third);

    EXPECT_EQ(database.loadAuditLogs(10), (std::vector<AuditLogEntry>{third, second, first}));
    // The second argument skips that many entries from the newest: offset 1 gives second, a
    // negative offset acts as 0, and offset 3 is past the end.
    EXPECT_EQ(database.loadAuditLogs(1, 1), std::vector<AuditLogEntry>{second});
    EXPECT_EQ(database.loadAuditLogs(1, -5), std::vector<AuditLogEntry>{third});
    EXPECT_TRUE(database.loadAuditLogs(10, 3).empty());
}

// The entries a read of the store may still settle, however many came after them: those with a
// line unknown or taken and not read back, those still running or stopped in, and every entry of
// their products since the oldest of them; nothing of other products or from before.
TEST_F(LocalDatabaseTest, OpenEntriesLoadWithTheLaterEntriesOfTheirProducts)
{
    // Builds a one-line entry on the given January 2025 day, for the given product and line state.
    const auto entryOf = [](const std::string& id, int day, WriteLineState state, const std::string& product) {
        AuditLogChange line = change("FRA", 3.99);
        line.entityId = product;
        line.outcome = WriteLineOutcome{.state = state};
        return auditEntry(id, DateTime::utc(2025, 1, day), {line});
    };
    const AuditLogEntry before = entryOf("before", 1, WriteLineState::written, "pro");
    const AuditLogEntry unknown = entryOf("unknown", 2, WriteLineState::unknown, "pro");
    const AuditLogEntry otherProduct = entryOf("other", 3, WriteLineState::written, "lite");
    const AuditLogEntry laterOfProduct = entryOf("later", 4, WriteLineState::refused, "pro");
    const AuditLogEntry notReadBack = entryOf("taken", 5, WriteLineState::writtenNotConfirmed, "max");
    const AuditLogEntry notHeld = entryOf("not-held", 6, WriteLineState::notHeld, "lite");
    AuditLogEntry stopped = entryOf("stopped", 7, WriteLineState::written, "solo");
    stopped.status = AuditEntryStatus::outcomeUnknown;
    for (const AuditLogEntry& entry : {before, unknown, otherProduct, laterOfProduct, notReadBack, notHeld, stopped}) {
        database.saveAuditLog(entry);
    }
    for (int n = 0; n < 10; ++n) {
        database.saveAuditLog(entryOf("newer-" + std::to_string(n), 10 + n, WriteLineState::written, "lite"));
    }

    // unknown (day 2, pro) is open, so every pro entry from day 2 on comes too: later (day 4).
    // taken and stopped are open themselves. before (day 1), the lite entries, not-held and the
    // ten newer lite entries stay out, and the result is newest first.
    EXPECT_EQ(database.loadOpenAuditLogs(),
              (std::vector<AuditLogEntry>{stopped, notReadBack, laterOfProduct, unknown}));

    // Once the unknown line is settled as written, pro has nothing open, so later drops out along
    // with it.
    AuditLogEntry settled = unknown;
    settled.changes.front().outcome = WriteLineOutcome{.state = WriteLineState::written};
    database.saveAuditLog(settled);
    EXPECT_EQ(database.loadOpenAuditLogs(), (std::vector<AuditLogEntry>{stopped, notReadBack}));
}

// A dismissal keeps the entry as it is: it stays open, a later save of the entry (a settlement)
// keeps the dismissal, a second dismissal keeps the first one's time, and an id no entry has
// stores nothing.
TEST_F(LocalDatabaseTest, ADismissedEntryStaysOpenAndKeepsItsDismissal)
{
    AuditLogChange line = change("FRA", 3.99);
    line.outcome = WriteLineOutcome{.state = WriteLineState::unknown};
    const AuditLogEntry open = auditEntry("open", kNow, {line});
    database.saveAuditLog(open);

    // The second dismissal comes a month later, but the stored time must stay the first one,
    // 2025-02-01.
    database.dismissAuditOutcome("open", DateTime::utc(2025, 2, 1));
    database.dismissAuditOutcome("open", DateTime::utc(2025, 3, 1));
    // "nobody" has no audit entry, and the checks below show no row is stored for it.
    database.dismissAuditOutcome("nobody", DateTime::utc(2025, 2, 1));

    EXPECT_EQ(database.loadDismissedAuditOutcomes(), (std::set<std::string>{"open"}));
    EXPECT_EQ(database.loadOpenAuditLogs(), std::vector<AuditLogEntry>{open});
    EXPECT_EQ(countRows(raw(), "dismissed_audit_outcomes"), 1);
    EXPECT_EQ(raw().execAndGet("SELECT dismissed_at FROM dismissed_audit_outcomes").getString(),
              "2025-02-01T00:00:00.000Z");

    AuditLogEntry settled = open;
    settled.changes.front().outcome = WriteLineOutcome{.state = WriteLineState::written};
    // Saving the entry again, now settled, must not remove its dismissal row.
    database.saveAuditLog(settled);
    EXPECT_EQ(database.loadDismissedAuditOutcomes(), (std::set<std::string>{"open"}));
}

TEST_F(LocalDatabaseTest, AnEntrySavedInProgressIsCompletedUnderTheSameId)
{
    // Saved first as in progress and then again as done under the same id; the load must show one
    // entry, in its final form.
    AuditLogEntry entry = auditEntry("a1", kNow, {change("FRA", 3.99)});
    entry.status = AuditEntryStatus::inProgress;
    database.saveAuditLog(entry);
    EXPECT_EQ(database.loadAuditLogs(1).at(0).status, AuditEntryStatus::inProgress);

    entry.status = AuditEntryStatus::done;
    entry.success = true;
    database.saveAuditLog(entry);

    EXPECT_EQ(database.loadAuditLogs(10), std::vector<AuditLogEntry>{entry});
}

// What the next start finds of a run that stopped mid-write: the entry it left in progress is
// settled as outcome unknown, with its rows, each row stored as not sent now unknown (its request
// may have left); a row left out stays so, and entries that ended keep their status and rows.
TEST(LocalDatabaseRestart, EntriesLeftInProgressBecomeOutcomeUnknown)
{
    // Two LocalDatabase objects in turn on one file stand in for two runs. The inner block closes
    // the first before the second opens.
    test::TempDatabaseFile file;
    const auto notSent = [](AuditLogChange line) {
        line.outcome = WriteLineOutcome{.state = WriteLineState::notAttempted};
        return line;
    };
    // Each entry has three lines: FRA not attempted, DEU refused (from change()), and GBR left
    // out. Only the FRA line is expected to change on settling.
    const auto entryOf = [&notSent](const std::string& id, int second, AuditEntryStatus status) {
        AuditLogChange leftOut = change("GBR", 2.99);
        leftOut.outcome = WriteLineOutcome{.state = WriteLineState::leftOut};
        AuditLogEntry entry
            = auditEntry(id, kNow.addSeconds(second), {notSent(change("FRA", 3.99)), change("DEU", 4.49), leftOut});
        entry.status = status;
        return entry;
    };
    const AuditLogEntry interrupted = entryOf("interrupted", 3, AuditEntryStatus::inProgress);
    const AuditLogEntry done = entryOf("done", 2, AuditEntryStatus::done);
    const AuditLogEntry earlier = entryOf("earlier", 1, AuditEntryStatus::outcomeUnknown);
    {
        LocalDatabase run(file.path(), std::make_shared<test::FakeTimeZoneDatabase>());
        run.saveAuditLog(interrupted);
        run.saveAuditLog(done);
        run.saveAuditLog(earlier);
    }

    LocalDatabase next(file.path(), std::make_shared<test::FakeTimeZoneDatabase>());
    // Only "interrupted" was in progress, so one entry is settled; the second call finds nothing
    // left, which shows settling can be repeated.
    EXPECT_EQ(next.settleInterruptedAuditLogs(), 1);
    EXPECT_EQ(next.settleInterruptedAuditLogs(), 0);

    AuditLogEntry settled = interrupted;
    settled.status = AuditEntryStatus::outcomeUnknown;
    settled.changes[0].outcome = WriteLineOutcome{.state = WriteLineState::unknown};
    // Newest first: interrupted (+3 s), done (+2 s), earlier (+1 s); only the in-progress entry
    // and its not-sent line changed.
    EXPECT_EQ(next.loadAuditLogs(10), (std::vector<AuditLogEntry>{settled, done, earlier}));
}

TEST_F(LocalDatabaseTest, UnknownStoredEntryStatusReadsDone)
{
    database.saveAuditLog(auditEntry("a1", kNow, {}));
    // A status name this code does not know reads as done.
    raw().exec("UPDATE audit_logs SET status = 'lost'");

    EXPECT_EQ(database.loadAuditLogs(1).at(0).status, AuditEntryStatus::done);
}

// Sorted by account, then product, as the database tallies in no particular order.
std::vector<AuditLogTally> sortedTallies(std::vector<AuditLogTally> tallies)
{
    // std::tie compares account first, then first product. An empty optional sorts before any
    // value, so the tally without an account comes before acc1.
    std::sort(tallies.begin(), tallies.end(), [](const AuditLogTally& a, const AuditLogTally& b) {
        return std::tie(a.connectionId, a.firstEntityId) < std::tie(b.connectionId, b.firstEntityId);
    });
    return tallies;
}

// Copy of a tally with only its count replaced, for the expectations that cover a narrower period.
AuditLogTally withCount(AuditLogTally tally, std::int64_t count)
{
    tally.count = count;
    return tally;
}

TEST_F(LocalDatabaseTest, TalliesCountEveryStoredEntryTheQueryTakesInNotOnePage)
{
    // 120 Apple entries of account acc1, a minute apart back from kNow: more than a page of the
    // list. 30 Google Play entries without an account of their own, a day apart, whose first
    // product is g1. One entry without change rows, which the list never shows.
    for (int n = 0; n < 120; ++n) {
        // Each apple entry is 60 seconds older than the one before, from kNow back to kNow minus
        // 119 minutes, all under account acc1 and first product com.example|subscription|42.
        database.saveAuditLog(auditEntry("apple-" + std::to_string(n), kNow.addSeconds(-60LL * n),
                                         {change("FRA", 3.99), change("DEU", 4.49)}));
    }
    for (int n = 0; n < 30; ++n) {
        AuditLogEntry entry
            = auditEntry("google-" + std::to_string(n), kNow.addDays(-n), {change("FRA", 3.99), change("DEU", 4.49)});
        entry.platform = StorePlatform::google;
        entry.appId = "com.other";
        entry.connectionId = std::nullopt;
        entry.changes[0].entityId = "g1";
        entry.changes[1].entityId = "g2";
        database.saveAuditLog(entry);
    }
    // Has no change rows, so it has no first product; the apple count stays 120 and does not
    // become 121.
    database.saveAuditLog(auditEntry("empty", kNow, {}));

    const AuditLogTally apple{.connectionId = "acc1", .firstEntityId = "com.example|subscription|42", .count = 120};
    const AuditLogTally google{.connectionId = std::nullopt, .firstEntityId = "g1", .count = 30};
    struct Case {
        std::string label;
        AuditLogCountQuery query;
        std::vector<AuditLogTally> expected;
    };
    // The nine-day cutoff keeps google entries 0 through 9, ten in all, so the bound is inclusive,
    // while every apple entry lies within two hours. A cutoff at kNow keeps apple-0 and google-0
    // only, and one microsecond later keeps nothing.
    const std::vector<Case> cases{
        {"everything", {}, {google, apple}},
        {"one store", {.platform = StorePlatform::google}, {google}},
        {"one app of its store", {.platform = StorePlatform::apple, .appId = "com.example"}, {apple}},
        {"an app of the other store", {.platform = StorePlatform::apple, .appId = "com.other"}, {}},
        {"the last nine days", {.since = kNow.addDays(-9)}, {withCount(google, 10), apple}},
        {"from the newest entry on, which is in", {.since = kNow}, {withCount(google, 1), withCount(apple, 1)}},
        {"after the newest entry", {.since = kNow.addMicroseconds(1)}, {}},
    };
    // Tallies come back in no fixed order, so they are sorted before comparing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(sortedTallies(database.tallyAuditLogs(c.query)), c.expected);
    }
}

TEST_F(LocalDatabaseTest, TalliesReadStoredTimesAsTheLoadsDo)
{
    // As text, a local time sorts by its wall clock and a longer fraction before "Z": neither
    // sorts as its instant does against a cutoff written in UTC.
    const test::ScopedTimeZone berlin("Europe/Berlin");
    // Three stored forms: a local wall time without an offset, a UTC time with microseconds, and
    // text that is no time at all.
    raw().exec("INSERT INTO audit_logs (id, platform, app_id, timestamp, summary, success) VALUES "
               "('local', 'apple', 'app', '2025-06-01T09:30:00.000', 'old', 1), "
               "('fraction', 'apple', 'app', '2025-06-01T08:00:00.000500Z', 'new', 1), "
               "('unreadable', 'apple', 'app', 'soon', 'broken', 1)");
    raw().exec("INSERT INTO audit_log_changes (audit_id, country_code, entity_id, old_price, new_price) VALUES "
               "('local', 'FRA', 'p-local', 1, 2), ('fraction', 'FRA', 'p-fraction', 1, 2), "
               "('unreadable', 'FRA', 'p-unreadable', 1, 2)");
    // Each row has a single product and no account, so every tally here has this shape.
    const auto tallyOf = [](const char* entityId) {
        return AuditLogTally{.connectionId = std::nullopt, .firstEntityId = entityId, .count = 1};
    };

    // 09:30 in Berlin is 07:30 UTC, before the cutoff; the fraction is after it.
    EXPECT_EQ(database.tallyAuditLogs({.since = DateTime::utc(2025, 6, 1, 8)}),
              std::vector<AuditLogTally>{tallyOf("p-fraction")});
    EXPECT_EQ(sortedTallies(database.tallyAuditLogs({.since = DateTime::utc(2025, 6, 1, 7)})),
              (std::vector<AuditLogTally>{tallyOf("p-fraction"), tallyOf("p-local")}));
    // Without a period every entry counts, readable time or not.
    EXPECT_EQ(database.tallyAuditLogs({}).size(), 3U);
}

TEST_F(LocalDatabaseTest, NonFiniteNumbersAreRefusedBeforeAnythingIsWritten)
{
    // Each case places one non-finite value in a field that is otherwise valid, mostly on the
    // second of two items, so a write that stored item by item would already have written the
    // first.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Spoils only the DEU line; the FRA line stays valid.
    const auto auditWith = [](const std::function<void(AuditLogChange&)>& spoil) {
        std::vector<AuditLogChange> changes{change("FRA", 3.99), change("DEU", 4.49)};
        spoil(changes[1]);
        return auditEntry("a1", kNow, changes);
    };
    struct Case {
        std::string field;
        std::function<void()> write;
        std::string table;
        std::string error;
    };
    const std::vector<Case> cases{
        {"new_price", [&] { database.saveAuditLog(auditWith([&](AuditLogChange& c) { c.newPrice = kNaN; })); },
         "audit_logs", "Non-finite number for \"new_price\": NaN"},
        {"old_price", [&] { database.saveAuditLog(auditWith([&](AuditLogChange& c) { c.oldPrice = kInfinity; })); },
         "audit_logs", "Non-finite number for \"old_price\": Infinity"},
        {"base_price_usd", [&] { database.saveAuditLog(auditWith([&](AuditLogChange& c) { c.basePriceUsd = kNaN; })); },
         "audit_logs", "Non-finite number for \"base_price_usd\": NaN"},
        {"multiplier", [&] { database.saveAuditLog(auditWith([&](AuditLogChange& c) { c.multiplier = -kInfinity; })); },
         "audit_logs", "Non-finite number for \"multiplier\": -Infinity"},
        {"factor",
         [&] {
             database.upsertCustomStrategy({.id = "s1",
                                            .name = "Mine",
                                            .factors = {{"DEU", 1.1}, {"FRA", kNaN}},
                                            .createdAt = kNow,
                                            .updatedAt = kNow});
         },
         "custom_strategies", "Non-finite number for \"factor\": NaN"},
        {"price_amount",
         [&] {
             // The snapshot names a watch item the store does not have; the expected ArgumentError
             // shows the number check runs before the row reaches SQLite.
             database.saveCompetitorSnapshots({CompetitorSnapshot{.id = "o1",
                                                                  .watchItemId = "w1",
                                                                  .countryCode = "US",
                                                                  .productKey = "app",
                                                                  .priceAmount = kNaN,
                                                                  .fetchedAt = kNow,
                                                                  .source = "itunes_lookup"}});
         },
         "competitor_price_snapshots", "Non-finite number for \"price_amount\": NaN"},
        {"minimum_price",
         [&] {
             AutomationRule rule = test::validRule("r1");
             rule.minimumPrice = kNaN;
             database.upsertAutomationRule(rule);
         },
         "automation_rules", "Non-finite number for \"minimum_price\": NaN"},
        {"drift_threshold_percent",
         [&] {
             AutomationRule rule = test::validRule("r1");
             rule.driftThresholdPercent = kInfinity;
             database.upsertAutomationRule(rule);
         },
         "automation_rules", "Non-finite number for \"drift_threshold_percent\": Infinity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Only ArgumentError is caught, so any other exception still escapes and fails the test.
        try {
            c.write();
            ADD_FAILURE() << "the write should have been refused";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(std::string(error.what()), "Invalid argument(s): " + c.error);
        }
        // The parent table must stay empty after every refused case.
        EXPECT_EQ(countRows(raw(), c.table), 0);
    }
    // No child rows either, so the check of the second line or factor ran before the first one was
    // written.
    EXPECT_EQ(countRows(raw(), "audit_log_changes"), 0);
    EXPECT_EQ(countRows(raw(), "custom_strategy_factors"), 0);
}

// A second process holding the file for a moment makes a write wait, not fail.
TEST_F(LocalDatabaseTest, AWriteWaitsForAnotherConnectionsTransaction)
{
    // BEGIN IMMEDIATE on a second connection takes the write lock and holds it until the COMMIT
    // below.
    SQLite::Database other = file.open();
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO audit_logs (id, platform, app_id, timestamp, summary, success) "
               "VALUES ('other', 'apple', 'app', '2025-01-01T00:00:00.000Z', 'theirs', 1)");

    std::string failure;
    // The save runs on its own thread because it blocks on the lock; thrownText gives an empty
    // string when nothing was thrown.
    std::thread writer(
        [&] { failure = thrownText([&] { database.saveAuditLog(auditEntry("mine", kNow, {change("FRA", 3.99)})); }); });
    // Long enough for the write to meet the lock; far below the 5 s the database waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.exec("COMMIT");
    writer.join();

    EXPECT_EQ(failure, "");
    // Both rows are present, so the waiting write went through once the other transaction ended.
    EXPECT_EQ(column("SELECT id FROM audit_logs ORDER BY id"), (std::vector<std::string>{"mine", "other"}));
}

TEST(LocalDatabaseAuditPages, LimitIsClampedToOneThroughFiveHundred)
{
    // An in-memory store built without a time-zone argument; 502 entries are one more than the
    // limit allows across two pages.
    LocalDatabase database(":memory:");
    for (int i = 0; i < 502; ++i) {
        database.saveAuditLog(auditEntry("a" + std::to_string(i), kNow.addSeconds(i), {}));
    }

    // A limit of 0 is raised to 1 and 1000 is lowered to 500, so an offset of 500 leaves the last
    // 2 of the 502.
    EXPECT_EQ(database.loadAuditLogs(0).size(), 1U);
    EXPECT_EQ(database.loadAuditLogs(1000).size(), 500U);
    EXPECT_EQ(database.loadAuditLogs(1000, 500).size(), 2U);
}

// ---- Whole store ---------------------------------------------------------------------------

TEST_F(LocalDatabaseTest, ClearAllEmptiesEveryTableAndKeepsTheSchema)
{
    // Starts from an empty store so that the fixed ids of the seed insert without conflict.
    database.clearAll();
    raw().exec(kParentsWithChildren);
    database.upsertConnection(connection("c1", kNow));
    database.upsertConnectionSyncStatus(syncStatus("c1"));
    database.upsertUpcomingChangeSummary(summary("e1", "c1", kNow));
    database.cachePricingEntities({entity("e1", StorePlatform::apple, {})}, StorePlatform::apple);
    database.replaceAppMetadataForPlatform({{"a", app("com.a", StorePlatform::apple, {})}}, StorePlatform::apple);
    // Raw insert covering every column of pricing_drafts, so a table with no save method in this
    // test is filled too.
    raw().exec("INSERT INTO pricing_drafts VALUES ('d1', 'k', 'apple', NULL, 'e1', 'subscription', "
               "'{}', 1, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')");

    database.clearAll();

    // Every table in tablesChildrenFirst() must be empty, not only those this test filled.
    for (const std::string& table : tablesChildrenFirst()) {
        EXPECT_EQ(countRows(raw(), table), 0) << table;
    }
    // The stored schema version survives the clear, so the next open sees the current version.
    EXPECT_EQ(storedSchemaVersion(raw()), kDatabaseSchemaVersion);
}

TEST_F(LocalDatabaseTest, FailedClearAllEmptiesNothing)
{
    raw().exec(kParentsWithChildren);
    // The trigger aborts the delete from audit_logs.
    raw().exec("CREATE TRIGGER keep_audit BEFORE DELETE ON audit_logs "
               "BEGIN SELECT RAISE(ABORT, 'audit entries are kept'); END");

    EXPECT_EQ(thrownText([&] { database.clearAll(); }), "audit entries are kept");

    // A child of audit_logs and a table outside its chain both keep their rows, so the failed
    // delete rolls back the whole clear.
    EXPECT_EQ(countRows(raw(), "pending_change_sets"), 1);
    EXPECT_EQ(countRows(raw(), "audit_log_changes"), 2);
}

}  // namespace
}  // namespace ferrolin

namespace ferrolin {
namespace {

// The cases run in order and build on each other: the dismissal needs a1 from the case before, and
// the removal needs c1 from the first case.
TEST_F(LocalDatabaseTest, EveryWriteAnnouncesTheTablesItTouchedAndAFailedWriteNothing)
{
    std::vector<DatabaseTable> heard;
    // The returned id is what removeChangeListener takes below.
    const int listener = database.addChangeListener([&heard](DatabaseTable table) { heard.push_back(table); });
    struct Case {
        const char* name;
        std::function<void()> write;
        std::vector<DatabaseTable> tables;
    };
    // Removing an account announces exactly three tables, in that order. A pending set built empty
    // makes the save throw, and nothing is announced.
    const std::vector<Case> cases{
        {"account", [&] { database.upsertConnection(connection("c1", kNow)); }, {DatabaseTable::connections}},
        {"audit entry", [&] { database.saveAuditLog(auditEntry("a1", kNow, {})); }, {DatabaseTable::auditLogs}},
        {"audit outcome dismissed",
         [&] { database.dismissAuditOutcome("a1", kNow); },
         {DatabaseTable::dismissedAuditOutcomes}},
        {"account removed",
         [&] { database.deleteConnection("c1"); },
         {DatabaseTable::connections, DatabaseTable::connectionSyncStatuses, DatabaseTable::upcomingChangeSummaries}},
        {"unreadable pending set", [&] { (void)test::thrownText([&] { database.savePendingChangeSet({}); }); }, {}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each case starts with an empty record, so only the tables its own write touched are
        // compared.
        heard.clear();
        entry.write();
        EXPECT_EQ(heard, entry.tables);
    }

    database.removeChangeListener(listener);
    heard.clear();
    // After removal, a successful write reaches the listener no more.
    database.saveAuditLog(auditEntry("a2", kNow, {}));
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace ferrolin
