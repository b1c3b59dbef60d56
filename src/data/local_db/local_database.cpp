/*
 * Implements the application's local SQLite store: store connections, the app-metadata and
 * pricing-entity caches, per-connection sync status, scheduled-change summaries, and the audit log
 * with its change lines and dismissals. The connection is opened lazily by db(), which rejects a
 * read-only fallback, sets the busy time-out, registers stored_time_micros and migrates the
 * schema, in that order. A failed open removes a file that was missing or empty beforehand. Each
 * writing method first builds a ChangeAnnouncement naming the tables it touches. Multi-row writes
 * run in one transaction, so they store all or nothing. Row readers map columns by position onto
 * the model structs, turning the platform name, UTC times and 0/1 flags back into values.
 */
#include "data/local_db/local_database.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "data/local_db/database_schema.h"
#include "data/local_db/database_unavailable_error.h"
#include "data/local_db/sql_values.h"
#include "data/local_db/storage_key.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text.h"
#include "models/pricing_entity.h"
#include "models/pricing_models_json.h"

namespace ferrolin {
namespace {

// Upper bound on one page of audit entries. loadAuditLogs clamps the requested limit to 1..500, so
// a limit of 0 reads one entry and a limit of 10000 reads 500.
constexpr int kMaxAuditPage = 500;
// Time a statement waits for another connection's lock before failing with SQLITE_BUSY, which
// databaseFaultOfSqliteCode then reports as locked.
constexpr int kBusyTimeoutMilliseconds = 5000;

// Platform columns hold the platform's name text, the same form that name() writes on every save.
StorePlatform platformColumn(const SQLite::Column& column)
{
    return storePlatformFromName(requireText(column));
}

// ---- connections ---------------------------------------------------------------------------

const std::string kSelectConnections
    = "SELECT id, platform, label, created_at, connected, account_identifier, is_primary "
      "FROM connections ORDER BY created_at DESC";

// Insert-or-update keyed on id. writeConnection passes its values in exactly this column order.
const std::string kUpsertConnection = upsertSql(
    "connections", {"id", "platform", "label", "created_at", "connected", "account_identifier", "is_primary"}, "id");

// Column indexes follow kSelectConnections, so reordering either list means reordering the other.
AppConnection connectionFromRow(const SQLite::Statement& row)
{
    return AppConnection{
        .id = requireText(row.getColumn(0)),
        .platform = platformColumn(row.getColumn(1)),
        .label = requireText(row.getColumn(2)),
        .createdAt = requireTime(row.getColumn(3)),
        .connected = isOne(row.getColumn(4)),
        .accountIdentifier = optionalText(row.getColumn(5)),
        .isPrimary = isOne(row.getColumn(6)),
    };
}

// ---- app_metadata --------------------------------------------------------------------------

const std::string kSelectAppMetadata = "SELECT app_id, display_name, bundle_id, platform, icon_asset FROM app_metadata";

// Keyed on app_id, which holds the encoded storage key (connection plus store id), not the bare
// app id.
const std::string kUpsertAppMetadata
    = upsertSql("app_metadata", {"app_id", "display_name", "bundle_id", "platform", "icon_asset"}, "app_id");

// A NULL key reads as empty text and the text is trimmed. The result is both the map key and what
// decodeStorageKey splits back into store id and connection id.
std::string appMetadataKey(const SQLite::Column& column)
{
    return trim(optionalText(column).value_or(""));
}

// The app id and connection come from the decoded key, not from a column. connectionLabel is not
// stored and stays empty here.
AppMetadata appMetadataFromRow(const std::string& key, const SQLite::Statement& row)
{
    StorageKey decoded = decodeStorageKey(key);
    return AppMetadata{
        .appId = std::move(decoded.storeId),
        .displayName = requireText(row.getColumn(1)),
        .bundleId = requireText(row.getColumn(2)),
        .platform = platformColumn(row.getColumn(3)),
        .iconAsset = optionalText(row.getColumn(4)),
        .connectionId = std::move(decoded.connectionId),
        .connectionLabel = std::nullopt,
    };
}

// ---- cached_entities -----------------------------------------------------------------------

const std::string kUpsertCachedEntity = upsertSql("cached_entities", {"id", "platform", "json"}, "id");

// ---- connection_sync_status ----------------------------------------------------------------

const std::string kSelectSyncStatuses
    = "SELECT connection_id, platform, last_attempt_at, last_success_at, last_failure_at, "
      "last_error_code, last_error_message, app_count, entity_count, partial_failure_count "
      "FROM connection_sync_status";

// Keyed on connection_id, so each connection keeps only its latest status row.
const std::string kUpsertSyncStatus
    = upsertSql("connection_sync_status",
                {"connection_id", "platform", "last_attempt_at", "last_success_at", "last_failure_at",
                 "last_error_code", "last_error_message", "app_count", "entity_count", "partial_failure_count"},
                "connection_id");

// Counts read through int32OrZero, so a NULL count loads as 0.
ConnectionSyncStatus syncStatusFromRow(const SQLite::Statement& row)
{
    return ConnectionSyncStatus{
        .connectionId = requireText(row.getColumn(0)),
        .platform = platformColumn(row.getColumn(1)),
        .lastAttemptAt = parseDbDate(row.getColumn(2)),
        .lastSuccessAt = parseDbDate(row.getColumn(3)),
        .lastFailureAt = parseDbDate(row.getColumn(4)),
        .lastErrorCode = optionalText(row.getColumn(5)),
        .safeErrorMessage = optionalText(row.getColumn(6)),
        .appCount = int32OrZero(row.getColumn(7)),
        .entityCount = int32OrZero(row.getColumn(8)),
        .partialFailureCount = int32OrZero(row.getColumn(9)),
    };
}

// ---- upcoming_change_summaries -------------------------------------------------------------

// fetched_at is always written as UTC text, so comparing and sorting the text follows time.
const std::string kSelectSummariesSince
    = "SELECT entity_key, platform, connection_id, entity_id, change_count, nearest_effective_at, "
      "fetched_at FROM upcoming_change_summaries WHERE fetched_at >= ? ORDER BY fetched_at DESC";

// One summary per entity_key. A later fetch of the same key replaces the whole row, fetched_at
// included.
const std::string kUpsertSummary = upsertSql(
    "upcoming_change_summaries",
    {"entity_key", "platform", "connection_id", "entity_id", "change_count", "nearest_effective_at", "fetched_at"},
    "entity_key");

// fetchedAt is converted to UTC on read, matching the UTC text it is written as and compared
// against.
UpcomingChangeSummary summaryFromRow(const SQLite::Statement& row)
{
    return UpcomingChangeSummary{
        .entityKey = requireText(row.getColumn(0)),
        .platform = platformColumn(row.getColumn(1)),
        .connectionId = optionalText(row.getColumn(2)),
        .entityId = requireText(row.getColumn(3)),
        .changeCount = int32OrZero(row.getColumn(4)),
        .nearestEffectiveAt = parseDbDate(row.getColumn(5)),
        .fetchedAt = requireTime(row.getColumn(6)).toUtc(),
    };
}

// ---- audit_logs and audit_log_changes ------------------------------------------------------

const std::string kUpsertAuditLog = upsertSql("audit_logs",
                                              {"id", "platform", "app_id", "timestamp", "summary", "success",
                                               "connection_id", "preserve_current_prices", "automation_rule_id",
                                               "automation_run_id", "change_set_id", "status", "introductory_offers"},
                                              "id");

// A plain insert, not an upsert: saveAuditLog deletes an entry's lines before inserting them
// again. The 18 placeholders follow the order saveAuditLog binds.
const std::string kInsertAuditChange
    = "INSERT INTO audit_log_changes (audit_id, country_code, entity_id, old_price, new_price, "
      "country_name, currency_code, index_name, base_price_usd, multiplier, created, plan_type, outcome, "
      "reason_code, note_code, note_price, note_date, settled_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Newest first, one page at a time. The LIMIT and OFFSET values arrive already bounded by
// loadAuditLogs.
const std::string kSelectAuditLogs = "SELECT id, platform, app_id, timestamp, summary, success, connection_id, "
                                     "preserve_current_prices, automation_rule_id, automation_run_id, change_set_id, "
                                     "status, introductory_offers FROM audit_logs ORDER BY timestamp DESC LIMIT ? "
                                     "OFFSET ?";

// The open lines are few beside the whole history: a partial index holds them alone
// (idx_audit_changes_open), so finding them reads no settled line. The times are compared as
// instants (stored_time_micros), the order kept as the pages' is.
const std::string kSelectOpenAuditLogs
    = "WITH open_entries AS ("
      "SELECT audit_id AS id FROM audit_log_changes WHERE outcome IN ('unknown', 'written_not_confirmed') "
      "UNION SELECT id FROM audit_logs WHERE status IN (?1, ?2)), "
      "since AS (SELECT MIN(stored_time_micros(timestamp)) AS at FROM audit_logs "
      "WHERE id IN (SELECT id FROM open_entries)), "
      "products AS (SELECT DISTINCT entity_id FROM audit_log_changes WHERE audit_id IN (SELECT id FROM open_entries)) "
      "SELECT id, platform, app_id, timestamp, summary, success, connection_id, preserve_current_prices, "
      "automation_rule_id, automation_run_id, change_set_id, status, introductory_offers FROM audit_logs "
      "WHERE id IN (SELECT id FROM open_entries) OR (stored_time_micros(timestamp) >= (SELECT at FROM since) "
      "AND id IN (SELECT audit_id FROM audit_log_changes WHERE entity_id IN (SELECT entity_id FROM products))) "
      "ORDER BY timestamp DESC";

// Ordered by id so that every entry reads its changes back in the order they were saved.
const std::string kSelectAuditChanges
    = "SELECT audit_id, country_code, entity_id, old_price, new_price, country_name, "
      "currency_code, index_name, base_price_usd, multiplier, created, plan_type, outcome, reason_code, "
      "note_code, note_price, note_date, settled_at FROM audit_log_changes WHERE audit_id IN (SELECT value FROM "
      "json_each(?)) "
      "ORDER BY id";

// The first change row of an entry is its lowest id, and SQLite takes the bare entity_id from the
// row MIN() picked: one pass over the change rows, which have no index by entry. The period is
// compared through stored_time_micros(), as stored times are ISO texts with or without a fraction
// or a zone, which do not sort as text the way they sort in time.
const std::string kTallyAuditLogs
    = "SELECT a.connection_id, first_change.entity_id, COUNT(*) FROM audit_logs a "
      "JOIN (SELECT audit_id, entity_id, MIN(id) FROM audit_log_changes GROUP BY audit_id) first_change "
      "ON first_change.audit_id = a.id "
      "WHERE (?1 IS NULL OR a.platform = ?1) AND (?2 IS NULL OR a.app_id = ?2) "
      "AND (?3 IS NULL OR stored_time_micros(a.timestamp) >= ?3) GROUP BY a.connection_id, first_change.entity_id";

// Each row counts the entries of one pair of connection and first-changed entity. An entry without
// change rows drops out of the inner join and is never counted.
AuditLogTally auditTallyFromRow(const SQLite::Statement& row)
{
    return AuditLogTally{
        .connectionId = optionalText(row.getColumn(0)),
        .firstEntityId = requireText(row.getColumn(1)),
        .count = row.getColumn(2).getInt64(),
    };
}

// Column 7 is read once into preserve so that NULL (not recorded) stays distinct from a stored
// false. changes starts empty and is filled afterwards by withAuditChanges.
AuditLogEntry auditLogFromRow(const SQLite::Statement& row)
{
    const SQLite::Column preserve = row.getColumn(7);
    return AuditLogEntry{
        .id = requireText(row.getColumn(0)),
        .platform = platformColumn(row.getColumn(1)),
        .appId = requireText(row.getColumn(2)),
        .timestamp = requireTime(row.getColumn(3)),
        .summary = requireText(row.getColumn(4)),
        .connectionId = optionalText(row.getColumn(6)),
        .changes = {},
        .success = isOne(row.getColumn(5)),
        .preserveCurrentPrices = preserve.isNull() ? std::nullopt : std::optional<bool>(isOne(preserve)),
        .automationRuleId = optionalText(row.getColumn(8)),
        .automationRunId = optionalText(row.getColumn(9)),
        .changeSetId = optionalText(row.getColumn(10)),
        .status = auditEntryStatusFromStored(optionalText(row.getColumn(11))),
        .introductoryOffers = isOne(row.getColumn(12)),
    };
}

// A line whose stored outcome this version does not know (written by a newer one) is not known
// to be written: it reads as unknown.
WriteLineOutcome lineOutcomeFromRow(const SQLite::Statement& row)
{
    // A NULL outcome and an unrecognised one both end as unknown through the value_or.
    const std::optional<std::string> state = optionalText(row.getColumn(12));
    WriteLineOutcome outcome{
        .state = (state ? writeLineStateFromStored(*state) : std::nullopt).value_or(WriteLineState::unknown),
        .reasonCode = optionalText(row.getColumn(13)),
        .note = std::nullopt,
    };
    // A note exists only when its code column is set. A price or date stored without a code is not
    // read.
    if (std::optional<std::string> code = optionalText(row.getColumn(14))) {
        outcome.note = WriteLineNote{
            .code = std::move(*code), .price = optionalReal(row.getColumn(15)), .date = parseDbDate(row.getColumn(16))};
    }
    return outcome;
}

// Column 0, the entry id, is not part of the change; loadAuditChanges uses it to group the lines
// by entry.
AuditLogChange auditChangeFromRow(const SQLite::Statement& row)
{
    return AuditLogChange{
        .countryCode = requireText(row.getColumn(1)),
        .entityId = requireText(row.getColumn(2)),
        .oldPrice = requireReal(row.getColumn(3)),
        .newPrice = requireReal(row.getColumn(4)),
        .countryName = optionalText(row.getColumn(5)),
        .currencyCode = optionalText(row.getColumn(6)),
        .indexName = optionalText(row.getColumn(7)),
        .basePriceUsd = optionalReal(row.getColumn(8)),
        .multiplier = optionalReal(row.getColumn(9)),
        .outcome = lineOutcomeFromRow(row),
        .created = isOne(row.getColumn(10)),
        .planType = optionalText(row.getColumn(11)),
        .settledAt = parseDbDate(row.getColumn(17)),
    };
}

// All ids go into one statement as a JSON text list read through json_each, so the statement count
// stays at one however many entries a page holds.
std::map<std::string, std::vector<AuditLogChange>> loadAuditChanges(SQLite::Database& db,
                                                                    const std::vector<std::string>& auditIds)
{
    std::map<std::string, std::vector<AuditLogChange>> changes;
    SQLite::Statement query(db, kSelectAuditChanges);
    bindAll(query, textListParameter(auditIds));
    while (query.executeStep()) {
        // Lines are appended in the order the query returns them (by row id), which keeps each
        // entry's save order.
        changes[requireText(query.getColumn(0))].push_back(auditChangeFromRow(query));
    }
    return changes;
}

// The entries with their change rows.
std::vector<AuditLogEntry> withAuditChanges(SQLite::Database& database, std::vector<AuditLogEntry> entries)
{
    // No entries means no ids, so the change query is skipped altogether.
    if (entries.empty()) {
        return entries;
    }
    std::vector<std::string> ids;
    for (const AuditLogEntry& entry : entries) {
        ids.push_back(entry.id);
    }
    std::map<std::string, std::vector<AuditLogChange>> changes = loadAuditChanges(database, ids);
    for (AuditLogEntry& entry : entries) {
        // An entry with no change rows keeps its empty changes list.
        if (auto found = changes.find(entry.id); found != changes.end()) {
            entry.changes = std::move(found->second);
        }
    }
    return entries;
}

// ---- opening ---------------------------------------------------------------------------------

bool isFileDatabase(const std::string& path)
{
    // Only a plain path names a file on disk. An in-memory database and a URI filename are never
    // measured or removed.
    return !path.empty() && path != ":memory:" && !path.starts_with("file:");
}

// Rethrows to choose the fault by type: an SQLite error by its result code, a StateError as
// newerVersion, anything else as other with its text.
DatabaseUnavailableError unavailable(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SQLite::Exception& error) {
        return {databaseFaultOfSqliteCode(error.getErrorCode()), error.what()};
    } catch (const StateError& error) {
        // The schema check's refusal of a file written by a later version.
        return {DatabaseFault::newerVersion, error.message()};
    } catch (...) {
        return {DatabaseFault::other, errorText(std::current_exception())};
    }
}

// A file left empty by an open that could not finish it would pass for a new database at the next
// start; it goes, with whatever SQLite left beside it.
void removeUnfinishedFile(const std::string& path)
{
    // Errors are ignored, as a companion file that does not exist is the usual case.
    std::error_code ignored;
    // The empty suffix removes the database file itself; the others are SQLite's rollback journal
    // and the WAL and shared-memory files.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix, ignored);
    }
}

