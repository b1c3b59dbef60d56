#pragma once

#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/app_connection.h"
#include "models/app_metadata.h"
#include "models/audit_log_entry.h"
#include "models/audit_log_tally.h"
#include "models/competitor_snapshot.h"
#include "models/competitor_watch_item.h"
#include "models/connection_sync_status.h"
#include "models/custom_strategy.h"
#include "models/pending_change_set.h"
#include "models/pricing_draft.h"
#include "models/pricing_enums.h"
#include "models/pricing_models_fwd.h"
#include "models/upcoming_change_summary.h"

namespace ferrolin {

// Declared only: their headers carry JSON values (include models/automation_rule.h and
// models/automation_run.h where rules and runs are used).
struct AutomationRule;
struct AutomationRun;

// The stored lists a write can change, as readers watch them.
enum class DatabaseTable {
    connections,
    appMetadata,
    pricingEntities,
    connectionSyncStatuses,
    upcomingChangeSummaries,
    auditLogs,
    competitorWatchItems,
    competitorSnapshots,
    pricingDrafts,
    customStrategies,
    automationRules,
    automationRuns,
    pendingChangeSets,
    dismissedAuditOutcomes,
};

// The local store of every record the application keeps, in value types; nobody else sees SQL.
// Calls are synchronous and run on the event thread. Each call either completes or throws: the
// SQLite layer's error, or the format/type error of a row that cannot be read (loads without
// read-issue handling fail as a whole). Writes that touch several rows run in one transaction,
// so a failed write leaves nothing behind.
//
// Every write that stores something announces the tables it touched, after it is stored, to
// each change listener; a write that fails announces nothing. Readers that keep a table's rows
// in memory listen and read again, so no writer needs to know who reads what.
class LocalDatabaseApi {
public:
    using ChangeListener = std::function<void(DatabaseTable)>;

    virtual ~LocalDatabaseApi() = default;

    // ---- Change announcements ------------------------------------------------------------------
    // Returns the id that removes the listener; a listener must be removed before it goes.
    int addChangeListener(ChangeListener listener)
    {
        changeListeners_.emplace(++lastChangeListenerId_, std::move(listener));
        return lastChangeListenerId_;
    }
    void removeChangeListener(int id) { changeListeners_.erase(id); }

    // ---- Whole store -------------------------------------------------------------------------
    // Empties every table in one transaction; the schema and its version stay.
    virtual void clearAll() = 0;

    // ---- Store accounts ----------------------------------------------------------------------
    // Newest createdAt first.
    [[nodiscard]] virtual std::vector<AppConnection> loadConnections() = 0;
    // Inserts the account or updates its row in place.
    virtual void upsertConnection(const AppConnection& connection) = 0;
    // upsertConnection of each account in list order, in one transaction: when one fails, none
    // of them is stored. Used where flags must change together (one primary per platform).
    virtual void upsertConnections(const std::vector<AppConnection>& connections) = 0;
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
                                               StorePlatform platform)
        = 0;
    // Every cached product, by storage key ascending.
    [[nodiscard]] virtual std::vector<PricingEntity> loadCachedPricingEntities() = 0;
    // Replaces the platform's cached products with the given list, in one transaction; rows are
    // stored under `platform` whatever the entities' own platform field says.
    virtual void cachePricingEntities(const std::vector<PricingEntity>& entities, StorePlatform platform) = 0;

    // ---- Sync status -------------------------------------------------------------------------
    [[nodiscard]] virtual std::vector<ConnectionSyncStatus> loadConnectionSyncStatuses() = 0;
    virtual void upsertConnectionSyncStatus(const ConnectionSyncStatus& status) = 0;

    // ---- Scheduled-change summaries ----------------------------------------------------------
    // The summaries fetched at or after `since`, newest fetch first.
    [[nodiscard]] virtual std::vector<UpcomingChangeSummary> loadUpcomingChangeSummaries(const DateTime& since) = 0;
    virtual void upsertUpcomingChangeSummary(const UpcomingChangeSummary& summary) = 0;
    // Deletes every summary whose entity key is not in `keys`; an empty set deletes them all.
    virtual void deleteUpcomingChangeSummariesExcept(const std::set<std::string>& keys) = 0;

