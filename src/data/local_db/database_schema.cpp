#include "data/local_db/database_schema.h"

#include <initializer_list>
#include <string>

#include <SQLiteCpp/SQLiteCpp.h>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

// The seven tables of the first releases. A new file creates them without IF NOT EXISTS: a
// file at version 0 that already holds one of them is not ours and must not be adopted.
constexpr const char* kCreateConnections = R"sql(
CREATE TABLE connections (
  id TEXT PRIMARY KEY,
  platform TEXT NOT NULL,
  label TEXT NOT NULL,
  created_at TEXT NOT NULL,
  connected INTEGER NOT NULL,
  account_identifier TEXT,
  is_primary INTEGER NOT NULL DEFAULT 0
))sql";

constexpr const char* kCreateAuditLogs = R"sql(
CREATE TABLE audit_logs (
  id TEXT PRIMARY KEY,
  platform TEXT NOT NULL,
  app_id TEXT NOT NULL,
  timestamp TEXT NOT NULL,
  summary TEXT NOT NULL,
  success INTEGER NOT NULL,
  connection_id TEXT,
  preserve_current_prices INTEGER,
  automation_rule_id TEXT,
  automation_run_id TEXT,
  change_set_id TEXT,
  status TEXT NOT NULL DEFAULT 'done',
  introductory_offers INTEGER NOT NULL DEFAULT 0
))sql";

constexpr const char* kCreateAuditLogChanges = R"sql(
CREATE TABLE audit_log_changes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  audit_id TEXT NOT NULL REFERENCES audit_logs(id) ON DELETE CASCADE,
  country_code TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  old_price REAL NOT NULL,
  new_price REAL NOT NULL,
  country_name TEXT,
  currency_code TEXT,
  index_name TEXT,
  base_price_usd REAL,
  multiplier REAL,
  created INTEGER NOT NULL DEFAULT 0,
  plan_type TEXT,
  outcome TEXT NOT NULL DEFAULT 'written',
  reason_code TEXT,
  note_code TEXT,
  note_price REAL,
  note_date TEXT,
  settled_at TEXT
))sql";

// Steps 2 and 3 create these with IF NOT EXISTS; a new file without.
constexpr const char* kAppMetadataColumns = R"sql( app_metadata (
  app_id TEXT PRIMARY KEY,
  display_name TEXT NOT NULL,
  bundle_id TEXT NOT NULL,
  platform TEXT NOT NULL,
  icon_asset TEXT
))sql";

constexpr const char* kCachedEntitiesColumns = R"sql( cached_entities (
  id TEXT PRIMARY KEY,
  platform TEXT NOT NULL,
  json TEXT NOT NULL
))sql";

constexpr const char* kCustomStrategiesColumns = R"sql( custom_strategies (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT
))sql";

constexpr const char* kCustomStrategyFactorsColumns = R"sql( custom_strategy_factors (
  strategy_id TEXT NOT NULL,
  iso3 TEXT NOT NULL,
  factor REAL NOT NULL,
  PRIMARY KEY (strategy_id, iso3),
  FOREIGN KEY (strategy_id) REFERENCES custom_strategies(id) ON DELETE CASCADE
))sql";

constexpr const char* kV8Statements[] = {
    R"sql(
CREATE TABLE IF NOT EXISTS pricing_drafts (
  id TEXT PRIMARY KEY,
  entity_key TEXT NOT NULL UNIQUE,
  platform TEXT NOT NULL,
  connection_id TEXT,
  entity_id TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  snapshot_json TEXT NOT NULL,
  schema_version INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))sql",
    "CREATE INDEX IF NOT EXISTS idx_pricing_drafts_updated_at ON pricing_drafts(updated_at DESC)",
    R"sql(
CREATE TABLE IF NOT EXISTS connection_sync_status (
  connection_id TEXT PRIMARY KEY,
  platform TEXT NOT NULL,
  last_attempt_at TEXT,
  last_success_at TEXT,
  last_failure_at TEXT,
  last_error_code TEXT,
  last_error_message TEXT,
  app_count INTEGER NOT NULL DEFAULT 0,
  entity_count INTEGER NOT NULL DEFAULT 0,
  partial_failure_count INTEGER NOT NULL DEFAULT 0
))sql",
    R"sql(