// stored_time_micros(text): the instant a stored time names, in microseconds since the epoch, read
// by the same parser as every loaded row (a text without a zone is local time); NULL for a text
// that parser cannot read.
void storedTimeMicros(sqlite3_context* context, int, sqlite3_value** arguments)
{
    // sqlite3_value_text gives null for an SQL NULL argument, which leaves time empty and returns
    // NULL.
    const unsigned char* text = sqlite3_value_text(arguments[0]);
    std::optional<DateTime> time;
    if (text != nullptr) {
        try {
            time = DateTime::parse(reinterpret_cast<const char*>(text));
        } catch (...) {
            // A year beyond the microsecond range: no instant to compare.
        }
    }
    if (time) {
        sqlite3_result_int64(context, time->microsecondsSinceEpoch());
    } else {
        sqlite3_result_null(context);
    }
}

void registerFunctions(SQLite::Database& db)
{
    // Not marked deterministic: a text without a zone reads by the machine's time zone.
    const int result = sqlite3_create_function_v2(db.getHandle(), "stored_time_micros", 1, SQLITE_UTF8, nullptr,
                                                  &storedTimeMicros, nullptr, nullptr, nullptr);
    // A registration failure throws as an SQLite error, so open() classifies it through the same
    // code mapping.
    if (result != SQLITE_OK) {
        throw SQLite::Exception(db.getHandle(), result);
    }
}

