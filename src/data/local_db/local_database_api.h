#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/foundation/date_time.h"
#include "data/models.h"
#include "models/app_connection.h"
#include "models/app_metadata.h"
#include "models/audit_log_entry.h"
#include "models/connection_sync_status.h"
#include "models/upcoming_change_summary.h"

namespace ferrolin {

// The local store of every record the application keeps, in value types; nobody else sees SQL.
// Calls are synchronous and run on the event thread. Each call either completes or throws: the
// SQLite layer's error, or the format/type error of a row that cannot be read (loads without
// read-issue handling fail as a whole). Writes that touch several rows run in one transaction,
// so a failed write leaves nothing behind.
class LocalDatabaseApi {
public:
    virtual ~LocalDatabaseApi() = default;

    // ---- Whole store -------------------------------------------------------------------------
    // Empties every table in one transaction; the schema and its version stay.
    virtual void clearAll() = 0;

    // ---- Store accounts ----------------------------------------------------------------------
    // Newest createdAt first.
    [[nodiscard]] virtual std::vector<AppConnection> loadConnections() = 0;
    // Inserts the account or updates its row in place.
    virtual void upsertConnection(const AppConnection& connection) = 0;
    // Removes the account with its sync status and scheduled-change summaries, in one
    // transaction. Its cached catalogue rows and drafts stay.
    virtual void deleteConnection(const std::string& connectionId) = 0;

    // ---- Catalogue cache ---------------------------------------------------------------------
    // Every stored app by storage key (the trimmed connection id, "::" and the app id, or the
    // app id alone); the connection id comes back from the key, connectionLabel stays absent.
    [[nodiscard]] virtual std::map<std::string, AppMetadata> loadAllAppMetadata() = 0;
    // Replaces the platform's rows with the given values, in one transaction. The keys of the
    // map are not used; each value is stored under its own storage key and its own platform.
    virtual void replaceAppMetadataForPlatform(const std::map<std::string, AppMetadata>& metadata,
                                               StorePlatform platform) = 0;
    // Every cached product, by storage key ascending.
    [[nodiscard]] virtual std::vector<PricingEntity> loadCachedPricingEntities() = 0;
    // Replaces the platform's cached products with the given list, in one transaction; rows are
    // stored under `platform` whatever the entities' own platform field says.
    virtual void cachePricingEntities(const std::vector<PricingEntity>& entities,
                                      StorePlatform platform) = 0;

    // ---- Sync status -------------------------------------------------------------------------
    [[nodiscard]] virtual std::vector<ConnectionSyncStatus> loadConnectionSyncStatuses() = 0;
    virtual void upsertConnectionSyncStatus(const ConnectionSyncStatus& status) = 0;

    // ---- Scheduled-change summaries ----------------------------------------------------------
    // The summaries fetched at or after `since`, newest fetch first.
    [[nodiscard]] virtual std::vector<UpcomingChangeSummary>
    loadUpcomingChangeSummaries(const DateTime& since) = 0;
    virtual void upsertUpcomingChangeSummary(const UpcomingChangeSummary& summary) = 0;
    // Deletes every summary whose entity key is not in `keys`; an empty set deletes them all.
    virtual void deleteUpcomingChangeSummariesExcept(const std::set<std::string>& keys) = 0;

    // ---- Audit log ---------------------------------------------------------------------------
    // Stores the entry and replaces all of its change rows, in one transaction.
    virtual void saveAuditLog(const AuditLogEntry& entry) = 0;
    // A page of entries, newest timestamp first; `limit` is clamped to 1..500 and a negative
    // `offset` reads from the start.
    [[nodiscard]] virtual std::vector<AuditLogEntry> loadAuditLogs(int limit, int offset = 0) = 0;
};

} // namespace ferrolin