CREATE TABLE IF NOT EXISTS upcoming_change_summaries (
  entity_key TEXT PRIMARY KEY,
  platform TEXT NOT NULL,
  connection_id TEXT,
  entity_id TEXT NOT NULL,
  change_count INTEGER NOT NULL DEFAULT 0,
  nearest_effective_at TEXT,
  fetched_at TEXT NOT NULL
))sql",
};

constexpr const char* kV9Statements[] = {
    "CREATE INDEX IF NOT EXISTS idx_audit_changes_entity_country "
    "ON audit_log_changes(entity_id, country_code)",
    "CREATE INDEX IF NOT EXISTS idx_audit_logs_timestamp ON audit_logs(timestamp DESC)",
};

// The lines a later read of the store may still settle, apart from the settled many.
constexpr const char* kV17Statements[] = {
    "CREATE INDEX IF NOT EXISTS idx_audit_changes_open ON audit_log_changes(audit_id) "
    "WHERE outcome IN ('unknown', 'written_not_confirmed')",
};

// The entries whose outcome the user no longer wants on the dashboard, apart from the entries
// themselves: a dismissal changes nothing the history tells.
constexpr const char* kV18Statements[] = {
    R"sql(
CREATE TABLE IF NOT EXISTS dismissed_audit_outcomes (
  audit_id TEXT PRIMARY KEY REFERENCES audit_logs(id) ON DELETE CASCADE,
  dismissed_at TEXT NOT NULL
))sql",
};

// A line a read settled at another price than its own was stored as refused; the store never
// answered it, and only its absence from the store is known.
constexpr const char* kSettledLinesNotHeld
    = "UPDATE audit_log_changes SET outcome = 'not_held' WHERE outcome = 'refused' AND settled_at IS NOT NULL";

constexpr const char* kV10Statements[] = {
    R"sql(
CREATE TABLE IF NOT EXISTS competitor_watch_items (
  id TEXT PRIMARY KEY,
  platform TEXT NOT NULL,
  store_app_id TEXT NOT NULL,
  display_name TEXT,
  enabled INTEGER NOT NULL DEFAULT 1,
  country_codes_json TEXT NOT NULL,
  fetch_app_prices INTEGER NOT NULL DEFAULT 1,
  fetch_iap_prices INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  last_checked_at TEXT,
  last_viewed_at TEXT,
  last_status TEXT,
  last_error_code TEXT,
  UNIQUE(platform, store_app_id)
))sql",
    R"sql(
CREATE TABLE IF NOT EXISTS competitor_price_snapshots (
  id TEXT PRIMARY KEY,
  watch_id TEXT NOT NULL REFERENCES competitor_watch_items(id) ON DELETE CASCADE,
  country_code TEXT NOT NULL,
  product_key TEXT NOT NULL,
  product_name TEXT,
  product_type TEXT NOT NULL,
  price_amount REAL,
  currency_code TEXT,
  formatted_price TEXT,
  fetch_status TEXT NOT NULL,
  source TEXT NOT NULL,
  fetched_at TEXT NOT NULL
))sql",
    "CREATE INDEX IF NOT EXISTS idx_competitor_snapshots_lookup "
    "ON competitor_price_snapshots(watch_id, country_code, product_key, fetched_at DESC)",
};

constexpr const char* kV11Statements[] = {
    R"sql(
CREATE TABLE IF NOT EXISTS automation_rules (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1,
  scope_type TEXT NOT NULL,
  connection_id TEXT,
  app_id TEXT,
  entity_id TEXT,
  trigger_type TEXT NOT NULL,
  cadence TEXT,
  local_time_minutes INTEGER,
  timezone_id TEXT NOT NULL,
  drift_threshold_percent REAL,
  strategy_snapshot_json TEXT NOT NULL,
  risk_policy_json TEXT NOT NULL,
  allowed_territories_json TEXT NOT NULL DEFAULT '[]',
  excluded_territories_json TEXT NOT NULL DEFAULT '[]',
  max_absolute_delta_percent REAL,
  max_changed_territories INTEGER,
  minimum_price REAL,
  require_approval INTEGER NOT NULL DEFAULT 1,
  schema_version INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  last_evaluated_at TEXT,
  next_evaluation_at TEXT,
  CHECK (enabled IN (0, 1)),
  CHECK (scope_type IN ('connection', 'app', 'entity')),
  CHECK (local_time_minutes IS NULL OR (local_time_minutes >= 0 AND local_time_minutes <= 1439)),
  CHECK (require_approval = 1)
))sql",
    R"sql(