// The steps are ordered so that a read-only fallback is caught before any write, and
// stored_time_micros exists before any query that calls it.
std::unique_ptr<SQLite::Database> openConnection(const std::string& path, const std::string& vfs)
{
    // A missing or empty file holds nothing a failed open could lose by removing it.
    std::error_code sizeError;
    // Measured before opening, because OPEN_CREATE makes the file exist. file_size reports an
    // error as uintmax_t(-1), so a file whose size cannot be read is kept.
    const bool holdsNothing = isFileDatabase(path)
        && (!std::filesystem::exists(path, sizeError) || std::filesystem::file_size(path, sizeError) == 0);
    try {
        auto db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 0, vfs);
        // SQLite falls back to reading a file it may not write; every later save would fail.
        if (sqlite3_db_readonly(db->getHandle(), "main") == 1) {
            // Raised with SQLITE_READONLY so that it maps to notWritable like any other refusal to
            // write.
            throw SQLite::Exception("attempt to write a readonly database", SQLITE_READONLY);
        }
        // Another process (a second window, a backup tool) may hold the file for a moment;
        // wait for it rather than fail every call with "database is locked".
        db->setBusyTimeout(kBusyTimeoutMilliseconds);
        registerFunctions(*db);
        // Migration runs last, on a configured connection. A file of a newer version makes it
        // throw StateError, which unavailable() reports as newerVersion.
        migrateDatabase(*db);
        return db;
    } catch (...) {
        // The connection is closed by now: the handler runs after the try block's objects go.
        if (holdsNothing) {
            // Only a file that was missing or empty before this open is removed. A file that held
            // data stays, whatever the failure.
            removeUnfinishedFile(path);
        }
        // Rethrown unchanged; db_ is not assigned, and open() wraps the failure in a
        // DatabaseUnavailableError.
        throw;
    }
}

