#pragma once

#include <optional>

#include "foundation/date_time.h"
#include "logic/pricing_risk_service.h"
#include "models/automation_evaluation_result.h"
#include "models/automation_rule.h"
#include "models/pricing_entity.h"

namespace ferrolin {

// Decides whether a rule fires for one product and whether the change set just built for that
// product passes the rule's own risk limits. Stateless; every instance behaves the same.
class AutomationRuleEvaluator {
public:
    explicit AutomationRuleEvaluator(PricingRiskService riskService = {})
        : riskService_(riskService)
    { }

    // The first of these that applies decides: the rule is disabled ("rule_disabled"); the
    // product lies outside the rule's scope ("scope_not_found"); the rule or its strategy
    // snapshot is not schema version 1 ("strategy_schema_unsupported"); the trigger does not
    // hold ("not_due", "drift_below_threshold", "competitor_unchanged"); no row is ready
    // ("no_effective_change"). Otherwise the risk rules run over the set under the rule's risk
    // policy, whose delta and territory-count limits are exactly the rule's own (a limit the
    // rule lacks is lifted). A blocking issue blocks; else the result carries the set with
    // those issues as its risks. Raises nothing of its own.
    //
    // A rule that names a connection covers only that connection's products, whatever its
    // scope; an app covers the entity ids equal to it or starting with it and "|".
    [[nodiscard]] AutomationEvaluationResult evaluate(const AutomationRule& rule, const PricingEntity& entity,
                                                      const PricingChangeSet& changeSet, const DateTime& now,
                                                      std::optional<double> observedDriftPercent,
                                                      bool competitorChanged) const;

private:
    PricingRiskService riskService_;
};

}  // namespace ferrolin