    // ---- Audit log ---------------------------------------------------------------------------
    // Stores the entry and replaces all of its change rows, in one transaction.
    virtual void saveAuditLog(const AuditLogEntry& entry) = 0;
    // Deletes the entry and its change rows; an unknown id deletes nothing.
    virtual void deleteAuditLog(const std::string& id) = 0;
    // A page of entries, newest timestamp first; `limit` is clamped to 1..500 and a negative
    // `offset` reads from the start.
    [[nodiscard]] virtual std::vector<AuditLogEntry> loadAuditLogs(int limit, int offset = 0) = 0;
    // Every entry still open, however old: one with a line whose outcome a later read of the store
    // may still tell (unknown, or taken and not read back), or one still running or that the
    // program was stopped in; and every entry of the same products since the oldest of them, as
    // those may have taken what it left. Newest timestamp first.
    [[nodiscard]] virtual std::vector<AuditLogEntry> loadOpenAuditLogs() = 0;
    // Keeps the user's word that the entry's outcome needs no more attention on the dashboard, at
    // `at`; its lines stay as they are, for a later read to settle. A second dismissal keeps the
    // first one's time; an unknown id stores nothing. Deleting the entry deletes its dismissal.
    virtual void dismissAuditOutcome(const std::string& auditId, const DateTime& at) = 0;
    // The ids of the entries whose outcome the user dismissed.
    [[nodiscard]] virtual std::set<std::string> loadDismissedAuditOutcomes() = 0;
    // The stored entries the query takes in, counted by their own account and the product of
    // their first change row, in no particular order. Entries whose time cannot be read are not
    // counted under a period, as they cannot be placed in one.
    [[nodiscard]] virtual std::vector<AuditLogTally> tallyAuditLogs(const AuditLogCountQuery& query) = 0;

    // ---- Competitor watch list ---------------------------------------------------------------
    // Writes the item's row: a new id inserts it; an existing id is updated in place and keeps
    // its observations; another item watching the same platform and store app id is deleted
    // first, with its observations. Country codes are stored normalised (trimmed, upper case,
    // distinct, sorted). One transaction.
    virtual void upsertCompetitorWatchItem(const CompetitorWatchItem& item) = 0;
    // Every readable item, newest createdAt first; unreadable rows are skipped and recorded as
    // read issues ("competitor_watch_items", id, "invalid_record").
    [[nodiscard]] virtual std::vector<CompetitorWatchItem> loadCompetitorWatchItems() = 0;
    // Deletes the item with its observations; an unknown id does nothing.
    virtual void deleteCompetitorWatchItem(const std::string& id) = 0;
    // Stores the observations in one transaction, in list order, replacing those whose id is
    // already stored; country and currency codes are stored upper-cased. An empty list does
    // nothing and does not open the database.
    virtual void saveCompetitorSnapshots(const std::vector<CompetitorSnapshot>& snapshots) = 0;
    // The item's readable observations, newest fetchedAt first, at most `limit` (clamped to
    // 1..5000) rows read; unreadable rows are skipped and recorded as read issues
    // ("competitor_price_snapshots", id, "invalid_record").
    [[nodiscard]] virtual std::vector<CompetitorSnapshot> loadCompetitorSnapshots(const std::string& watchItemId,
                                                                                  int limit)
        = 0;
    // Keeps per watch item the 5000 newest observations not fetched before `olderThan`, and the
    // newest complete observation of every market, product and currency whatever its age and
    // position; deletes the rest row by row without a transaction (what was deleted before a
    // failure stays deleted). Returns the number of rows deleted.
    virtual int cleanupCompetitorSnapshots(const DateTime& olderThan) = 0;

    // ---- Pricing drafts ----------------------------------------------------------------------
    // Loads of drafts skip an unreadable row and record it as a read issue ("pricing_drafts",
    // id, "unsupported_schema" for a schema version other than 1, else "invalid_record").
    // Stores the draft; it replaces any earlier draft of the same id or the same entity key.
    virtual void upsertPricingDraft(const PricingDraft& draft) = 0;
    // Every readable draft, most recently updated first.
    [[nodiscard]] virtual std::vector<PricingDraft> loadPricingDrafts() = 0;
    // The draft of the entity key; none when there is none or it cannot be read.
    [[nodiscard]] virtual std::optional<PricingDraft> loadPricingDraft(const std::string& entityKey) = 0;
    // An unknown id does nothing.
    virtual void deletePricingDraft(const std::string& id) = 0;
    // Deletes the drafts last updated before `cutoff`; returns how many.
    virtual int deleteExpiredPricingDrafts(const DateTime& cutoff) = 0;