// Times are written as UTC ISO text and the platform by name, matching what connectionFromRow
// reads back.
void writeConnection(SQLite::Database& db, const AppConnection& connection)
{
    execute(db, kUpsertConnection, connection.id, name(connection.platform), connection.label,
            toUtcIsoString(connection.createdAt), connection.connected, connection.accountIdentifier,
            connection.isPrimary);
}

}  // namespace

// Nothing is opened here; the connection is made on the first call to db().
LocalDatabase::LocalDatabase(std::string path, std::shared_ptr<const TimeZoneDatabase> timeZones, std::string vfs)
    : path_(std::move(path))
    , vfs_(std::move(vfs))
    , timeZones_(std::move(timeZones))
{ }

LocalDatabase::~LocalDatabase() = default;

// Forces the lazy open so that start-up failures surface here as a DatabaseUnavailableError
// carrying a fault. Methods that open through db() later throw the underlying failure instead.
void LocalDatabase::open()
{
    try {
        static_cast<void>(db());
    } catch (...) {
        throw unavailable(std::current_exception());
    }
}

SQLite::Database& LocalDatabase::db()
{
    // db_ stays empty after a failed open, so the next call tries the whole open again.
    if (!db_) {
        db_ = openConnection(path_, vfs_);
    }
    return *db_;
}

