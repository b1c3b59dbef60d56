#include "logic/bulk_pricing/bulk_google_revert.h"

#include <algorithm>
#include <cmath>

#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/google_rollback_rows.h"

namespace ferrolin {

namespace {

constexpr double kSamePrice = 1e-6;

// A line the store took that moved the price; a created line has no old price to go back to.
bool isTakenChange(const AuditLogChange& change)
{
    return change.outcome.isWritten() && !change.created
        && !(std::abs(change.newPrice - change.oldPrice) <= kSamePrice);
}

}  // namespace

NewestProductEntries::NewestProductEntries(std::set<std::string> products)
    : wanted_(std::move(products))
{ }

void NewestProductEntries::take(const std::vector<AuditLogEntry>& page)
{
    for (const AuditLogEntry& entry : page) {
        if (wanted_.empty()) {
            return;
        }
        for (const AuditLogChange& change : entry.changes) {
            if (const auto wanted = wanted_.find(change.entityId); wanted != wanted_.end()) {
                found_.emplace(change.entityId, entry);
                wanted_.erase(wanted);
            }
        }
    }
}

std::optional<BulkGoogleRevert> googleRevertOf(const AuditLogEntry& newest, const std::string& entityId)
{
    // A revert or a rollback undoes a write itself: it is not offered to be undone in turn.
    if (newest.platform != StorePlatform::google || newest.status != AuditEntryStatus::done
        || auditEntryKind(newest) != AuditEntryKind::change) {
        return std::nullopt;
    }
    BulkGoogleRevert revert{.entryId = newest.id, .writtenAt = newest.timestamp, .changes = {}};
    for (const AuditLogChange& change : newest.changes) {
        if (change.entityId != entityId) {
            continue;
        }
        if (isTakenChange(change)) {
            revert.changes.push_back(change);
        }
    }
    if (revert.changes.empty()) {
        return std::nullopt;
    }
    return revert;
}

std::vector<TerritoryPricing> googleRevertRows(const BulkGoogleRevert& revert,
                                               const std::vector<StorePrice>& storePrices)
{
    return buildGoogleRollbackRows(revert.changes, storePrices);
}

}  // namespace ferrolin
