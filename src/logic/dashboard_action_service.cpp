#include "logic/dashboard_action_service.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/text.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/audit_lookup.h"
#include "logic/change_history/write_outcome.h"
#include "logic/change_history/write_settlement.h"
#include "models/pricing_entity_key.h"

namespace ferrolin {
namespace {

constexpr std::int64_t kHour = std::int64_t{3600} * 1'000'000;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kFreshSyncAge = kDay;
constexpr std::int64_t kCriticalSyncAge = 7 * kDay;
constexpr std::int64_t kRecentSummaryAge = kDay;
constexpr std::int64_t kUpcomingItemHorizon = 7 * kDay;
constexpr std::int64_t kCompetitorStaleAge = 7 * kDay;
constexpr double kPriceTolerance = 1e-6;
constexpr std::size_t kRecentAuditCount = 5;
constexpr int kSourceHealthBatches = 3;

using Severity = DashboardActionSeverity;
using Type = DashboardActionType;

// An item with its keys made from the translation stem ("sync_failure" gives
// "feature_ux.dashboard.sync_failure.title" and ".description"); the references are set by the
// caller.
DashboardActionItem makeItem(Type type, Severity severity, std::string id, std::string_view stem, DateTime createdAt,
                             std::string primaryAction)
{
    const std::string prefix = "feature_ux.dashboard." + std::string(stem);
    return DashboardActionItem{.id = std::move(id),
                               .type = type,
                               .severity = severity,
                               .titleKey = prefix + ".title",
                               .descriptionKey = prefix + ".description",
                               .createdAt = createdAt,
                               .primaryAction = std::move(primaryAction)};
}

std::int64_t age(const DateTime& now, const DateTime& time)
{
    return now.differenceMicroseconds(time);
}

bool isFailedOrPartial(const CompetitorSnapshot& snapshot)
{
    return snapshot.status == CompetitorFetchStatus::failed || snapshot.status == CompetitorFetchStatus::partial;
}

// Collects the items in source order and the counts on the way; the items are sorted at the end.
class SnapshotBuilder {
public:
    SnapshotBuilder(const DateTime& now, const DashboardSourceData& source)
        : now_(now)
        , source_(source)
        , lookup_(AuditLookupSources{
              .entities = source.entities, .connections = source.connections, .appMetadata = source.apps})
    { }

    DashboardSnapshot build()
    {
        addConnectionItems();
        addDraftItems();
        addFailedAuditItems();
        addUpcomingChangeItems();
        addCompetitorItems();
        addBackgroundOperationItem();
        snapshot_.totalConnections = static_cast<int>(source_.connections.size());
        snapshot_.totalApps = countDistinctApps();
        snapshot_.totalProducts = static_cast<int>(source_.entities.size());
        snapshot_.activeDrafts = static_cast<int>(source_.drafts.size());
        snapshot_.activeOperations = source_.activeOperations;
        snapshot_.actionItems = sortedForDisplay(std::move(items_));
        snapshot_.recentAuditEntries = recentAudits();
        snapshot_.recentAuditProducts = productsOf(snapshot_.recentAuditEntries);
        snapshot_.generatedAt = now_;
        return std::move(snapshot_);
    }

private:
    void addConnectionItems()
    {
        // A later status for the same connection wins.
        std::unordered_map<std::string_view, const ConnectionSyncStatus*> statuses;
        for (const ConnectionSyncStatus& status : source_.syncStatuses) {
            statuses[status.connectionId] = &status;
        }
        for (const AppConnection& connection : source_.connections) {
            const auto found = statuses.find(connection.id);
            addConnectionItems(connection, found == statuses.end() ? nullptr : found->second);
        }
    }