void LocalDatabase::clearAll()
{
    // Constructed before the transaction, so it is destroyed only after the transaction has
    // committed or rolled back.
    const ChangeAnnouncement announced(
        *this,
        {DatabaseTable::connections, DatabaseTable::appMetadata, DatabaseTable::pricingEntities,
         DatabaseTable::connectionSyncStatuses, DatabaseTable::upcomingChangeSummaries, DatabaseTable::auditLogs,
         DatabaseTable::competitorWatchItems, DatabaseTable::competitorSnapshots, DatabaseTable::pricingDrafts,
         DatabaseTable::customStrategies, DatabaseTable::automationRules, DatabaseTable::automationRuns,
         DatabaseTable::pendingChangeSets, DatabaseTable::dismissedAuditOutcomes});
    SQLite::Database& database = db();
    SQLite::Transaction transaction(database);
    // Children first, so no delete removes a parent that rows still point at. The single
    // transaction means a failure empties nothing.
    for (const std::string& table : tablesChildrenFirst()) {
        database.exec("DELETE FROM " + table);
    }
    // Without this commit, SQLiteCpp's Transaction rolls back when it is destroyed.
    transaction.commit();
}

// ---- Store accounts ------------------------------------------------------------------------

std::vector<AppConnection> LocalDatabase::loadConnections()
{
    // Newest connection first, by created_at.
    return queryRows(db(), kSelectConnections, connectionFromRow);
}