CREATE TABLE IF NOT EXISTS automation_runs (
  id TEXT PRIMARY KEY,
  rule_id TEXT NOT NULL REFERENCES automation_rules(id) ON DELETE CASCADE,
  idempotency_key TEXT NOT NULL UNIQUE,
  scheduled_for TEXT NOT NULL,
  started_at TEXT,
  completed_at TEXT,
  status TEXT NOT NULL,
  change_set_id TEXT,
  safe_error_code TEXT,
  summary_json TEXT NOT NULL DEFAULT '{}',
  schema_version INTEGER NOT NULL
))sql",
    R"sql(
CREATE TABLE IF NOT EXISTS pending_change_sets (
  id TEXT PRIMARY KEY,
  rule_id TEXT NOT NULL,
  run_id TEXT NOT NULL UNIQUE,
  fingerprint TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  status TEXT NOT NULL,
  schema_version INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  reviewed_at TEXT,
  applied_at TEXT,
  rejection_note TEXT,
  FOREIGN KEY (rule_id) REFERENCES automation_rules(id) ON DELETE CASCADE,
  FOREIGN KEY (run_id) REFERENCES automation_runs(id) ON DELETE CASCADE
))sql",
    "CREATE INDEX IF NOT EXISTS idx_automation_rules_due "
    "ON automation_rules(enabled, next_evaluation_at)",
    "CREATE INDEX IF NOT EXISTS idx_automation_runs_rule_time "
    "ON automation_runs(rule_id, scheduled_for DESC)",
    "CREATE INDEX IF NOT EXISTS idx_pending_change_sets_status "
    "ON pending_change_sets(status, expires_at)",
};

template <std::size_t N>
void execAll(SQLite::Database& db, const char* const (&statements)[N])
{
    for (const char* statement : statements) {
        db.exec(statement);
    }
}

void createTable(SQLite::Database& db, const char* columns, bool ifNotExists)
{
    db.exec(std::string(ifNotExists ? "CREATE TABLE IF NOT EXISTS" : "CREATE TABLE") + columns);
}

bool hasColumn(SQLite::Database& db, const std::string& table, const std::string& column)
{
    SQLite::Statement query(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    query.bind(1, table);
    query.bind(2, column);
    return query.executeStep();
}

// Table, column and definition are constants of this file, never outside input.
void addColumnsIfMissing(SQLite::Database& db, const std::string& table,
                         std::initializer_list<std::pair<const char*, const char*>> columns)
{
    for (const auto& [column, definition] : columns) {
        if (!hasColumn(db, table, column)) {
            db.exec("ALTER TABLE " + table + " ADD COLUMN " + definition);
        }
    }
}

// Lines stored a status and an error code that read together as the line's outcome: a code
// on a succeeded line was a note of it (or that it was not read back), a skipped line's code
// said whether the user left it out; "outcome_unknown" on any line meant unknown. Each line now
// stores its outcome as such. Lines of an ended entry that failed, none of whose lines said so,
// come from before lines had a status: none of them is known to be written.
constexpr const char* kLineOutcomeOfStatus = R"sql(
UPDATE audit_log_changes SET
  outcome = CASE
    WHEN error_code = 'outcome_unknown' THEN 'unknown'
    WHEN status = 'failed' THEN 'refused'
    WHEN status = 'skipped' AND error_code = 'left_out' THEN 'left_out'
    WHEN status = 'skipped' THEN 'not_attempted'
    WHEN error_code = 'written_not_confirmed' THEN 'written_not_confirmed'
    ELSE 'written' END,
  reason_code = CASE
    WHEN status IN ('failed', 'skipped') AND error_code NOT IN ('left_out', 'outcome_unknown') THEN error_code
    ELSE NULL END,
  note_code = CASE
    WHEN status NOT IN ('failed', 'skipped')
      AND error_code IN ('scheduled_price_kept', 'monthly_price_refused') THEN error_code
    ELSE NULL END
)sql";
constexpr const char* kLegacyFailedLines = R"sql(
UPDATE audit_log_changes SET outcome = 'refused'
WHERE outcome = 'written' AND audit_id IN (
  SELECT a.id FROM audit_logs a WHERE a.success = 0 AND a.status = 'done'
  AND NOT EXISTS (SELECT 1 FROM audit_log_changes c WHERE c.audit_id = a.id
    AND (c.error_code IS NOT NULL OR c.status <> 'succeeded')))
)sql";
// An entry stored before its write's end held the lines as sent: what the store kept of them is
// not known.
constexpr const char* kLinesOfUnendedEntries = R"sql(
UPDATE audit_log_changes SET outcome = 'unknown'
WHERE outcome IN ('written', 'written_not_confirmed') AND audit_id IN (
  SELECT id FROM audit_logs WHERE status IN ('in_progress', 'outcome_unknown'))
)sql";