    void addConnectionItems(const AppConnection& connection, const ConnectionSyncStatus* status)
    {
        const std::optional<DateTime> success = status ? status->lastSuccessAt : std::nullopt;
        const std::optional<DateTime> failure = status ? status->lastFailureAt : std::nullopt;
        if (failure && (!success || failure->isAfter(*success))) {
            addConnectionItem(Type::syncFailure, Severity::critical, "sync-failure::", "sync_failure", connection,
                              *failure, "sync");
            ++snapshot_.staleConnections;
            return;
        }
        if (!success) {
            addConnectionItem(Type::neverSynced, Severity::warning, "never-synced::", "never_synced", connection,
                              connection.createdAt, "sync");
            ++snapshot_.staleConnections;
            return;
        }
        const std::int64_t syncAge = age(now_, *success);
        if (syncAge < kFreshSyncAge) {
            ++snapshot_.healthyConnections;
        } else {
            addConnectionItem(Type::staleSync, syncAge < kCriticalSyncAge ? Severity::warning : Severity::critical,
                              "stale-sync::", "stale_sync", connection, *success, "sync");
            items_.back().localizationArgs["hours"] = std::to_string(syncAge / kHour);
            ++snapshot_.staleConnections;
        }
        if (status->partialFailureCount >= 1) {
            addConnectionItem(Type::partialSync, Severity::warning, "partial-sync::", "partial_sync", connection,
                              status->lastAttemptAt.value_or(*success), "inspect");
            items_.back().localizationArgs["count"] = std::to_string(status->partialFailureCount);
        }
    }

    // Each item names its account, so that several accounts' items can be told apart.
    void addConnectionItem(Type type, Severity severity, std::string_view idPrefix, std::string_view stem,
                           const AppConnection& connection, const DateTime& createdAt, std::string action)
    {
        DashboardActionItem item
            = makeItem(type, severity, std::string(idPrefix) + connection.id, stem, createdAt, std::move(action));
        item.connectionId = connection.id;
        item.localizationArgs["account"] = accountName(connection);
        items_.push_back(std::move(item));
    }

    static std::string accountName(const AppConnection& connection)
    {
        if (!isBlank(connection.label)) {
            return trim(connection.label);
        }
        return connection.accountIdentifier && !isBlank(*connection.accountIdentifier) ? *connection.accountIdentifier
                                                                                       : std::string("—");
    }

    // A draft is named as the catalogue names its product ("Offline Maps - buy"); one whose
    // product left the catalogue by the ids its entity id holds after the app and the type, in
    // the catalogue's shape ("com.example.app|inAppPurchase|coins|rent" gives "coins - rent"), never
    // by the whole id: two drafts of one product's plans or options read apart.
    static std::string draftProductName(const PricingDraft& draft, const PricingEntity* entity)
    {
        if (entity != nullptr && !isBlank(entity->name)) {
            return trim(entity->name);
        }
        const std::string entityId = isBlank(draft.entityId) ? entityIdOfKey(draft.entityKey) : draft.entityId;
        const std::vector<std::string> parts = split(entityId, "|");
        if (parts.size() < 3) {
            return productIdOf(entityId);
        }
        std::vector<std::string> ids;
        for (std::size_t at = 2; at < parts.size(); ++at) {
            if (!isBlank(parts[at])) {
                ids.push_back(trim(parts[at]));
            }
        }
        return ids.empty() ? productIdOf(entityId) : join(ids, " - ");
    }

    // The entity id an entity key ends with.
    static std::string entityIdOfKey(std::string_view entityKey)
    {
        // The key's entity id: what follows the platform and the connection id.
        const std::vector<std::string_view> candidates = entityIdCandidates(entityKey);
        return std::string(candidates.empty() ? entityKey : candidates.front());
    }

    // The product id an entity key ends with.
    static std::string productIdOfKey(std::string_view entityKey) { return productIdOf(entityIdOfKey(entityKey)); }

    static std::string productIdOf(std::string_view entityId)
    {
        const std::vector<std::string> parts = split(entityId, "|");
        if (parts.size() >= 3 && !isBlank(parts[2])) {
            return trim(parts[2]);
        }
        return parts.empty() ? std::string(entityId) : trim(parts.back());
    }

