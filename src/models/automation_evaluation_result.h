#pragma once

#include <string>
#include <variant>

#include "models/pricing_change_set.h"

namespace ferrolin {

// The rule does not fire: "rule_disabled", "scope_not_found", "strategy_schema_unsupported",
// "not_due", "drift_below_threshold", "competitor_unchanged" or "no_effective_change".
struct AutomationNotTriggered {
    std::string reasonCode{};

    bool operator==(const AutomationNotTriggered&) const = default;
};

// The rule fires, but the change set breaks one of the rule's own limits (a blocking risk).
struct AutomationBlocked {
    bool operator==(const AutomationBlocked&) const = default;
};

// The rule fires and the change set may wait for approval. Its risks are those found under
// the rule's limits, not those it was built with.
struct AutomationChangeSetReady {
    PricingChangeSet changeSet{};

    bool operator==(const AutomationChangeSetReady&) const = default;
};

// The outcome of evaluating one rule against one freshly built change set.
using AutomationEvaluationResult = std::variant<AutomationNotTriggered, AutomationBlocked, AutomationChangeSetReady>;

}  // namespace ferrolin