void LocalDatabase::upsertConnection(const AppConnection& connection)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::connections});
    // A single statement, so no explicit transaction is needed.
    writeConnection(db(), connection);
}

void LocalDatabase::upsertConnections(const std::vector<AppConnection>& connections)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::connections});
    SQLite::Database& database = db();
    SQLite::Transaction transaction(database);
    // All connections are stored or none: a failing row rolls back the earlier ones.
    for (const AppConnection& connection : connections) {
        writeConnection(database, connection);
    }
    transaction.commit();
}

void LocalDatabase::deleteConnection(const std::string& connectionId)
{
    const ChangeAnnouncement announced(
        *this,
        {DatabaseTable::connections, DatabaseTable::connectionSyncStatuses, DatabaseTable::upcomingChangeSummaries});
    SQLite::Database& database = db();
    SQLite::Transaction transaction(database);
    // The rows that refer to the connection go before the connection row, all in one transaction.
    // Cached metadata and entities are left as they are.
    execute(database, "DELETE FROM connection_sync_status WHERE connection_id = ?", connectionId);
    execute(database, "DELETE FROM upcoming_change_summaries WHERE connection_id = ?", connectionId);
    execute(database, "DELETE FROM connections WHERE id = ?", connectionId);
    transaction.commit();
}

// ---- Catalogue cache -----------------------------------------------------------------------

std::map<std::string, AppMetadata> LocalDatabase::loadAllAppMetadata()
{
    // Two rows whose keys trim to the same text collapse into one entry, and the later row wins.
    SQLite::Statement query(db(), kSelectAppMetadata);
    std::map<std::string, AppMetadata> metadata;
    while (query.executeStep()) {
        std::string key = appMetadataKey(query.getColumn(0));
        AppMetadata value = appMetadataFromRow(key, query);
        metadata.insert_or_assign(std::move(key), std::move(value));
    }
    return metadata;
}

void LocalDatabase::replaceAppMetadataForPlatform(const std::map<std::string, AppMetadata>& metadata,
                                                  StorePlatform platform)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::appMetadata});
    SQLite::Database& database = db();
    SQLite::Transaction transaction(database);
    // Replaces the platform's rows wholesale, so an app missing from metadata is dropped. The
    // map's keys are ignored: each row key is re-encoded from the value's connection and app id.
    execute(database, "DELETE FROM app_metadata WHERE platform = ?", name(platform));
    // Prepared once and reused for every row.
    SQLite::Statement upsert(database, kUpsertAppMetadata);
    for (const auto& [unusedKey, value] : metadata) {
        executePrepared(upsert, encodeStorageKey(value.connectionId, value.appId), value.displayName, value.bundleId,
                        name(value.platform), value.iconAsset);
    }
    transaction.commit();
}

std::vector<PricingEntity> LocalDatabase::loadCachedPricingEntities()
{
    return queryRows(db(), "SELECT json FROM cached_entities ORDER BY id ASC", [](const SQLite::Statement& row) {
        // Each row's JSON is parsed whole; a row that fails to parse fails the whole load.
        return pricingEntityFromJson(parseJson(requireText(row.getColumn(0))));
    });
}

void LocalDatabase::cachePricingEntities(const std::vector<PricingEntity>& entities, StorePlatform platform)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::pricingEntities});
    SQLite::Database& database = db();
    SQLite::Transaction transaction(database);
    // Every row is stored under the platform argument, and all of that platform's earlier rows go
    // first.
    execute(database, "DELETE FROM cached_entities WHERE platform = ?", name(platform));
    SQLite::Statement upsert(database, kUpsertCachedEntity);
    for (const PricingEntity& entity : entities) {
        // The row id is the encoded connection and entity id. compactText serialises the entity's
        // JSON for the json column.
        executePrepared(upsert, encodeStorageKey(entity.connectionId, entity.id), name(platform),
                        compactText(pricingEntityToJson(entity)));
    }
    transaction.commit();
}