    // ---- Custom strategies -------------------------------------------------------------------
    // Newest createdAt first, each with its factors (codes upper-cased). An unreadable row
    // fails the whole load.
    [[nodiscard]] virtual std::vector<CustomStrategy> loadCustomStrategies() = 0;
    // Stores the strategy and replaces its factors (codes trimmed and upper-cased; of keys
    // that meet, the later in map order wins), in one transaction.
    virtual void upsertCustomStrategy(const CustomStrategy& strategy) = 0;
    // Deletes the strategy with its factors, in one transaction.
    virtual void deleteCustomStrategy(const std::string& id) = 0;

    // ---- Automation ----------------------------------------------------------------------------
    // Loads skip an unreadable row and record it as a read issue under its table and id:
    // "unsupported_schema" (schema version other than 1), "fingerprint_mismatch" (pending sets
    // whose payload does not carry the stored fingerprint) or "invalid_record". Each write is
    // one statement; a failing write writes nothing.
    //
    // Validates the rule (FormatError with the first issue code), then requires schema version
    // 1 (FormatError "unsupported_rule_schema") and territory lists that do not overlap once
    // normalised (FormatError "Allowed/excluded territories overlap"). Territories are stored
    // normalised; a rule saved again is updated in place and keeps its runs and pending sets.
    virtual void upsertAutomationRule(const AutomationRule& rule) = 0;
    // The enabled, valid rules whose nextEvaluationAt is at or before `now`, earliest due
    // first, then oldest created first. A rule that fails validation is recorded as
    // "invalid_record".
    [[nodiscard]] virtual std::vector<AutomationRule> loadAutomationRules(const DateTime& now) = 0;
    // Requires schema version 1 (FormatError "unsupported_run_schema") and an idempotency key
    // held by no other run (FormatError "Duplicate automation idempotency key"). A run saved
    // again is updated in place and keeps its pending set.
    virtual void saveAutomationRun(const AutomationRun& run) = 0;
    // The rule's readable runs, latest scheduledFor first.
    [[nodiscard]] virtual std::vector<AutomationRun> loadAutomationRuns(const std::string& ruleId) = 0;
    // Requires schema version 1 and a fingerprint that is not blank (FormatError
    // "invalid_pending_change_set"). Replaces a stored set of the same id or the same run.
    virtual void savePendingChangeSet(const PendingChangeSet& pending) = 0;
    // Every readable pending set, newest createdAt first, whatever its status or expiry.
    [[nodiscard]] virtual std::vector<PendingChangeSet> loadPendingChangeSets() = 0;

protected:
    // Tells every listener, in order of adding; a listener that throws is passed over, as the
    // write it follows has succeeded.
    void announceChange(DatabaseTable table)
    {
        const std::map<int, ChangeListener> listeners = changeListeners_;
        for (const auto& [id, listener] : listeners) {
            if (changeListeners_.contains(id)) {
                try {
                    listener(table);
                } catch (...) { }
            }
        }
    }

    // Announces its tables when the write that made it returns, not when it throws.
    class ChangeAnnouncement {
    public:
        ChangeAnnouncement(LocalDatabaseApi& database, std::initializer_list<DatabaseTable> tables)
            : database_(database)
            , tables_(tables)
            , exceptions_(std::uncaught_exceptions())
        { }
        ~ChangeAnnouncement()
        {
            if (std::uncaught_exceptions() == exceptions_) {
                for (const DatabaseTable table : tables_) {
                    database_.announceChange(table);
                }
            }
        }
        ChangeAnnouncement(const ChangeAnnouncement&) = delete;
        ChangeAnnouncement& operator=(const ChangeAnnouncement&) = delete;

    private:
        LocalDatabaseApi& database_;
        std::vector<DatabaseTable> tables_;
        int exceptions_;
    };

private:
    std::map<int, ChangeListener> changeListeners_;
    int lastChangeListenerId_ = 0;
};

}  // namespace ferrolin
