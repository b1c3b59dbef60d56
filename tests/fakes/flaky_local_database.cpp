/*
 * Wraps an in-memory local store and makes chosen calls fail with SQLite exceptions, so tests can
 * check how callers handle a busy or failing database. Each fault check runs before the call is
 * forwarded, so a failing call leaves the store untouched; calls without a check go straight
 * through. Most faults are counters of upcoming failures consumed by throwWhileScripted, while
 * connection writes fail at a chosen row number and sync-status writes at a chosen write number.
 * Change announcements are relayed from the store, so listeners hear only of writes that reached
 * it.
 */
#include "fakes/flaky_local_database.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include "models/automation_rule.h"
#include "models/automation_run.h"
#include "models/pricing_entity.h"

namespace ferrolin {

// ":memory:" is given as the store's path, SQLite's name for a private in-memory database, so each
// fake starts empty.
FlakyLocalDatabase::FlakyLocalDatabase(std::shared_ptr<const TimeZoneDatabase> timeZones)
    : store_(":memory:", std::move(timeZones))
{
    // The store's announcements are this database's: a write that fails here never reaches it.
    store_.addChangeListener([this](DatabaseTable table) { announceChange(table); });
}

// Throws SQLITE_BUSY on each of the next N calls guarded by the same counter, then lets calls
// through; a counter at zero or below never throws.
void FlakyLocalDatabase::throwWhileScripted(int& failuresLeft)
{
    if (failuresLeft > 0) {
        --failuresLeft;
        throw SQLite::Exception("database is locked", SQLITE_BUSY);
    }
}

// The draft counter; only upsertPricingDraft and deletePricingDraft consult it.
void FlakyLocalDatabase::failIfScripted()
{
    throwWhileScripted(failuresLeft_);
}

void FlakyLocalDatabase::upsertPricingDraft(const PricingDraft& draft)
{
    failIfScripted();
    store_.upsertPricingDraft(draft);
    // Counted after the store call, so neither a scripted failure nor a store exception adds to
    // it.
    ++draftUpserts_;
}

void FlakyLocalDatabase::deletePricingDraft(const std::string& id)
{
    failIfScripted();
    store_.deletePricingDraft(id);
}

// connectionRowFailure_ names a 1-based row among all connection rows written. The call whose rows
// cover it throws SQLITE_IOERR, writes none of them and disarms the fault. Example: with 3 rows
// written and the failure at 5, a 4-row upsertConnections covers rows 4 to 7 and throws, leaving
// the count at 3, so a retry covers 4 to 7 again and passes. An empty batch covers no row, and 0
// matches none while the count is not negative.
void FlakyLocalDatabase::countConnectionRows(int rows)
{
    const int first = connectionRowsWritten_ + 1;
    if (connectionRowFailure_ >= first && connectionRowFailure_ < first + rows) {
        connectionRowFailure_ = 0;
        throw SQLite::Exception("disk I/O error", SQLITE_IOERR);
    }
    connectionRowsWritten_ += rows;
}

std::vector<AppConnection> FlakyLocalDatabase::loadConnections()
{
    // Counted before the fault check, so failing loads count as attempts too.
    ++connectionLoads_;
    throwWhileScripted(connectionLoadFailuresLeft_);
    return store_.loadConnections();
}
void FlakyLocalDatabase::upsertConnection(const AppConnection& connection)
{
    countConnectionRows(1);
    store_.upsertConnection(connection);
}
void FlakyLocalDatabase::upsertConnections(const std::vector<AppConnection>& connections)
{
    countConnectionRows(static_cast<int>(connections.size()));
    store_.upsertConnections(connections);
}
void FlakyLocalDatabase::deleteConnection(const std::string& connectionId)
{
    countConnectionRows(1);
    store_.deleteConnection(connectionId);
}

std::vector<AuditLogEntry> FlakyLocalDatabase::loadAuditLogs(int limit, int offset)
{
    // Shares its counter with loadOpenAuditLogs: whichever audit read comes next consumes a
    // scripted failure.
    throwWhileScripted(auditReadFailuresLeft_);
    return store_.loadAuditLogs(limit, offset);
}

std::vector<AuditLogEntry> FlakyLocalDatabase::loadOpenAuditLogs()
{
    throwWhileScripted(auditReadFailuresLeft_);
    return store_.loadOpenAuditLogs();
}

std::vector<AuditLogTally> FlakyLocalDatabase::tallyAuditLogs(const AuditLogCountQuery& query)
{
    throwWhileScripted(auditTallyFailuresLeft_);
    // Counted after the fault check, so only tallies that reached the store count.
    ++auditLogTallies_;
    return store_.tallyAuditLogs(query);
}

// ---- Everything else goes straight through ------------------------------------------------

void FlakyLocalDatabase::dismissAuditOutcome(const std::string& auditId, const DateTime& at)
{
    store_.dismissAuditOutcome(auditId, at);
}

std::set<std::string> FlakyLocalDatabase::loadDismissedAuditOutcomes()
{
    return store_.loadDismissedAuditOutcomes();
}

void FlakyLocalDatabase::clearAll()
{
    store_.clearAll();
}
std::map<std::string, AppMetadata> FlakyLocalDatabase::loadAllAppMetadata()
{
    // Metadata reads and cached-entity reads each have their own failure counter; their writes
    // always go through.
    throwWhileScripted(metadataReadFailuresLeft_);
    return store_.loadAllAppMetadata();
}
void FlakyLocalDatabase::replaceAppMetadataForPlatform(const std::map<std::string, AppMetadata>& metadata,
                                                       StorePlatform platform)
{
    store_.replaceAppMetadataForPlatform(metadata, platform);
}
std::vector<PricingEntity> FlakyLocalDatabase::loadCachedPricingEntities()
{
    throwWhileScripted(cachedEntityReadFailuresLeft_);
    return store_.loadCachedPricingEntities();
}
void FlakyLocalDatabase::cachePricingEntities(const std::vector<PricingEntity>& entities, StorePlatform platform)
{
    store_.cachePricingEntities(entities, platform);
}
std::vector<ConnectionSyncStatus> FlakyLocalDatabase::loadConnectionSyncStatuses()
{
    return store_.loadConnectionSyncStatuses();
}
void FlakyLocalDatabase::upsertConnectionSyncStatus(const ConnectionSyncStatus& status)
{
    // syncStatusWrites_ counts every attempt, failing ones included, so only the write whose
    // 1-based number equals syncStatusFailure_ throws, and only once: with 2, the first write
    // passes, the second throws and the third passes.
    if (++syncStatusWrites_ == syncStatusFailure_) {
        throw SQLite::Exception("disk I/O error", SQLITE_IOERR);
    }
    store_.upsertConnectionSyncStatus(status);
}
std::vector<UpcomingChangeSummary> FlakyLocalDatabase::loadUpcomingChangeSummaries(const DateTime& since)
{
    return store_.loadUpcomingChangeSummaries(since);
}
void FlakyLocalDatabase::upsertUpcomingChangeSummary(const UpcomingChangeSummary& summary)
{
    store_.upsertUpcomingChangeSummary(summary);
}
void FlakyLocalDatabase::deleteUpcomingChangeSummariesExcept(const std::set<std::string>& keys)
{
    store_.deleteUpcomingChangeSummariesExcept(keys);
}
void FlakyLocalDatabase::saveAuditLog(const AuditLogEntry& entry)
{
    // Of the audit writes, only saveAuditLog can fail here; deleteAuditLog and dismissAuditOutcome
    // always go through.
    throwWhileScripted(auditWriteFailuresLeft_);
    store_.saveAuditLog(entry);
}
void FlakyLocalDatabase::deleteAuditLog(const std::string& id)
{
    store_.deleteAuditLog(id);
}
void FlakyLocalDatabase::upsertCompetitorWatchItem(const CompetitorWatchItem& item)
{
    store_.upsertCompetitorWatchItem(item);
}
std::vector<CompetitorWatchItem> FlakyLocalDatabase::loadCompetitorWatchItems()
{
    return store_.loadCompetitorWatchItems();
}
void FlakyLocalDatabase::deleteCompetitorWatchItem(const std::string& id)
{
    store_.deleteCompetitorWatchItem(id);
}
void FlakyLocalDatabase::saveCompetitorSnapshots(const std::vector<CompetitorSnapshot>& snapshots)
{
    store_.saveCompetitorSnapshots(snapshots);
}
std::vector<CompetitorSnapshot> FlakyLocalDatabase::loadCompetitorSnapshots(const std::string& watchItemId, int limit)
{
    return store_.loadCompetitorSnapshots(watchItemId, limit);
}
int FlakyLocalDatabase::cleanupCompetitorSnapshots(const DateTime& olderThan)
{
    return store_.cleanupCompetitorSnapshots(olderThan);
}
std::vector<PricingDraft> FlakyLocalDatabase::loadPricingDrafts()
{
    return store_.loadPricingDrafts();
}
std::optional<PricingDraft> FlakyLocalDatabase::loadPricingDraft(const std::string& entityKey)
{
    return store_.loadPricingDraft(entityKey);
}
int FlakyLocalDatabase::deleteExpiredPricingDrafts(const DateTime& cutoff)
{
    return store_.deleteExpiredPricingDrafts(cutoff);
}
std::vector<CustomStrategy> FlakyLocalDatabase::loadCustomStrategies()
{
    // Strategy reads and writes have separate counters; upsert and delete share the write counter,
    // and each call consumes one failure.
    throwWhileScripted(customStrategyReadFailuresLeft_);
    return store_.loadCustomStrategies();
}
void FlakyLocalDatabase::upsertCustomStrategy(const CustomStrategy& strategy)
{
    throwWhileScripted(customStrategyWriteFailuresLeft_);
    store_.upsertCustomStrategy(strategy);
}
void FlakyLocalDatabase::deleteCustomStrategy(const std::string& id)
{
    throwWhileScripted(customStrategyWriteFailuresLeft_);
    store_.deleteCustomStrategy(id);
}
void FlakyLocalDatabase::upsertAutomationRule(const AutomationRule& rule)
{
    store_.upsertAutomationRule(rule);
}
std::vector<AutomationRule> FlakyLocalDatabase::loadAutomationRules(const DateTime& now)
{
    return store_.loadAutomationRules(now);
}
void FlakyLocalDatabase::saveAutomationRun(const AutomationRun& run)
{
    store_.saveAutomationRun(run);
}
std::vector<AutomationRun> FlakyLocalDatabase::loadAutomationRuns(const std::string& ruleId)
{
    return store_.loadAutomationRuns(ruleId);
}
void FlakyLocalDatabase::savePendingChangeSet(const PendingChangeSet& pending)
{
    store_.savePendingChangeSet(pending);
}
std::vector<PendingChangeSet> FlakyLocalDatabase::loadPendingChangeSets()
{
    return store_.loadPendingChangeSets();
}

}  // namespace ferrolin