// ---- Sync status ---------------------------------------------------------------------------

std::vector<ConnectionSyncStatus> LocalDatabase::loadConnectionSyncStatuses()
{
    return queryRows(db(), kSelectSyncStatuses, syncStatusFromRow);
}

void LocalDatabase::upsertConnectionSyncStatus(const ConnectionSyncStatus& status)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::connectionSyncStatuses});
    // Absent times bind as NULL through toUtcIsoString of an empty value; counts are stored as
    // given.
    execute(db(), kUpsertSyncStatus, status.connectionId, name(status.platform), toUtcIsoString(status.lastAttemptAt),
            toUtcIsoString(status.lastSuccessAt), toUtcIsoString(status.lastFailureAt), status.lastErrorCode,
            status.safeErrorMessage, status.appCount, status.entityCount, status.partialFailureCount);
}

// ---- Scheduled-change summaries ------------------------------------------------------------

std::vector<UpcomingChangeSummary> LocalDatabase::loadUpcomingChangeSummaries(const DateTime& since)
{
    // since is turned into the same UTC text form as fetched_at, so the text comparison in
    // kSelectSummariesSince applies.
    return queryRows(db(), kSelectSummariesSince, summaryFromRow, toUtcIsoString(since));
}

void LocalDatabase::upsertUpcomingChangeSummary(const UpcomingChangeSummary& summary)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::upcomingChangeSummaries});
    execute(db(), kUpsertSummary, summary.entityKey, name(summary.platform), summary.connectionId, summary.entityId,
            summary.changeCount, toUtcIsoString(summary.nearestEffectiveAt), toUtcIsoString(summary.fetchedAt));
}

void LocalDatabase::deleteUpcomingChangeSummariesExcept(const std::set<std::string>& keys)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::upcomingChangeSummaries});
    // An empty set keeps no key, so every summary goes.
    if (keys.empty()) {
        execute(db(), "DELETE FROM upcoming_change_summaries");
        return;
    }
    // The keys pass as one JSON list parameter, so any number of keys takes one statement.
    execute(db(),
            "DELETE FROM upcoming_change_summaries "
            "WHERE entity_key NOT IN (SELECT value FROM json_each(?))",
            textListParameter({keys.begin(), keys.end()}));
}

// ---- Audit log -----------------------------------------------------------------------------

void LocalDatabase::saveAuditLog(const AuditLogEntry& entry)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::auditLogs});
    // Every value is checked before the transaction opens, so a non-finite price stores nothing of
    // the entry.
    for (const AuditLogChange& change : entry.changes) {
        requireFinite("old_price", change.oldPrice);
        requireFinite("new_price", change.newPrice);
        requireFinite("base_price_usd", change.basePriceUsd);
        requireFinite("multiplier", change.multiplier);
        if (change.outcome.note) {
            requireFinite("note_price", change.outcome.note->price);
        }
    }
    SQLite::Database& database = db();
    SQLite::Transaction transaction(database);
    // The entry row is written first, because the change rows refer to it by audit_id.
    execute(database, kUpsertAuditLog, entry.id, name(entry.platform), entry.appId, toUtcIsoString(entry.timestamp),
            entry.summary, entry.success, entry.connectionId, entry.preserveCurrentPrices, entry.automationRuleId,
            entry.automationRunId, entry.changeSetId, name(entry.status), entry.introductoryOffers);
    // The old lines go first, so re-saving an entry with fewer lines leaves none behind and the
    // stored lines match entry.changes.
    execute(database, "DELETE FROM audit_log_changes WHERE audit_id = ?", entry.id);
    SQLite::Statement insert(database, kInsertAuditChange);
    for (const AuditLogChange& change : entry.changes) {
        // Absent note fields and times bind as NULL; a note without a date stores a NULL
        // note_date.
        const std::optional<WriteLineNote>& note = change.outcome.note;
        executePrepared(insert, entry.id, change.countryCode, change.entityId, change.oldPrice, change.newPrice,
                        change.countryName, change.currencyCode, change.indexName, change.basePriceUsd,
                        change.multiplier, change.created, change.planType, name(change.outcome.state),
                        change.outcome.reasonCode, note ? std::optional(note->code) : std::nullopt,
                        note ? note->price : std::nullopt,
                        note && note->date ? std::optional(toUtcIsoString(*note->date)) : std::nullopt,
                        change.settledAt ? std::optional(toUtcIsoString(*change.settledAt)) : std::nullopt);
    }
    transaction.commit();
}

