/*
 * Checks that the automation enums' name tables round-trip through their parsers, and pins the
 * text forms of AutomationRun, AutomationRule and PendingChangeSet. These forms list fields in
 * declaration order, print absent values as null, and show an empty string as nothing after the
 * colon.
 */
#include <gtest/gtest.h>

#include "../support/automation_test_support.h"
#include "../support/core_test_support.h"
#include "models/automation_rule.h"
#include "models/automation_run.h"
#include "models/pending_change_set.h"

namespace ferrolin {
namespace {

TEST(AutomationModels, EnumNamesRoundTrip)
{
    test::expectNamesRoundTrip(kAutomationScopeNames, automationScopeFromName);
    test::expectNamesRoundTrip(kAutomationTriggerTypeNames, automationTriggerTypeFromName);
    test::expectNamesRoundTrip(kAutomationCadenceNames, automationCadenceFromName);
    test::expectNamesRoundTrip(kAutomationRunStatusNames, automationRunStatusFromName);
    test::expectNamesRoundTrip(kPendingChangeSetStatusNames, pendingChangeSetStatusFromName);
    // An unknown cadence name throws a FormatException that names the enum and quotes the input.
    EXPECT_EQ(test::thrownText([] { (void)automationCadenceFromName("hourly"); }),
              "FormatException: Unknown AutomationCadence name \"hourly\"");
}

AutomationRun exampleRun()
{
    return AutomationRun{.id = "run::k1",
                         .ruleId = "r1",
                         .idempotencyKey = "k1",
                         .scheduledFor = DateTime::utc(2025, 3, 1, 9),
                         .status = AutomationRunStatus::failed,
                         .safeErrorCode = "risk_blocked",
                         .summary = {{"rows", Json::array({1, 2})}}};
}

TEST(AutomationModels, TextFormsNameEveryFieldInOrder)
{
    // summary prints as a map with unquoted keys and a compact array. schemaVersion shows 1 even
    // though exampleRun never sets it.
    EXPECT_EQ(describe(exampleRun()),
              "AutomationRun(id: run::k1, ruleId: r1, idempotencyKey: k1, "
              "scheduledFor: 2025-03-01T09:00:00.000Z, startedAt: null, completedAt: null, "
              "status: AutomationRunStatus.failed, changeSetId: null, "
              "safeErrorCode: risk_blocked, summary: {rows: [1,2]}, schemaVersion: 1)");
    // Only the prefix is pinned. localTimeMinutes 540 is 9 × 60, that is 09:00.
    EXPECT_TRUE(describe(test::validRule("r1"))
                    .starts_with("AutomationRule(id: r1, name: Daily reprice, enabled: true, "
                                 "scope: AutomationScope.app, connectionId: acc1, appId: "
                                 "com.example, entityId: null, triggerType: "
                                 "AutomationTriggerType.scheduled, cadence: "
                                 "AutomationCadence.daily, localTimeMinutes: 540, "));
    // An unset ruleId prints as an empty value, not as null.
    EXPECT_TRUE(describe(PendingChangeSet{.id = "p1"}).starts_with("PendingChangeSet(id: p1, ruleId: , "));
}

}  // namespace
}  // namespace ferrolin
