#pragma once

#include <string>

#include "data/local_db/local_database.h"

namespace ferrolin {

// A LocalDatabaseApi over a real in-memory LocalDatabase (which is final, so it is wrapped
// rather than derived from) whose draft writes and deletes, connection writes and audit-log
// reads can be made to fail, as a locked or full database would, and are counted.
class FlakyLocalDatabase : public LocalDatabaseApi {
public:
    // `timeZones` lets the store validate automation rules.
    explicit FlakyLocalDatabase(std::shared_ptr<const TimeZoneDatabase> timeZones = nullptr);

    // The next `count` draft writes or deletes throw SQLite::Exception("database is locked")
    // without touching the store.
    void failNextDraftWrites(int count) { failuresLeft_ = count; }
    // Completed upsertPricingDraft calls.
    [[nodiscard]] int draftUpserts() const { return draftUpserts_; }

    // The `n`th connection row written from now on (1 for the next; upsertConnection writes
    // one row, upsertConnections one per account, deleteConnection one) throws
    // SQLite::Exception("disk I/O error"); the call it belongs to then writes nothing, as its
    // transaction would.
    void failConnectionRowWrite(int n) { connectionRowFailure_ = connectionRowsWritten_ + n; }
    // Connection rows written (or deleted) so far, and loadConnections calls.
    [[nodiscard]] int connectionRowsWritten() const { return connectionRowsWritten_; }
    [[nodiscard]] int connectionLoads() const { return connectionLoads_; }
    // The next `count` loadConnections calls throw SQLite::Exception("database is locked").
    void failNextConnectionLoads(int count) { connectionLoadFailuresLeft_ = count; }
    // The next `count` loadCachedPricingEntities, or loadAllAppMetadata, calls throw
    // SQLite::Exception("database is locked").
    void failNextCachedEntityReads(int count) { cachedEntityReadFailuresLeft_ = count; }
    void failNextMetadataReads(int count) { metadataReadFailuresLeft_ = count; }
    // The `n`th sync-status write from now on (1 for the next) throws
    // SQLite::Exception("disk I/O error") without writing.
    void failSyncStatusWrite(int n) { syncStatusFailure_ = syncStatusWrites_ + n; }
    // The next `count` loadAuditLogs or loadOpenAuditLogs calls throw SQLite::Exception("database is locked").
    void failNextAuditLogReads(int count) { auditReadFailuresLeft_ = count; }
    // The next `count` saveAuditLog calls throw SQLite::Exception("database is locked") without
    // writing.
    void failNextAuditLogWrites(int count) { auditWriteFailuresLeft_ = count; }
    // The next `count` tallyAuditLogs calls throw SQLite::Exception("database is locked"); tallies
    // made so far.
    void failNextAuditLogTallies(int count) { auditTallyFailuresLeft_ = count; }
    [[nodiscard]] int auditLogTallies() const { return auditLogTallies_; }
    // The next `count` custom-strategy writes or deletes, or loads, throw
    // SQLite::Exception("database is locked") without touching the store.
    void failNextCustomStrategyWrites(int count) { customStrategyWriteFailuresLeft_ = count; }
    void failNextCustomStrategyReads(int count) { customStrategyReadFailuresLeft_ = count; }