void LocalDatabase::deleteAuditLog(const std::string& id)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::auditLogs});
    // The change rows go with the entry (ON DELETE CASCADE).
    execute(db(), "DELETE FROM audit_logs WHERE id = ?", id);
}

int LocalDatabase::settleInterruptedAuditLogs()
{
    // The lines are updated before the entries: flipping the statuses first would leave the
    // subquery no inProgress entry to match. Returns the count execute gives for the status
    // update.
    const ChangeAnnouncement announced(*this, {DatabaseTable::auditLogs});
    SQLite::Database& database = db();
    SQLite::Transaction transaction(database);
    // A line stored "not sent" before its request left may have left since: which, the stopped run
    // could not tell, so it is unknown until a read of the store settles it.
    execute(database,
            "UPDATE audit_log_changes SET outcome = ? WHERE outcome = ? AND audit_id IN "
            "(SELECT id FROM audit_logs WHERE status = ?)",
            name(WriteLineState::unknown), name(WriteLineState::notAttempted), name(AuditEntryStatus::inProgress));
    const int settled = execute(database, "UPDATE audit_logs SET status = ? WHERE status = ?",
                                name(AuditEntryStatus::outcomeUnknown), name(AuditEntryStatus::inProgress));
    transaction.commit();
    return settled;
}

// Negative offsets read from the start, and the limit is kept within 1..kMaxAuditPage.
std::vector<AuditLogEntry> LocalDatabase::loadAuditLogs(int limit, int offset)
{
    SQLite::Database& database = db();
    return withAuditChanges(database,
                            queryRows(database, kSelectAuditLogs, auditLogFromRow, std::clamp(limit, 1, kMaxAuditPage),
                                      std::max(offset, 0)));
}

std::vector<AuditLogEntry> LocalDatabase::loadOpenAuditLogs()
{
    SQLite::Database& database = db();
    // The two statuses are bound as ?1 and ?2 of kSelectOpenAuditLogs.
    return withAuditChanges(database,
                            queryRows(database, kSelectOpenAuditLogs, auditLogFromRow,
                                      std::string(name(AuditEntryStatus::inProgress)),
                                      std::string(name(AuditEntryStatus::outcomeUnknown))));
}

void LocalDatabase::dismissAuditOutcome(const std::string& auditId, const DateTime& at)
{
    // ON CONFLICT DO NOTHING keeps the first dismissal time when an entry is dismissed again.
    const ChangeAnnouncement announced(*this, {DatabaseTable::dismissedAuditOutcomes});
    // Selected from the entries, so that an id no entry has stores nothing rather than failing
    // its foreign key.
    execute(db(),
            "INSERT INTO dismissed_audit_outcomes (audit_id, dismissed_at) SELECT id, ? FROM audit_logs WHERE id = ? "
            "ON CONFLICT(audit_id) DO NOTHING",
            toUtcIsoString(at), auditId);
}

std::set<std::string> LocalDatabase::loadDismissedAuditOutcomes()
{
    const std::vector<std::string> ids
        = queryRows(db(), "SELECT audit_id FROM dismissed_audit_outcomes",
                    [](const SQLite::Statement& row) { return row.getColumn(0).getString(); });
    // The set drops any duplicates and orders the ids.
    return {ids.begin(), ids.end()};
}

std::vector<AuditLogTally> LocalDatabase::tallyAuditLogs(const AuditLogCountQuery& query)
{
    // Absent filters bind NULL, which the "?n IS NULL" tests turn into no condition. With only a
    // platform given, ?2 and ?3 are NULL and every app and time counts.
    const std::optional<std::string> platform
        = query.platform ? std::optional<std::string>(std::string(name(*query.platform))) : std::nullopt;
    // since goes as microseconds since the epoch, the same unit stored_time_micros returns for
    // each entry's timestamp.
    const std::optional<std::int64_t> since
        = query.since ? std::optional<std::int64_t>(query.since->microsecondsSinceEpoch()) : std::nullopt;
    return queryRows(db(), kTallyAuditLogs, auditTallyFromRow, platform, query.appId, since);
}

}  // namespace ferrolin
