#pragma once

#include <string>
#include <vector>

#include "foundation/time_zone_database.h"
#include "models/automation_rule.h"

namespace ferrolin {

// Decides whether an automation rule is well formed. The database runs it on every rule it
// stores (the first issue is the error) and every rule it loads (a rule with any issue is
// skipped), so a malformed rule can neither be saved nor scheduled.
class AutomationRuleValidator {
public:
    // The validator keeps a reference: `timeZones` must outlive it.
    explicit AutomationRuleValidator(const TimeZoneDatabase& timeZones)
        : timeZones_(timeZones)
    { }

    // The issue codes of the rule, each at most once, in this order: "approval_required",
    // "invalid_scope", "invalid_local_time", "schedule_required", "drift_threshold_required",
    // "invalid_timezone", "invalid_territory", "territory_overlap", "strategy_schema_mismatch",
    // "invalid_minimum_price", "invalid_max_delta", "invalid_max_territories". Empty when the
    // rule is valid. Every problem becomes a code; it never throws.
    [[nodiscard]] std::vector<std::string> validate(const AutomationRule& rule) const;

private:
    const TimeZoneDatabase& timeZones_;
};

}  // namespace ferrolin
