#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/local_db/database_unavailable_error.h"
#include "data/local_db/local_database_api.h"
#include "data/local_db/read_issue_list.h"
#include "foundation/time_zone_database.h"

namespace SQLite {
class Database;
}

namespace ferrolin {

class AutomationRuleValidator;

// The SQLite implementation of LocalDatabaseApi over one file. The application passes its
// documents directory joined with "ferrolin.db"; tests pass a temporary file or ":memory:".
//
// The connection is opened by open() or the first call that needs it and kept for the life of
// the object. Opening creates the schema in a new file or upgrades an older one (see
// database_schema.h) and refuses a file SQLite could only read; when that fails the error
// reaches the caller, nothing is kept (a file this open created is removed again, so that no
// empty file passes for a new database later), and the next call tries again.
//
// Automation rules are validated against `timeZones` when they are stored and loaded; without
// one, the rule operations fail with StateError and every other operation works.
class LocalDatabase final : public LocalDatabaseApi {
public:
    // `vfs` names the SQLite VFS to open the file through; empty for the platform's own (tests
    // pass one that fails writes as a full disk does).
    explicit LocalDatabase(std::string path, std::shared_ptr<const TimeZoneDatabase> timeZones = nullptr,
                           std::string vfs = {});
    ~LocalDatabase() override;
    LocalDatabase(const LocalDatabase&) = delete;
    LocalDatabase& operator=(const LocalDatabase&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    // Opens the file now, as the first call would; any failure of that is thrown as a
    // DatabaseUnavailableError that names the fault (the disk is full, the file or folder is
    // read-only, the file is damaged or of a later version).
    void open();
    // Rows that loads skipped because they could not be read, oldest first, at most 100.
    [[nodiscard]] const std::vector<DatabaseRecordIssue>& readIssues() const { return readIssues_.issues(); }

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
    // At start-up, before anything writes: every entry still in progress belongs to a write the
    // last run did not finish, so its outcome is unknown, and so is each of its lines stored as not
    // sent. Returns how many entries it settled.
    int settleInterruptedAuditLogs();

    // Competitor watch list (local_database_competitors.cpp).
    void upsertCompetitorWatchItem(const CompetitorWatchItem& item) override;
    [[nodiscard]] std::vector<CompetitorWatchItem> loadCompetitorWatchItems() override;
    void deleteCompetitorWatchItem(const std::string& id) override;
    void saveCompetitorSnapshots(const std::vector<CompetitorSnapshot>& snapshots) override;
    [[nodiscard]] std::vector<CompetitorSnapshot> loadCompetitorSnapshots(const std::string& watchItemId,
                                                                          int limit) override;
    int cleanupCompetitorSnapshots(const DateTime& olderThan) override;

    // Pricing drafts (local_database_drafts.cpp).
    void upsertPricingDraft(const PricingDraft& draft) override;
    [[nodiscard]] std::vector<PricingDraft> loadPricingDrafts() override;
    [[nodiscard]] std::optional<PricingDraft> loadPricingDraft(const std::string& entityKey) override;
    void deletePricingDraft(const std::string& id) override;
    int deleteExpiredPricingDrafts(const DateTime& cutoff) override;

    // Custom strategies (local_database_strategies.cpp).
    [[nodiscard]] std::vector<CustomStrategy> loadCustomStrategies() override;
    void upsertCustomStrategy(const CustomStrategy& strategy) override;
    void deleteCustomStrategy(const std::string& id) override;

    // Automation (local_database_automation.cpp).
    void upsertAutomationRule(const AutomationRule& rule) override;
    [[nodiscard]] std::vector<AutomationRule> loadAutomationRules(const DateTime& now) override;
    void saveAutomationRun(const AutomationRun& run) override;
    [[nodiscard]] std::vector<AutomationRun> loadAutomationRuns(const std::string& ruleId) override;
    void savePendingChangeSet(const PendingChangeSet& pending) override;
    [[nodiscard]] std::vector<PendingChangeSet> loadPendingChangeSets() override;

private:
    // The open connection; opens and migrates the file on first use.
    SQLite::Database& db();
    // The validator of automation rules; throws StateError without a time-zone database.
    [[nodiscard]] AutomationRuleValidator ruleValidator() const;

    std::string path_;
    std::string vfs_;
    std::shared_ptr<const TimeZoneDatabase> timeZones_;
    std::unique_ptr<SQLite::Database> db_;
    ReadIssueList readIssues_;
};

}  // namespace ferrolin
