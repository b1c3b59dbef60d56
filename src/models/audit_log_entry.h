#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/audit_log_change.h"
#include "models/pricing_enums.h"

namespace ferrolin {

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

    bool operator==(const AuditLogEntry&) const = default;
};

[[nodiscard]] std::string describe(const AuditLogEntry& value);

}  // namespace ferrolin
