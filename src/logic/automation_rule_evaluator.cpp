/*
 * Runs a rule through a fixed series of gates for one product: enabled, scope, schema, trigger,
 * then at least one ready row. It stops at the first gate that fails and returns that gate's
 * reason code. Only when every gate passes does it build a risk context from the change set and
 * the rule's own limits and ask the risk service for issues. A blocking issue blocks; otherwise a
 * copy of the change set carries the issues as its risks. Each helper in the anonymous namespace
 * answers one gate, and none keeps state.
 */
#include "logic/automation_rule_evaluator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/json.h"

namespace ferrolin {
namespace {

bool hasSupportedSchema(const AutomationRule& rule)
{
    // Both the rule and its stored strategy snapshot must say version 1, so a snapshot without a
    // "schemaVersion" key counts as unsupported.
    if (rule.schemaVersion != 1) {
        return false;
    }
    const auto version = rule.strategySnapshot.find("schemaVersion");
    return version != rule.strategySnapshot.end() && version->second == 1;
}

// The reason the trigger does not hold, or none when it does.
std::optional<std::string> triggerMiss(const AutomationRule& rule, const DateTime& now,
                                       const std::optional<double>& observedDriftPercent, bool competitorChanged)
{
    switch (rule.triggerType) {
    case AutomationTriggerType::manual:
        return std::nullopt;
    case AutomationTriggerType::scheduled:
        // A scheduled rule with no next time is never due. A next time equal to `now` counts as
        // due, because only a strictly later time misses.
        if (!rule.nextEvaluationAt || rule.nextEvaluationAt->isAfter(now)) {
            return "not_due";
        }
        return std::nullopt;
    case AutomationTriggerType::indexDrift:
    case AutomationTriggerType::exchangeRateDrift: {
        // A rule without a threshold uses 0, so any observed drift fires, even a drift of exactly
        // 0. A missing observation still misses.
        const double threshold = rule.driftThresholdPercent.value_or(0.0);
        // Written as "not at least" so that a NaN drift never fires.
        if (!observedDriftPercent || !(std::abs(*observedDriftPercent) >= threshold)) {
            return "drift_below_threshold";
        }
        return std::nullopt;
    }
    case AutomationTriggerType::competitorChange:
        if (!competitorChanged) {
            return "competitor_unchanged";
        }
        return std::nullopt;
    }
    // Reached only for a trigger value outside the enum, which counts as holding.
    return std::nullopt;
}

bool hasReadyRow(const PricingChangeSet& changeSet)
{
    return std::any_of(changeSet.rows.begin(), changeSet.rows.end(),
                       [](const PricingChangeRow& row) { return row.status == PricingChangeRowStatus::ready; });
}

bool matchesScope(const AutomationRule& rule, const PricingEntity& entity)
{
    // The connection filter runs before the scope switch, so an entity from another connection
    // fails even under entity or app scope.
    if (rule.connectionId && entity.connectionId != rule.connectionId) {
        return false;
    }
    switch (rule.scope) {
    case AutomationScope::entity:
        return rule.entityId && entity.id == *rule.entityId;
    case AutomationScope::app:
        // The "|" keeps one app id from matching a longer one. For example, appId "A1" matches
        // "A1" and "A1|sub" but not "A12".
        return rule.appId && (entity.id == *rule.appId || entity.id.starts_with(*rule.appId + "|"));
    case AutomationScope::connection:
        // The connection filter above has already matched, so only the presence of an id matters
        // here. A connection scope without an id matches nothing.
        return rule.connectionId.has_value();
    }
    return false;
}

}  // namespace

AutomationEvaluationResult AutomationRuleEvaluator::evaluate(const AutomationRule& rule, const PricingEntity& entity,
                                                             const PricingChangeSet& changeSet, const DateTime& now,
                                                             std::optional<double> observedDriftPercent,
                                                             bool competitorChanged) const
{
    if (!rule.enabled) {
        return AutomationNotTriggered{"rule_disabled"};
    }
    if (!matchesScope(rule, entity)) {
        return AutomationNotTriggered{"scope_not_found"};
    }
    if (!hasSupportedSchema(rule)) {
        return AutomationNotTriggered{"strategy_schema_unsupported"};
    }
    if (auto miss = triggerMiss(rule, now, observedDriftPercent, competitorChanged)) {
        return AutomationNotTriggered{std::move(*miss)};
    }
    if (!hasReadyRow(changeSet)) {
        return AutomationNotTriggered{"no_effective_change"};
    }

    PricingRiskPolicy policy = rule.riskPolicy;
    // Both limits are overwritten even when the rule's value is empty, so a limit the rule lacks
    // is lifted rather than taken over from its risk policy.
    policy.maxAbsoluteDeltaPercent = rule.maxAbsoluteDeltaPercent;
    policy.maxChangedTerritories = rule.maxChangedTerritories;
    const PricingRiskContext context{
        .effectiveAt = changeSet.effectiveAt,
        .entityType = entity.type,
        .now = now,
        .platform = changeSet.platform,
        .policy = policy,
        .sourceComputationAt = changeSet.sourceComputationAt,
    };
    std::vector<PricingRiskIssue> risks = riskService_.evaluate(changeSet.rows, context);
    if (std::any_of(risks.begin(), risks.end(), [](const PricingRiskIssue& issue) { return issue.blocking; })) {
        return AutomationBlocked{};
    }
    // The input set is copied, not changed, so the caller's change set keeps its own risks.
    PricingChangeSet ready = changeSet;
    ready.risks = std::move(risks);
    return AutomationChangeSetReady{std::move(ready)};
}

}  // namespace ferrolin
