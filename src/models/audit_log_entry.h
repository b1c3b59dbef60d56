#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "models/audit_log_change.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// Where the write of an entry stands. An entry is stored before the first store request and
// completed after the last answer, so a program that stops in between leaves it in progress; the
// next start turns it into outcome unknown, as nothing tells what the store kept.
enum class AuditEntryStatus { done, inProgress, outcomeUnknown };
inline constexpr EnumTable<AuditEntryStatus, 3> kAuditEntryStatusNames{{
    {AuditEntryStatus::done, "done"},
    {AuditEntryStatus::inProgress, "in_progress"},
    {AuditEntryStatus::outcomeUnknown, "outcome_unknown"},
}};
[[nodiscard]] std::string_view name(AuditEntryStatus value);
[[nodiscard]] std::string describe(AuditEntryStatus value);
// Entries stored before the status existed were all written to their end: an absent name, or one
// that names no status, reads as done.
[[nodiscard]] AuditEntryStatus auditEntryStatusFromStored(const std::optional<std::string>& text);

// One write of prices to a store, with one change per territory row (order matters: two
// entries whose changes differ only in order are not equal).
struct AuditLogEntry {
    std::string id;  // chosen by the writer
    StorePlatform platform = StorePlatform::apple;
    std::string appId;
    DateTime timestamp;
    std::string summary;  // one line shown in the history
    std::optional<std::string> connectionId;
    std::vector<AuditLogChange> changes;
    bool success = false;
    // Absent for entries that did not record the choice.
    std::optional<bool> preserveCurrentPrices;
    std::optional<std::string> automationRuleId;
    std::optional<std::string> automationRunId;
    std::optional<std::string> changeSetId;  // the PricingChangeSet that was written
    AuditEntryStatus status = AuditEntryStatus::done;
    // A write of the product's introductory offers, not of its prices: a read of its prices tells
    // nothing of its lines. False for entries stored before the mark.
    bool introductoryOffers = false;

    bool operator==(const AuditLogEntry&) const = default;
};

[[nodiscard]] std::string describe(const AuditLogEntry& value);

}  // namespace ferrolin
