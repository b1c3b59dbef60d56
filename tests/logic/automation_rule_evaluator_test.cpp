/*
 * Tests AutomationRuleEvaluator::evaluate. It takes a rule, the entity it may apply to, a computed
 * change set, the current time, an optional drift and a competitor-change flag, and returns a
 * variant: not triggered with a reason code, blocked, or ready with a change set. A table of cases
 * starts each time from the same due rule, entity and change set and edits them through a lambda.
 * The table therefore also fixes which check wins when several would fail. A second test checks
 * that a ready result keeps the change set as it was, except for its risks, which the evaluator
 * recomputes.
 */
#include "logic/automation_rule_evaluator.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/automation_test_support.h"
#include "../support/change_row_support.h"

namespace ferrolin {
namespace {

using test::validRule;

// A fixed clock, used as the evaluation time, as the rule's due time and as the change set's
// creation and computation times.
const DateTime kNow = DateTime::utc(2025, 3, 1, 9);

// Changes only the status of test::cleanRow, so the rows stay otherwise alike.
PricingChangeRow row(std::string iso3, double oldPrice, double newPrice,
                     PricingChangeRowStatus status = PricingChangeRowStatus::ready)
{
    PricingChangeRow changeRow = test::cleanRow(std::move(iso3), oldPrice, newPrice);
    changeRow.status = status;
    return changeRow;
}

// The id has three parts separated by "|". The app-scope cases below match on the part before the
// first "|".
PricingEntity entity(std::string id = "com.example|subscription|gold", std::string connectionId = "acc1")
{
    return PricingEntity{.id = std::move(id),
                         .name = "Gold",
                         .type = EntityType::subscription,
                         .platform = StorePlatform::google,
                         .connectionId = std::move(connectionId)};
}

// A quarter up in two territories (exactly 25 %), computed just now: nothing in it that the risk
// rules flag under the rule's policy.
PricingChangeSet changeSet()
{
    // Both rows rise by exactly 25 %: 12.5 / 10 and 25 / 20.
    return PricingChangeSet{.id = "change-set::run::k",
                            .fingerprint = std::string(64, 'a'),
                            .entityKey = "google::acc1::com.example|subscription|gold",
                            .platform = StorePlatform::google,
                            .connectionId = "acc1",
                            .entityId = "com.example|subscription|gold",
                            .strategyKey = "ppp",
                            .createdAt = kNow,
                            .rows = {row("DEU", 10.0, 12.5), row("FRA", 20.0, 25.0)},
                            .sourceComputationAt = kNow};
}

// A scheduled rule for the app "com.example" of connection "acc1", due now.
AutomationRule dueRule()
{
    return validRule("r1", kNow);
}

// Reduces the result to one string: the reason code when not triggered, "blocked" when blocked,
// and "ready" for any other alternative.
std::string outcome(const AutomationEvaluationResult& result)
{
    if (const auto* notTriggered = std::get_if<AutomationNotTriggered>(&result)) {
        return notTriggered->reasonCode;
    }
    return std::holds_alternative<AutomationBlocked>(result) ? "blocked" : "ready";
}

TEST(AutomationRuleEvaluator, DecidesWhetherTheRuleFires)
{
    // drift and competitorChanged are passed as the last two arguments of evaluate. Cases that
    // leave them out pass no drift and no competitor change.
    struct Case {
        std::string name;
        std::function<void(AutomationRule&, PricingEntity&, PricingChangeSet&)> change;
        std::string outcome;
        std::optional<double> drift = std::nullopt;
        bool competitorChanged = false;
    };
    using Rule = AutomationRule&;
    using Entity = PricingEntity&;
    using Set = PricingChangeSet&;
    const std::vector<Case> cases{
        {"a due rule with a ready row", [](Rule, Entity, Set) {}, "ready"},
        {"disabled before a scope that does not match",
         [](Rule r, Entity e, Set) {
             r.enabled = false;
             e.id = "org.other|subscription|x";
         },
         "rule_disabled"},
        {"app id equal to the entity id", [](Rule, Entity e, Set) { e.id = "com.example"; }, "ready"},
        {"entity id of the app", [](Rule, Entity e, Set) { e.id = "com.example|x"; }, "ready"},
        {"app id only a prefix of the first part", [](Rule, Entity e, Set) { e.id = "com.example2|x"; },
         "scope_not_found"},
        {"app scope, another connection", [](Rule, Entity e, Set) { e.connectionId = "acc2"; }, "scope_not_found"},
        {"entity scope, another connection",
         [](Rule r, Entity e, Set) {
             r.scope = AutomationScope::entity;
             r.entityId = e.id;
             e.connectionId = "acc2";
         },
         "scope_not_found"},
        {"entity scope, same entity",
         [](Rule r, Entity e, Set) {
             r.scope = AutomationScope::entity;
             r.entityId = e.id;
         },
         "ready"},
        {"entity scope without an entity id", [](Rule r, Entity, Set) { r.scope = AutomationScope::entity; },
         "scope_not_found"},
        {"connection scope, same connection", [](Rule r, Entity, Set) { r.scope = AutomationScope::connection; },
         "ready"},
        {"connection scope, another connection",
         [](Rule r, Entity e, Set) {
             r.scope = AutomationScope::connection;
             e.connectionId = "acc2";
         },
         "scope_not_found"},
        {"connection scope, entity without connection",
         [](Rule r, Entity e, Set) {
             r.scope = AutomationScope::connection;
             e.connectionId = std::nullopt;
         },
         "scope_not_found"},
        {"rule schema 2", [](Rule r, Entity, Set) { r.schemaVersion = 2; }, "strategy_schema_unsupported"},
        {"snapshot schema 2", [](Rule r, Entity, Set) { r.strategySnapshot["schemaVersion"] = 2; },
         "strategy_schema_unsupported"},
        {"snapshot schema as text", [](Rule r, Entity, Set) { r.strategySnapshot["schemaVersion"] = "1"; },
         "strategy_schema_unsupported"},
        {"snapshot without schema", [](Rule r, Entity, Set) { r.strategySnapshot.erase("schemaVersion"); },
         "strategy_schema_unsupported"},
        {"snapshot schema 1.0", [](Rule r, Entity, Set) { r.strategySnapshot["schemaVersion"] = 1.0; }, "ready"},
        {"due one second later", [](Rule r, Entity, Set) { r.nextEvaluationAt = kNow.addSeconds(1); }, "not_due"},
        {"due a second ago", [](Rule r, Entity, Set) { r.nextEvaluationAt = kNow.addSeconds(-1); }, "ready"},
        {"no next evaluation", [](Rule r, Entity, Set) { r.nextEvaluationAt = std::nullopt; }, "not_due"},
        {"manual rule, never due",
         [](Rule r, Entity, Set) {
             r.triggerType = AutomationTriggerType::manual;
             r.nextEvaluationAt = std::nullopt;
         },
         "ready"},
        {"drift without threshold, drift 0",
         [](Rule r, Entity, Set) { r.triggerType = AutomationTriggerType::indexDrift; }, "ready", 0.0},
        {"drift without threshold, no drift",
         [](Rule r, Entity, Set) { r.triggerType = AutomationTriggerType::exchangeRateDrift; },
         "drift_below_threshold"},
        {"drift equal to the threshold, negative",
         [](Rule r, Entity, Set) {
             r.triggerType = AutomationTriggerType::exchangeRateDrift;
             r.driftThresholdPercent = 5.0;
         },
         "ready", -5.0},
        {"drift just below the threshold",
         [](Rule r, Entity, Set) {
             r.triggerType = AutomationTriggerType::indexDrift;
             r.driftThresholdPercent = 5.0;
         },
         "drift_below_threshold", 4.99},
        {"competitor unchanged", [](Rule r, Entity, Set) { r.triggerType = AutomationTriggerType::competitorChange; },
         "competitor_unchanged"},
        {"competitor changed", [](Rule r, Entity, Set) { r.triggerType = AutomationTriggerType::competitorChange; },
         "ready", std::nullopt, true},
        {"only unchanged and blocked rows, over every limit",
         [](Rule r, Entity, Set s) {
             // Only ready rows count as a change. Unchanged and blocked rows give
             // no_effective_change before the 1 % limit is applied, even though FRA would rise by
             // 890 %.
             r.maxAbsoluteDeltaPercent = 1.0;
             s.rows = {row("DEU", 10.0, 10.0, PricingChangeRowStatus::unchanged),
                       row("FRA", 10.0, 99.0, PricingChangeRowStatus::blocked)};
         },
         "no_effective_change"},
        {"no rows", [](Rule, Entity, Set s) { s.rows.clear(); }, "no_effective_change"},
        {"no rule maximum delta, stored policy with one",
         [](Rule r, Entity, Set) {
             // These limits come from the rule's own maxAbsoluteDeltaPercent and
             // maxChangedTerritories. When those are absent, the riskPolicy's values are not used,
             // so nothing blocks.
             r.maxAbsoluteDeltaPercent = std::nullopt;
             r.riskPolicy.maxAbsoluteDeltaPercent = 1.0;
         },
         "ready"},
        {"no rule territory limit, stored policy with one",
         [](Rule r, Entity, Set) {
             r.maxChangedTerritories = std::nullopt;
             r.riskPolicy.maxChangedTerritories = 1;
         },
         "ready"},
        {"rule maximum delta below the change", [](Rule r, Entity, Set) { r.maxAbsoluteDeltaPercent = 24.99; },
         "blocked"},
        {"rule maximum delta equal to the change", [](Rule r, Entity, Set) { r.maxAbsoluteDeltaPercent = 25.0; },
         "ready"},
        {"rule territory limit below the ready rows", [](Rule r, Entity, Set) { r.maxChangedTerritories = 1; },
         "blocked"},
        {"rule policy blocks a missing currency", [](Rule, Entity, Set s) { s.rows[0].currencyCode = ""; }, "blocked"},
        {"rule policy lets a missing currency through",
         [](Rule r, Entity, Set s) {
             r.riskPolicy.blockMissingCurrency = false;
             s.rows[0].currencyCode = "";
         },
         "ready"},
    };
    const AutomationRuleEvaluator evaluator;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomationRule rule = dueRule();
        PricingEntity product = entity();
        PricingChangeSet set = changeSet();
        // Each case edits fresh copies, so no case sees another case's changes.
        c.change(rule, product, set);
        EXPECT_EQ(outcome(evaluator.evaluate(rule, product, set, kNow, c.drift, c.competitorChanged)), c.outcome);
    }
}

TEST(AutomationRuleEvaluator, AReadySetKeepsEverythingButItsRisks)
{
    PricingChangeSet built = changeSet();
    // Built under a looser policy by the pipeline, half an hour and a second ago.
    built.sourceComputationAt = kNow.addSeconds(-1801);
    // A risk stored on the set. The expected list below shows that the evaluator drops it.
    built.risks = {PricingRiskIssue{.id = "orphanOverride::1", .code = PricingRiskCode::orphanOverride}};

    const AutomationEvaluationResult result
        = AutomationRuleEvaluator().evaluate(dueRule(), entity(), built, kNow, std::nullopt, false);

    const auto* ready = std::get_if<AutomationChangeSetReady>(&result);
    ASSERT_NE(ready, nullptr);
    std::vector<std::string> codes;
    for (const PricingRiskIssue& issue : ready->changeSet.risks) {
        codes.emplace_back(name(issue.code));
    }
    // Only staleComputation remains, so the result's risks come from the evaluator's own checks
    // and not from those stored on the set.
    EXPECT_EQ(codes, std::vector<std::string>{"staleComputation"});
    // Putting the original risks back and comparing whole sets shows that every other field, rows
    // and times included, passes through unchanged.
    PricingChangeSet withoutRisks = ready->changeSet;
    withoutRisks.risks = built.risks;
    EXPECT_EQ(withoutRisks, built);
}

}  // namespace
}  // namespace ferrolin