    void clearAll() override;
    [[nodiscard]] std::vector<AppConnection> loadConnections() override;
    void upsertConnection(const AppConnection& connection) override;
    void upsertConnections(const std::vector<AppConnection>& connections) override;
    void deleteConnection(const std::string& connectionId) override;
    [[nodiscard]] std::map<std::string, AppMetadata> loadAllAppMetadata() override;
    void replaceAppMetadataForPlatform(const std::map<std::string, AppMetadata>& metadata,
                                       StorePlatform platform) override;
    [[nodiscard]] std::vector<PricingEntity> loadCachedPricingEntities() override;
    void cachePricingEntities(const std::vector<PricingEntity>& entities, StorePlatform platform) override;
    [[nodiscard]] std::vector<ConnectionSyncStatus> loadConnectionSyncStatuses() override;
    void upsertConnectionSyncStatus(const ConnectionSyncStatus& status) override;
    [[nodiscard]] std::vector<UpcomingChangeSummary> loadUpcomingChangeSummaries(const DateTime& since) override;
    void upsertUpcomingChangeSummary(const UpcomingChangeSummary& summary) override;
    void deleteUpcomingChangeSummariesExcept(const std::set<std::string>& keys) override;
    void saveAuditLog(const AuditLogEntry& entry) override;
    void deleteAuditLog(const std::string& id) override;
    [[nodiscard]] std::vector<AuditLogEntry> loadAuditLogs(int limit, int offset = 0) override;
    [[nodiscard]] std::vector<AuditLogEntry> loadOpenAuditLogs() override;
    void dismissAuditOutcome(const std::string& auditId, const DateTime& at) override;
    [[nodiscard]] std::set<std::string> loadDismissedAuditOutcomes() override;
    [[nodiscard]] std::vector<AuditLogTally> tallyAuditLogs(const AuditLogCountQuery& query) override;
    void upsertCompetitorWatchItem(const CompetitorWatchItem& item) override;
    [[nodiscard]] std::vector<CompetitorWatchItem> loadCompetitorWatchItems() override;
    void deleteCompetitorWatchItem(const std::string& id) override;
    void saveCompetitorSnapshots(const std::vector<CompetitorSnapshot>& snapshots) override;
    [[nodiscard]] std::vector<CompetitorSnapshot> loadCompetitorSnapshots(const std::string& watchItemId,
                                                                          int limit) override;
    int cleanupCompetitorSnapshots(const DateTime& olderThan) override;
    void upsertPricingDraft(const PricingDraft& draft) override;
    [[nodiscard]] std::vector<PricingDraft> loadPricingDrafts() override;
    [[nodiscard]] std::optional<PricingDraft> loadPricingDraft(const std::string& entityKey) override;
    void deletePricingDraft(const std::string& id) override;
    int deleteExpiredPricingDrafts(const DateTime& cutoff) override;
    [[nodiscard]] std::vector<CustomStrategy> loadCustomStrategies() override;
    void upsertCustomStrategy(const CustomStrategy& strategy) override;
    void deleteCustomStrategy(const std::string& id) override;
    void upsertAutomationRule(const AutomationRule& rule) override;
    [[nodiscard]] std::vector<AutomationRule> loadAutomationRules(const DateTime& now) override;
    void saveAutomationRun(const AutomationRun& run) override;
    [[nodiscard]] std::vector<AutomationRun> loadAutomationRuns(const std::string& ruleId) override;
    void savePendingChangeSet(const PendingChangeSet& pending) override;
    [[nodiscard]] std::vector<PendingChangeSet> loadPendingChangeSets() override;

private:
    void failIfScripted();
    // Throws "database is locked" while `failuresLeft` is above zero, counting it down.
    static void throwWhileScripted(int& failuresLeft);
    // Counts `rows` connection rows; throws when the scripted failing row is among them.
    void countConnectionRows(int rows);

    LocalDatabase store_;
    int failuresLeft_ = 0;
    int draftUpserts_ = 0;
    int connectionRowsWritten_ = 0;
    int connectionRowFailure_ = 0;
    int connectionLoads_ = 0;
    int connectionLoadFailuresLeft_ = 0;
    int auditReadFailuresLeft_ = 0;
    int auditWriteFailuresLeft_ = 0;
    int auditTallyFailuresLeft_ = 0;
    int auditLogTallies_ = 0;
    int cachedEntityReadFailuresLeft_ = 0;
    int metadataReadFailuresLeft_ = 0;
    int syncStatusWrites_ = 0;
    int syncStatusFailure_ = 0;
    int customStrategyWriteFailuresLeft_ = 0;
    int customStrategyReadFailuresLeft_ = 0;
};

}  // namespace ferrolin