    void addDraftItems()
    {
        const std::vector<const PricingEntity*> inCatalogue = draftsInCatalogue();
        for (std::size_t index = 0; index < source_.drafts.size(); ++index) {
            const PricingDraft& draft = source_.drafts[index];
            const bool orphaned = inCatalogue[index] == nullptr;
            DashboardActionItem item = makeItem(Type::draft, orphaned ? Severity::warning : Severity::info,
                                                "draft::" + draft.id, orphaned ? "orphan_draft" : "draft",
                                                draft.updatedAt, orphaned ? "deleteDraft" : "continueDraft");
            item.entityKey = draft.entityKey;
            item.draftId = draft.id;
            item.localizationArgs["product"] = draftProductName(draft, inCatalogue[index]);
            items_.push_back(std::move(item));
        }
    }

    // Per draft, the catalogue entity that has its entity key; null where none has. Making the key
    // of every entity was most of the cost of a rebuild, so only the entities whose id could end a
    // draft's key are keyed.
    [[nodiscard]] std::vector<const PricingEntity*> draftsInCatalogue() const
    {
        std::unordered_map<std::string_view, std::vector<std::size_t>> draftsByIdCandidate;
        for (std::size_t index = 0; index < source_.drafts.size(); ++index) {
            for (const std::string_view id : entityIdCandidates(source_.drafts[index].entityKey)) {
                draftsByIdCandidate[id].push_back(index);
            }
        }
        std::vector<const PricingEntity*> found(source_.drafts.size(), nullptr);
        for (const PricingEntity& entity : source_.entities) {
            const auto candidates = draftsByIdCandidate.find(entity.id);
            if (candidates == draftsByIdCandidate.end()) {
                continue;
            }
            const std::string key = pricingEntityKey(entity);
            for (const std::size_t index : candidates->second) {
                if (found[index] == nullptr && source_.drafts[index].entityKey == key) {
                    found[index] = &entity;
                }
            }
        }
        return found;
    }

    // What may follow the connection id in an entity key: the rest after the second "::" or,
    // should the connection id hold "::" itself, after a later one.
    static std::vector<std::string_view> entityIdCandidates(std::string_view entityKey)
    {
        std::vector<std::string_view> candidates;
        int separators = 0;
        for (std::size_t at = entityKey.find("::"); at != std::string_view::npos; at = entityKey.find("::", at + 1)) {
            if (++separators >= 2) {
                candidates.push_back(entityKey.substr(at + 2));
            }
        }
        return candidates;
    }

    void addFailedAuditItems()
    {
        for (const AuditLogEntry& audit : source_.audits) {
            // A write still running has not failed; it is listed, in progress, before the store
            // answers. One the store took whole, read back or not, needs nothing. Any other stays,
            // however old, until a read of its product or a later write settles it, or the user
            // dismisses it.
            const WriteOutcome outcome = writeOutcome(audit);
            if (outcome.kind == WriteOutcomeKind::inProgress || entryIsSettled(audit, source_.audits)
                || source_.dismissedAudits.contains(audit.id)) {
                continue;
            }
            // The item says what the write did in the one table's words: its title and each count
            // of its lines, never a count of one state for another.
            const WriteOutcomeWords words
                = writeOutcomeWords(outcome, audit.platform, std::nullopt, writeActionOf(audit));
            DashboardActionItem item{.id = "audit-failure::" + audit.id,
                                     .type = Type::failedAudit,
                                     .severity = Severity::warning,
                                     .titleKey = words.title.key,
                                     .descriptionKey = {},
                                     .descriptionTexts = words.brief,
                                     .localizationArgs = words.title.args,
                                     .createdAt = audit.timestamp,
                                     .primaryAction = "openAudit"};
            if (std::string product = productOf(audit); !product.empty()) {
                item.localizationArgs["product"] = std::move(product);
            }
            item.auditId = audit.id;
            items_.push_back(std::move(item));
            ++snapshot_.recentFailureCount;
        }
    }

