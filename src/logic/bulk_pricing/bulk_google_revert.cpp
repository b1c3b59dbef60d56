#include "logic/bulk_pricing/bulk_google_revert.h"

#include <algorithm>
#include <cmath>

#include "logic/change_history/google_rollback_rows.h"
#include "models/stored_user_text.h"

namespace ferrolin {

namespace {

constexpr double kSamePrice = 1e-6;

// The history's other undo: a rollback of an entry's regions from the change-history sheet.
constexpr std::string_view kRollbackLabelKey = "pricing.rollback_selected";

bool isUndoLine(const AuditLogChange& change)
{
    if (!change.indexName) {
        return false;
    }
    const std::optional<UserText> label = userTextFromStored(*change.indexName);
    return label && (label->key == kBulkRevertLabelKey || label->key == kRollbackLabelKey);
}

// A line the store took that moved the price; a created line has no old price to go back to.
bool isTakenChange(const AuditLogChange& change)
{
    return change.outcome.isWritten() && !change.created
        && !(std::abs(change.newPrice - change.oldPrice) <= kSamePrice);
}

}  // namespace

std::string bulkRevertLabel()
{
    return storedUserText({.key = std::string(kBulkRevertLabelKey), .args = {}});
}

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
    if (newest.platform != StorePlatform::google || newest.status != AuditEntryStatus::done) {
        return std::nullopt;
    }
    BulkGoogleRevert revert{.entryId = newest.id, .writtenAt = newest.timestamp, .changes = {}};
    for (const AuditLogChange& change : newest.changes) {
        if (change.entityId != entityId) {
            continue;
        }
        if (isUndoLine(change)) {
            return std::nullopt;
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
