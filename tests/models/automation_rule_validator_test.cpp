/*
 * Checks AutomationRuleValidator::validate, which returns the problem codes for an AutomationRule
 * and an empty list when the rule is acceptable. Time zones are checked against the database the
 * validator is built with, here a fake one. The table cases start from validRule and change one
 * thing each. The last test breaks many things at once, which fixes the order the codes come in
 * and shows that each code appears only once.
 */
#include "models/automation_rule_validator.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/automation_test_support.h"

namespace ferrolin {
namespace {

using test::FakeTimeZoneDatabase;
using test::validRule;
using Codes = std::vector<std::string>;

TEST(AutomationRuleValidator, AcceptsAWellFormedRuleOfEveryScopeAndTrigger)
{
    const FakeTimeZoneDatabase timeZones;
    const AutomationRuleValidator validator(timeZones);
    // Connection scope needs only a connection id, and a drift trigger needs a positive threshold
    // in place of the scheduled trigger's schedule.
    AutomationRule connectionDrift = validRule("r1");
    connectionDrift.scope = AutomationScope::connection;
    connectionDrift.triggerType = AutomationTriggerType::indexDrift;
    connectionDrift.driftThresholdPercent = 0.5;
    // A manual, entity-scoped rule with no schedule, no territory lists and no limits still
    // passes, so those fields can be left out for this kind of rule. Approval and a schemaVersion
    // 1 snapshot are kept.
    AutomationRule entityManual = validRule("r2");
    entityManual.scope = AutomationScope::entity;
    entityManual.entityId = "com.example|subscription|1";
    entityManual.triggerType = AutomationTriggerType::manual;
    entityManual.cadence = std::nullopt;
    entityManual.localTimeMinutes = std::nullopt;
    entityManual.allowedTerritories = {};
    entityManual.excludedTerritories = {};
    entityManual.maxAbsoluteDeltaPercent = std::nullopt;
    entityManual.maxChangedTerritories = std::nullopt;
    entityManual.minimumPrice = std::nullopt;
    entityManual.strategySnapshot = {{"schemaVersion", 1.0}};

    for (const AutomationRule& rule : {validRule("r0"), connectionDrift, entityManual}) {
        SCOPED_TRACE(rule.id);
        EXPECT_EQ(validator.validate(rule), Codes{});
    }
}

TEST(AutomationRuleValidator, EachProblemGivesItsCode)
{
    struct Case {
        std::string name;
        std::function<void(AutomationRule&)> change;
        Codes codes;
    };
    // Boundaries: localTimeMinutes passes from 0 to 1439 and fails at -1 and at 1440, the number
    // of minutes in a day. maxChangedTerritories passes at 1 and fails at 0. A zero
    // maxAbsoluteDeltaPercent or drift threshold counts as invalid, and NaN fails along with 0.
    const std::vector<Case> cases{
        {"approval off", [](AutomationRule& r) { r.requireApproval = false; }, {"approval_required"}},
        {"blank app id", [](AutomationRule& r) { r.appId = " \t"; }, {"invalid_scope"}},
        {"connection scope without connection",
         [](AutomationRule& r) {
             r.scope = AutomationScope::connection;
             r.connectionId = std::nullopt;
         },
         {"invalid_scope"}},
        {"entity scope without entity",
         [](AutomationRule& r) { r.scope = AutomationScope::entity; },
         {"invalid_scope"}},
        {"local time 1440", [](AutomationRule& r) { r.localTimeMinutes = 1440; }, {"invalid_local_time"}},
        {"local time -1", [](AutomationRule& r) { r.localTimeMinutes = -1; }, {"invalid_local_time"}},
        {"local time 1439", [](AutomationRule& r) { r.localTimeMinutes = 1439; }, {}},
        {"scheduled without local time",
         [](AutomationRule& r) { r.localTimeMinutes = std::nullopt; },
         {"schedule_required"}},
        {"scheduled without cadence", [](AutomationRule& r) { r.cadence = std::nullopt; }, {"schedule_required"}},
        {"drift without threshold",
         [](AutomationRule& r) { r.triggerType = AutomationTriggerType::exchangeRateDrift; },
         {"drift_threshold_required"}},
        {"drift threshold 0",
         [](AutomationRule& r) {
             // A zero threshold gets the same code as a missing one.
             r.triggerType = AutomationTriggerType::indexDrift;
             r.driftThresholdPercent = 0.0;
         },
         {"drift_threshold_required"}},
        {"unknown time zone", [](AutomationRule& r) { r.timezoneId = "Mars/Olympus"; }, {"invalid_timezone"}},
        {"two-letter code", [](AutomationRule& r) { r.excludedTerritories = {"US"}; }, {"invalid_territory"}},
        {"code with a digit", [](AutomationRule& r) { r.allowedTerritories = {"DE1"}; }, {"invalid_territory"}},
        {"blank code", [](AutomationRule& r) { r.allowedTerritories = {" "}; }, {"invalid_territory"}},
        {"lower case with blanks",
         [](AutomationRule& r) {
             // Territory codes are trimmed and upper-cased before checking, so " fra " passes as
             // FRA, and digits, blanks or two letters fail.
             r.allowedTerritories = {" fra ", "deu"};
         },
         {}},
        {"overlap after normalising",
         [](AutomationRule& r) { r.allowedTerritories = {" usa"}; },
         {"territory_overlap"}},
        {"snapshot version 2",
         [](AutomationRule& r) { r.strategySnapshot["schemaVersion"] = 2; },
         {"strategy_schema_mismatch"}},
        {"snapshot version as text",
         [](AutomationRule& r) { r.strategySnapshot["schemaVersion"] = "1"; },
         {"strategy_schema_mismatch"}},
        {"snapshot without version",
         [](AutomationRule& r) { r.strategySnapshot.clear(); },
         {"strategy_schema_mismatch"}},
        {"negative minimum price", [](AutomationRule& r) { r.minimumPrice = -0.01; }, {"invalid_minimum_price"}},
        {"maximum delta 0", [](AutomationRule& r) { r.maxAbsoluteDeltaPercent = 0.0; }, {"invalid_max_delta"}},
        {"maximum delta NaN",
         [](AutomationRule& r) { r.maxAbsoluteDeltaPercent = std::nan(""); },
         {"invalid_max_delta"}},
        {"maximum territories 0", [](AutomationRule& r) { r.maxChangedTerritories = 0; }, {"invalid_max_territories"}},
        {"maximum territories 1", [](AutomationRule& r) { r.maxChangedTerritories = 1; }, {}},
    };
    const FakeTimeZoneDatabase timeZones;
    const AutomationRuleValidator validator(timeZones);
    // Each case starts from a fresh validRule, so one case's change never leaks into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomationRule rule = validRule("r1");
        c.change(rule);
        EXPECT_EQ(validator.validate(rule), c.codes);
    }
}

TEST(AutomationRuleValidator, ListsEveryCodeOnceInItsOrder)
{
    const FakeTimeZoneDatabase timeZones;
    const AutomationRuleValidator validator(timeZones);
    // Many faults at once. F, X1 and G are malformed, and fra overlaps FRA once normalised, yet
    // invalid_territory and territory_overlap are each listed only once.
    AutomationRule scheduled = validRule("r1");
    scheduled.requireApproval = false;
    scheduled.appId = "";
    scheduled.localTimeMinutes = 2000;
    scheduled.cadence = std::nullopt;
    scheduled.timezoneId = "Nowhere";
    scheduled.allowedTerritories = {"FRA", "F", "X1"};
    scheduled.excludedTerritories = {"fra", "G"};
    scheduled.strategySnapshot = {};
    scheduled.minimumPrice = -1.0;
    scheduled.maxAbsoluteDeltaPercent = -5.0;
    scheduled.maxChangedTerritories = -2;
    // The drift copy gives a valid local time, 100, and keeps the cadence absent. Neither
    // invalid_local_time nor schedule_required is raised; drift_threshold_required appears
    // instead, because a drift rule needs no schedule.
    AutomationRule drift = scheduled;
    drift.triggerType = AutomationTriggerType::indexDrift;
    drift.localTimeMinutes = 100;

    // The codes follow the order the checks run in, not the order the fields were broken in.
    EXPECT_EQ(validator.validate(scheduled),
              (Codes{"approval_required", "invalid_scope", "invalid_local_time", "schedule_required",
                     "invalid_timezone", "invalid_territory", "territory_overlap", "strategy_schema_mismatch",
                     "invalid_minimum_price", "invalid_max_delta", "invalid_max_territories"}));
    EXPECT_EQ(validator.validate(drift),
              (Codes{"approval_required", "invalid_scope", "drift_threshold_required", "invalid_timezone",
                     "invalid_territory", "territory_overlap", "strategy_schema_mismatch", "invalid_minimum_price",
                     "invalid_max_delta", "invalid_max_territories"}));
}

}  // namespace
}  // namespace ferrolin