void storeLineOutcomes(SQLite::Database& db)
{
    // A file that already stores outcomes (a step interrupted by an older build) is not read
    // again from the columns that step may have added back.
    if (!hasColumn(db, "audit_log_changes", "outcome")) {
        addColumnsIfMissing(db, "audit_log_changes",
                            {{"outcome", "outcome TEXT NOT NULL DEFAULT 'written'"},
                             {"reason_code", "reason_code TEXT"},
                             {"note_code", "note_code TEXT"},
                             {"note_price", "note_price REAL"},
                             {"note_date", "note_date TEXT"}});
        db.exec(kLineOutcomeOfStatus);
        db.exec(kLegacyFailedLines);
        db.exec(kLinesOfUnendedEntries);
    }
    for (const char* column : {"status", "error_code"}) {
        if (hasColumn(db, "audit_log_changes", column)) {
            db.exec(std::string("ALTER TABLE audit_log_changes DROP COLUMN ") + column);
        }
    }
}

void createSchema(SQLite::Database& db)
{
    db.exec(kCreateConnections);
    db.exec(kCreateAuditLogs);
    db.exec(kCreateAuditLogChanges);
    createTable(db, kAppMetadataColumns, false);
    createTable(db, kCachedEntitiesColumns, false);
    createTable(db, kCustomStrategiesColumns, false);
    createTable(db, kCustomStrategyFactorsColumns, false);
    execAll(db, kV8Statements);
    execAll(db, kV9Statements);
    execAll(db, kV10Statements);
    execAll(db, kV11Statements);
    execAll(db, kV17Statements);
    execAll(db, kV18Statements);
}