    void addUpcomingChangeItems()
    {
        for (const UpcomingChangeSummary& summary : source_.upcomingChanges) {
            if (age(now_, summary.fetchedAt) >= kRecentSummaryAge) {
                continue;
            }
            snapshot_.upcomingChangeCount = snapshot_.upcomingChangeCount.value_or(0) + summary.changeCount;
            if (!summary.nearestEffectiveAt || age(*summary.nearestEffectiveAt, now_) >= kUpcomingItemHorizon) {
                continue;
            }
            DashboardActionItem item = makeItem(Type::upcomingChange, Severity::info, "upcoming::" + summary.entityKey,
                                                "upcoming", summary.fetchedAt, "openProduct");
            item.localizationArgs["count"] = std::to_string(summary.changeCount);
            item.localizationArgs["product"] = productNameOf(summary);
            item.entityKey = summary.entityKey;
            items_.push_back(std::move(item));
        }
    }

    void addCompetitorItems()
    {
        std::unordered_map<std::string_view, std::vector<const CompetitorSnapshot*>> byWatch;
        for (const CompetitorSnapshot& snapshot : source_.competitorSnapshots) {
            byWatch[snapshot.watchItemId].push_back(&snapshot);
        }
        for (const CompetitorWatchItem& watch : source_.competitorWatchItems) {
            if (!watch.enabled) {
                continue;
            }
            std::vector<const CompetitorSnapshot*>& snapshots = byWatch[watch.id];
            std::ranges::stable_sort(snapshots, std::ranges::greater{},
                                     [](const CompetitorSnapshot* snapshot) { return snapshot->fetchedAt; });
            addCompetitorItems(watch, snapshots);
        }
    }

    void addCompetitorItems(const CompetitorWatchItem& watch, const std::vector<const CompetitorSnapshot*>& newestFirst)
    {
        if (!watch.lastCheckedAt || age(now_, *watch.lastCheckedAt) >= kCompetitorStaleAge) {
            addCompetitorItem(Type::competitorStale, "competitor-stale::", "competitor_stale", watch.id,
                              watch.lastCheckedAt.value_or(watch.createdAt));
        }
        if (newestBatchesFailed(newestFirst)) {
            addCompetitorItem(Type::competitorSourceHealth, "competitor-health::", "competitor_health", watch.id,
                              newestFirst.front()->fetchedAt);
        }
        if (const CompetitorSnapshot* changed = unseenPriceChange(watch, newestFirst)) {
            addCompetitorItem(Type::competitorChange, "competitor-change::", "competitor_change", watch.id,
                              changed->fetchedAt);
        }
    }

    void addCompetitorItem(Type type, std::string_view idPrefix, std::string_view stem, const std::string& watchId,
                           const DateTime& createdAt)
    {
        const Severity severity = type == Type::competitorChange ? Severity::info : Severity::warning;
        DashboardActionItem item
            = makeItem(type, severity, std::string(idPrefix) + watchId, stem, createdAt, "openCompetitors");
        item.watchId = watchId;
        items_.push_back(std::move(item));
    }

    // Whether the three newest checks (observations sharing one fetch time) all came back
    // without a complete price.
    static bool newestBatchesFailed(const std::vector<const CompetitorSnapshot*>& newestFirst)
    {
        int batches = 0;
        // By instant: one check's observations may carry the time in either zone.
        std::optional<std::int64_t> batchTime;
        for (const CompetitorSnapshot* snapshot : newestFirst) {
            if (snapshot->fetchedAt.microsecondsSinceEpoch() != batchTime) {
                if (++batches > kSourceHealthBatches) {
                    break;
                }
                batchTime = snapshot->fetchedAt.microsecondsSinceEpoch();
            }
            if (!isFailedOrPartial(*snapshot)) {
                return false;
            }
        }
        return batches >= kSourceHealthBatches;
    }

    // The newest observation of the first market, product and currency (in order of first
    // appearance) whose latest complete price differs from the one before and was fetched after
    // the user last viewed the watch item; null when there is none.
    static const CompetitorSnapshot* unseenPriceChange(const CompetitorWatchItem& watch,
                                                       const std::vector<const CompetitorSnapshot*>& newestFirst)
    {
        struct Series {
            const CompetitorSnapshot* newest = nullptr;
            const CompetitorSnapshot* previous = nullptr;
        };
        std::vector<Series> series;
        std::unordered_map<std::string, std::size_t> seriesIndex;
        for (const CompetitorSnapshot* snapshot : newestFirst) {
            if (snapshot->status != CompetitorFetchStatus::complete || !snapshot->priceAmount
                || !snapshot->currencyCode) {
                continue;
            }
            const std::string key
                = snapshot->countryCode + "::" + snapshot->productKey + "::" + *snapshot->currencyCode;
            const auto [found, inserted] = seriesIndex.try_emplace(key, series.size());
            if (inserted) {
                series.push_back({.newest = snapshot});
            } else if (!series[found->second].previous) {
                series[found->second].previous = snapshot;
            }
        }
        const DateTime lastViewed = watch.lastViewedAt.value_or(DateTime{});
        for (const Series& entry : series) {
            if (entry.previous && entry.newest->fetchedAt.isAfter(lastViewed)
                && std::abs(*entry.newest->priceAmount - *entry.previous->priceAmount) > kPriceTolerance) {
                return entry.newest;
            }
        }
        return nullptr;
    }

    void addBackgroundOperationItem()
    {
        if (source_.activeOperations <= 0) {
            return;
        }
        DashboardActionItem item = makeItem(Type::backgroundOperation, Severity::info, "background-operations",
                                            "operations", now_, "showOperations");
        item.localizationArgs["count"] = std::to_string(source_.activeOperations);
        items_.push_back(std::move(item));
    }

    [[nodiscard]] int countDistinctApps() const
    {
        std::set<std::string_view> ids;
        for (const AppMetadata& app : source_.apps) {
            ids.insert(app.appId);
        }
        return static_cast<int>(ids.size());
    }

    // The product of a summary by its name in the catalogue, found through the one lookup of the
    // snapshot, else by the product id its key ends with, never by the whole key.
    [[nodiscard]] std::string productNameOf(const UpcomingChangeSummary& summary) const
    {
        for (const std::string_view id : entityIdCandidates(summary.entityKey)) {
            const PricingEntity* entity = lookup_.entityOf(id, summary.connectionId);
            if (entity != nullptr && pricingEntityKey(*entity) == summary.entityKey) {
                return entity->name;
            }
        }
        return productIdOfKey(summary.entityKey);
    }

    [[nodiscard]] std::string productOf(const AuditLogEntry& entry) const
    {
        return auditEntryProductName(entry, lookup_);
    }

    [[nodiscard]] std::vector<std::string> productsOf(const std::vector<AuditLogEntry>& entries) const
    {
        std::vector<std::string> names;
        names.reserve(entries.size());
        for (const AuditLogEntry& entry : entries) {
            names.push_back(productOf(entry));
        }
        return names;
    }

    [[nodiscard]] std::vector<AuditLogEntry> recentAudits() const
    {
        std::vector<const AuditLogEntry*> newestFirst;
        newestFirst.reserve(source_.audits.size());
        for (const AuditLogEntry& audit : source_.audits) {
            newestFirst.push_back(&audit);
        }
        std::ranges::stable_sort(newestFirst, std::ranges::greater{},
                                 [](const AuditLogEntry* audit) { return audit->timestamp; });
        newestFirst.resize(std::min(newestFirst.size(), kRecentAuditCount));
        std::vector<AuditLogEntry> result;
        result.reserve(newestFirst.size());
        for (const AuditLogEntry* audit : newestFirst) {
            result.push_back(*audit);
        }
        return result;
    }

    const DateTime& now_;
    const DashboardSourceData& source_;
    // The catalogue, accounts and apps that name the products of the history's entries.
    const AuditLookup lookup_;
    DashboardSnapshot snapshot_;
    std::vector<DashboardActionItem> items_;
};

}  // namespace

DashboardSnapshot DashboardActionService::build(const DateTime& now, const DashboardSourceData& source) const
{
    return SnapshotBuilder(now, source).build();
}

}  // namespace ferrolin