// Each step runs when the stored version is below its number, and tolerates a file that
// already holds its objects (a step interrupted outside a transaction by an older build).
void upgradeSchema(SQLite::Database& db, int oldVersion)
{
    if (oldVersion < 2) {
        createTable(db, kAppMetadataColumns, true);
        createTable(db, kCachedEntitiesColumns, true);
    }
    if (oldVersion < 3) {
        createTable(db, kCustomStrategiesColumns, true);
        createTable(db, kCustomStrategyFactorsColumns, true);
    }
    if (oldVersion < 4) {
        addColumnsIfMissing(db, "connections",
                            {{"account_identifier", "account_identifier TEXT"},
                             {"is_primary", "is_primary INTEGER NOT NULL DEFAULT 0"}});
    }
    if (oldVersion < 5) {
        addColumnsIfMissing(db, "audit_logs", {{"connection_id", "connection_id TEXT"}});
    }
    if (oldVersion < 6) {
        addColumnsIfMissing(db, "audit_log_changes",
                            {{"country_name", "country_name TEXT"},
                             {"currency_code", "currency_code TEXT"},
                             {"index_name", "index_name TEXT"},
                             {"base_price_usd", "base_price_usd REAL"},
                             {"multiplier", "multiplier REAL"}});
    }
    if (oldVersion < 7) {
        addColumnsIfMissing(db, "audit_logs", {{"preserve_current_prices", "preserve_current_prices INTEGER"}});
    }
    if (oldVersion < 8) {
        execAll(db, kV8Statements);
        addColumnsIfMissing(
            db, "audit_log_changes",
            {{"status", "status TEXT NOT NULL DEFAULT 'succeeded'"}, {"error_code", "error_code TEXT"}});
    }
    if (oldVersion < 9) {
        execAll(db, kV9Statements);
    }
    if (oldVersion < 10) {
        execAll(db, kV10Statements);
    }
    if (oldVersion < 11) {
        execAll(db, kV11Statements);
        addColumnsIfMissing(db, "audit_logs",
                            {{"automation_rule_id", "automation_rule_id TEXT"},
                             {"automation_run_id", "automation_run_id TEXT"},
                             {"change_set_id", "change_set_id TEXT"}});
    }
    if (oldVersion < 12) {
        // Changes stored before the marker all had an old price.
        addColumnsIfMissing(db, "audit_log_changes", {{"created", "created INTEGER NOT NULL DEFAULT 0"}});
    }
    if (oldVersion < 13) {
        // Entries stored before the status were saved once their write had ended.
        addColumnsIfMissing(db, "audit_logs", {{"status", "status TEXT NOT NULL DEFAULT 'done'"}});
    }
    if (oldVersion < 14) {
        // Lines stored before the plan named none.
        addColumnsIfMissing(db, "audit_log_changes", {{"plan_type", "plan_type TEXT"}});
    }
    if (oldVersion < 15) {
        storeLineOutcomes(db);
    }
    if (oldVersion < 16) {
        // Lines stored before a read of the store could settle them were settled by their write;
        // entries stored before the mark are taken as writes of prices.
        addColumnsIfMissing(db, "audit_log_changes", {{"settled_at", "settled_at TEXT"}});
        addColumnsIfMissing(db, "audit_logs",
                            {{"introductory_offers", "introductory_offers INTEGER NOT NULL DEFAULT 0"}});
    }
    if (oldVersion < 17) {
        execAll(db, kV17Statements);
        db.exec(kSettledLinesNotHeld);
    }
    if (oldVersion < 18) {
        execAll(db, kV18Statements);
    }
}

}  // namespace

int storedSchemaVersion(SQLite::Database& db)
{
    return db.execAndGet("PRAGMA user_version").getInt();
}

void migrateDatabase(SQLite::Database& db)
{
    // A pragma that has no effect inside a transaction: it must come first.
    db.exec("PRAGMA foreign_keys = ON");
    const int version = storedSchemaVersion(db);
    if (version == kDatabaseSchemaVersion) {
        return;
    }
    if (version > kDatabaseSchemaVersion || version < 0) {
        throw StateError("The database file has schema version " + std::to_string(version)
                         + ", which this version of Ferrolin cannot read (it supports up to "
                         + std::to_string(kDatabaseSchemaVersion) + ").");
    }
    SQLite::Transaction transaction(db);
    if (version == 0) {
        createSchema(db);
    } else {
        upgradeSchema(db, version);
    }
    db.exec("PRAGMA user_version = " + std::to_string(kDatabaseSchemaVersion));
    transaction.commit();
}

const std::vector<std::string>& tablesChildrenFirst()
{
    static const std::vector<std::string> tables{
        "pending_change_sets",
        "automation_runs",
        "automation_rules",
        "competitor_price_snapshots",
        "competitor_watch_items",
        "upcoming_change_summaries",
        "connection_sync_status",
        "pricing_drafts",
        "audit_log_changes",
        "dismissed_audit_outcomes",
        "audit_logs",
        "connections",
        "app_metadata",
        "cached_entities",
        "custom_strategy_factors",
        "custom_strategies",
    };
    return tables;
}

}  // namespace ferrolin
