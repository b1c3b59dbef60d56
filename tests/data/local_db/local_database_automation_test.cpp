/*
 * Tests how LocalDatabase stores and reads back automation rules, their runs and the pending
 * change sets those runs produce. Each test saves valid records built by validRule, run and
 * pending, in that order of rule, then runs, then sets naming those runs, and reads them back
 * through the load methods. Input that breaks a rule of the model is refused with a
 * FormatException text, and the test then checks that the table stayed empty. Rows corrupted
 * afterwards by direct SQL are skipped on load and reported through readIssues as a table, id and
 * code triple.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "database_fixture.h"
#include "foundation/json.h"
#include "models/automation_rule.h"
#include "models/automation_run.h"

namespace ferrolin {
namespace {

using test::countRows;
using test::thrownText;
using test::validRule;

// Fixed reference instant, 10:00 UTC on 1 March 2025; every due time and creation time is an
// offset from it, so the results do not depend on the clock.
const DateTime kTen = DateTime::utc(2025, 3, 1, 10);

// updateRule pastes its argument after SET, so without a WHERE clause the change reaches every
// rule row.
class AutomationTablesTest : public test::DatabaseFixture {
protected:
    void updateRule(const std::string& assignment) { raw().exec("UPDATE automation_rules SET " + assignment); }
};

// The id is "run::" plus the key, so run("k1", …) has id "run::k1", the name that pending sets and
// assertions use; the run starts one second after it was due and is still evaluating.
AutomationRun run(const std::string& key, const std::string& ruleId, const DateTime& scheduledFor)
{
    return AutomationRun{.id = "run::" + key,
                         .ruleId = ruleId,
                         .idempotencyKey = key,
                         .scheduledFor = scheduledFor,
                         .startedAt = scheduledFor.addSeconds(1),
                         .completedAt = std::nullopt,
                         .status = AutomationRunStatus::evaluating,
                         .changeSetId = std::nullopt,
                         .safeErrorCode = std::nullopt,
                         .summary = {},
                         .schemaVersion = 1};
}

// Builds a set awaiting review for rule "r1" with one French row, a fingerprint of 64 'c'
// characters, effect one day and expiry 24 hours after creation; the tests save rule r1 and the
// named run before saving it.
PendingChangeSet pending(const std::string& id, const std::string& runId, const DateTime& createdAt)
{
    PricingChangeSet set{
        .id = id,
        .fingerprint = std::string(64, 'c'),
        .entityKey = "apple::acc1::com.example|subscription|1",
        .platform = StorePlatform::apple,
        .connectionId = "acc1",
        .entityId = "com.example|subscription|1",
        .strategyKey = "ppp",
        .optionsSnapshot = {},
        .createdAt = createdAt,
        .effectiveAt = createdAt.addDays(1),
        .rows = {{.iso3Code = "FRA", .countryCode = "FR", .currencyCode = "EUR", .oldPrice = 4.99, .newPrice = 3.99}},
        .risks = {},
        .sourceComputationAt = createdAt,
    };
    return PendingChangeSet{.id = id,
                            .ruleId = "r1",
                            .runId = runId,
                            .changeSet = std::move(set),
                            .status = PendingChangeSetStatus::awaitingReview,
                            .schemaVersion = 1,
                            .createdAt = createdAt,
                            .expiresAt = createdAt.addHours(24),
                            .reviewedAt = std::nullopt,
                            .appliedAt = std::nullopt,
                            .rejectionNote = std::nullopt};
}

// ---- Rules ---------------------------------------------------------------------------------

TEST_F(AutomationTablesTest, RuleRoundTripsWithNormalisedTerritories)
{
    // Due one minute before kTen, so loading at kTen returns it.
    AutomationRule rule = validRule("r1", kTen.addMinutes(-1));
    // Lower case, stray spaces and a duplicate: saving must uppercase, trim, deduplicate and sort,
    // so " fra", "DEU", "deu" become ["DEU","FRA"].
    rule.allowedTerritories = {" fra", "DEU", "deu"};
    rule.excludedTerritories = {"usa ", "gbr"};
    rule.riskPolicy.maxChangedTerritories = 7;
    // Given in local time; the load returns the same instant in UTC, hence toUtc in the expected
    // rule.
    rule.lastEvaluatedAt = kTen.addDays(-1).toLocal();

    database.upsertAutomationRule(rule);

    // One query joins both JSON columns with a space, so a single string checks both stored forms.
    EXPECT_EQ(column("SELECT allowed_territories_json || ' ' || excluded_territories_json "
                     "FROM automation_rules"),
              std::vector<std::string>{R"(["DEU","FRA"] ["GBR","USA"])"});
    AutomationRule expected = rule;
    expected.allowedTerritories = {"DEU", "FRA"};
    expected.excludedTerritories = {"GBR", "USA"};
    expected.lastEvaluatedAt = rule.lastEvaluatedAt->toUtc();
    EXPECT_EQ(database.loadAutomationRules(kTen), std::vector<AutomationRule>{expected});
}

// Each case alters one field of an otherwise valid rule; the save must throw exactly the listed
// text.
TEST_F(AutomationTablesTest, InvalidRulesAreRefusedAndNothingIsWritten)
{
    struct Case {
        std::string name;
        std::function<void(AutomationRule&)> change;
        std::string error;
    };
    const std::vector<Case> cases{
        {"approval off", [](AutomationRule& r) { r.requireApproval = false; }, "FormatException: approval_required"},
        {"overlap",
         [](AutomationRule& r) {
             // Overlap is found after normalising case: "deu" and "DEU" are the same territory.
             r.allowedTerritories = {"deu"};
             r.excludedTerritories = {"DEU"};
         },
         "FormatException: territory_overlap"},
        {"unknown zone", [](AutomationRule& r) { r.timezoneId = "Europe/Atlantis"; },
         "FormatException: invalid_timezone"},
        {"version 2",
         [](AutomationRule& r) {
             r.schemaVersion = 2;
             r.strategySnapshot["schemaVersion"] = 2;
         },
         "FormatException: unsupported_rule_schema"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomationRule rule = validRule("r1", kTen);
        c.change(rule);
        EXPECT_EQ(thrownText([&] { database.upsertAutomationRule(rule); }), c.error);
        // Checked after every case, so a partial write by any case shows up at once.
        EXPECT_EQ(countRows(raw(), "automation_rules"), 0);
    }
}

// A second save of the same id must update in place: an unchanged rowid shows no delete and insert
// took place, and the runs and pending set that name the rule stay.
TEST_F(AutomationTablesTest, SavingARuleAgainKeepsItsRunsAndPendingSets)
{
    database.upsertAutomationRule(validRule("r1", kTen));
    database.saveAutomationRun(run("k1", "r1", kTen));
    database.saveAutomationRun(run("k2", "r1", kTen.addDays(1)));
    database.savePendingChangeSet(pending("set-1", "run::k1", kTen));
    const std::int64_t rowId = test::rowIdOf(raw(), "automation_rules", "r1");

    AutomationRule edited = validRule("r1", kTen.addDays(1));
    edited.name = "Edited";
    edited.enabled = false;
    database.upsertAutomationRule(edited);

    EXPECT_EQ(test::rowIdOf(raw(), "automation_rules", "r1"), rowId);
    // enabled reads back as the integer 0.
    EXPECT_EQ(column("SELECT name || ' ' || enabled FROM automation_rules"), std::vector<std::string>{"Edited 0"});
    EXPECT_EQ(column("SELECT id FROM automation_runs ORDER BY id"), (std::vector<std::string>{"run::k1", "run::k2"}));
    EXPECT_EQ(column("SELECT id || ' ' || run_id FROM pending_change_sets"), std::vector<std::string>{"set-1 run::k1"});
}

// Only enabled rules with a due time at or before the query time come back, earliest due first
// and, on equal due times, oldest created first; due-now is included because equality counts,
// while later, disabled and unscheduled are left out.
TEST_F(AutomationTablesTest, DueRulesAtAFixedTimeComeEarliestDueThenOldestCreated)
{
    AutomationRule dueEarlyNewer = validRule("due-early-newer", kTen.addMinutes(-1));
    dueEarlyNewer.createdAt = DateTime::utc(2025, 2, 1);
    AutomationRule dueEarlyOlder = validRule("due-early-older", kTen.addMinutes(-1));
    dueEarlyOlder.createdAt = DateTime::utc(2025, 1, 1);
    const AutomationRule dueNow = validRule("due-now", kTen);
    // Given in local time yet sorted first, so due times are compared as instants rather than as
    // text.
    const AutomationRule dueLongAgo = validRule("due-long-ago", kTen.addDays(-3).toLocal());
    const AutomationRule later = validRule("later", kTen.addMinutes(1));
    AutomationRule disabled = validRule("disabled", kTen.addDays(-1));
    disabled.enabled = false;
    const AutomationRule unscheduled = validRule("unscheduled", std::nullopt);
    // Saved in a shuffled order, so the expected order can only come from the load.
    for (const AutomationRule& rule :
         {dueEarlyNewer, later, dueNow, disabled, dueEarlyOlder, unscheduled, dueLongAgo}) {
        database.upsertAutomationRule(rule);
    }

    // The query time given in local time selects the same rules.
    EXPECT_EQ(test::idsOf(database.loadAutomationRules(kTen.toLocal())),
              (std::vector<std::string>{"due-long-ago", "due-early-older", "due-early-newer", "due-now"}));
    EXPECT_TRUE(database.readIssues().empty());
}

// Each case corrupts one column of one otherwise due rule; the load returns only "good" and
// appends one issue naming the bad row, with unsupported_schema for a newer version and
// invalid_record otherwise.
TEST_F(AutomationTablesTest, UnreadableRuleRowsAreSkippedAndRecorded)
{
    struct Case {
        std::string assignment;
        std::string code;
    };
    const std::vector<Case> cases{
        {"schema_version = 2", "unsupported_schema"},
        {"schema_version = 'one'", "invalid_record"},
        {R"(risk_policy_json = '{"schemaVersion":2}')", "invalid_record"},
        {"risk_policy_json = 'nonsense'", "invalid_record"},
        {"cadence = 'hourly'", "invalid_record"},
        {"timezone_id = 'Europe/Atlantis'", "invalid_record"},
        {"scope_type = 'app', trigger_type = 'sometimes'", "invalid_record"},
        {R"(allowed_territories_json = '["DEU", 1]')", "invalid_record"},
        {"strategy_snapshot_json = '[]'", "invalid_record"},
        {"created_at = 'soon'", "invalid_record"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].assignment);
        const std::string badId = "bad-" + std::to_string(i);
        // clearAll empties the tables, yet the issue list keeps growing by one per case, as the
        // size check of i + 1 shows.
        database.clearAll();
        database.upsertAutomationRule(validRule("good", kTen));
        database.upsertAutomationRule(validRule(badId, kTen.addMinutes(-1)));
        // For example case 0 runs "UPDATE automation_rules SET schema_version = 2 WHERE id =
        // 'bad-0'".
        updateRule(cases[i].assignment + " WHERE id = '" + badId + "'");

        const std::vector<AutomationRule> loaded = database.loadAutomationRules(kTen);

        ASSERT_EQ(loaded.size(), 1U);
        EXPECT_EQ(loaded[0].id, "good");
        ASSERT_EQ(database.readIssues().size(), i + 1);
        EXPECT_EQ(database.readIssues().back(), (DatabaseRecordIssue{"automation_rules", badId, cases[i].code}));
    }
}

// With a manual trigger an unknown stored cadence loads as no cadence, whereas the same value on
// the rule built by validRule is recorded as invalid_record above.
TEST_F(AutomationTablesTest, UnknownStoredCadenceReadsAsNone)
{
    AutomationRule manual = validRule("r1", kTen);
    manual.triggerType = AutomationTriggerType::manual;
    database.upsertAutomationRule(manual);
    updateRule("cadence = 'hourly'");

    const std::vector<AutomationRule> loaded = database.loadAutomationRules(kTen);

    ASSERT_EQ(loaded.size(), 1U);
    EXPECT_EQ(loaded[0].cadence, std::nullopt);
}

// The stored JSON replaces the saved policy, so the custom 5 and 10 percent are gone and every
// field falls back to its default: 20 and 50 percent, 100 territories, all four flags on, no
// optional limits, 1800 seconds of freshness.
TEST_F(AutomationTablesTest, StoredPolicyWithOnlyItsVersionReadsTheDefaults)
{
    AutomationRule rule = validRule("r1", kTen);
    rule.riskPolicy.warningDeltaPercent = 5.0;
    rule.riskPolicy.maxAbsoluteDeltaPercent = 10.0;
    database.upsertAutomationRule(rule);
    updateRule(R"(risk_policy_json = '{"schemaVersion":1}')");

    const std::vector<AutomationRule> loaded = database.loadAutomationRules(kTen);

    ASSERT_EQ(loaded.size(), 1U);
    const PricingRiskPolicy& policy = loaded[0].riskPolicy;
    EXPECT_EQ(policy.warningDeltaPercent, 20.0);
    EXPECT_EQ(policy.criticalDeltaPercent, 50.0);
    EXPECT_EQ(policy.largeBatchTerritoryCount, 100);
    EXPECT_TRUE(policy.requireAcknowledgementForCritical && policy.blockMissingCurrentPrice
                && policy.blockMissingNewPrice && policy.blockMissingCurrency);
    EXPECT_EQ(policy.maxAbsoluteDeltaPercent, std::nullopt);
    EXPECT_EQ(policy.maxChangedTerritories, std::nullopt);
    EXPECT_EQ(policy.freshnessThreshold, std::chrono::seconds(1800));
}

// No fixture: an in-memory database built without a time-zone database refuses every rule save and
// load with the same text, while loading pending sets still works and returns nothing.
TEST(AutomationTablesWithoutTimeZones, RuleOperationsFailAndOthersWork)
{
    LocalDatabase database(":memory:");
    const std::string error = "Bad state: LocalDatabase has no time-zone database to validate automation rules";

    EXPECT_EQ(thrownText([&] { database.upsertAutomationRule(validRule("r1", kTen)); }), error);
    EXPECT_EQ(thrownText([&] { (void)database.loadAutomationRules(kTen); }), error);
    EXPECT_TRUE(database.loadPendingChangeSets().empty());
}

// ---- Runs ----------------------------------------------------------------------------------

TEST_F(AutomationTablesTest, RunsRoundTripLatestDueFirst)
{
    // A second rule lets run k3 show that loading by rule id leaves out other rules' runs.
    database.upsertAutomationRule(validRule("r1", kTen));
    database.upsertAutomationRule(validRule("r2", kTen));
    AutomationRun first = run("k1", "r1", kTen.addDays(-1));
    // Completion given in local time; it reads back in UTC, hence firstInUtc below.
    first.completedAt = kTen.addDays(-1).addSeconds(5).toLocal();
    first.status = AutomationRunStatus::failed;
    first.safeErrorCode = "risk_blocked";
    first.changeSetId = "change-set::run::k1";
    first.summary = {{"rows", 3}, {"note", "x"}};
    const AutomationRun second = run("k2", "r1", kTen);
    const AutomationRun otherRule = run("k3", "r2", kTen);
    // Saved out of order; loading returns the latest due run first, so second (due at kTen)
    // precedes first (due a day earlier).
    for (const AutomationRun& r : {first, otherRule, second}) {
        database.saveAutomationRun(r);
    }

    // An empty summary is stored inside an envelope carrying schema version 1 and an empty data
    // object.
    EXPECT_EQ(column("SELECT summary_json FROM automation_runs WHERE id = 'run::k2'"),
              std::vector<std::string>{R"({"schemaVersion":1,"data":{}})"});
    AutomationRun firstInUtc = first;
    firstInUtc.completedAt = first.completedAt->toUtc();
    EXPECT_EQ(database.loadAutomationRuns("r1"), (std::vector<AutomationRun>{second, firstInUtc}));
    // An unknown rule id yields an empty list rather than an error.
    EXPECT_TRUE(database.loadAutomationRuns("r9").empty());
}

// Saving the same run twice is accepted; only a different run id reusing the key is refused, and
// the original run is left as it was.
TEST_F(AutomationTablesTest, IdempotencyKeyBelongsToOneRun)
{
    database.upsertAutomationRule(validRule("r1", kTen));
    const AutomationRun original = run("k1", "r1", kTen);
    database.saveAutomationRun(original);
    database.saveAutomationRun(original);
    AutomationRun intruder = original;
    intruder.id = "run::other";

    EXPECT_EQ(thrownText([&] { database.saveAutomationRun(intruder); }),
              "FormatException: Duplicate automation idempotency key");
    EXPECT_EQ(database.loadAutomationRuns("r1"), std::vector<AutomationRun>{original});
}

// Updating a run that already has a pending set must keep that set, so the run is not deleted and
// inserted again.
TEST_F(AutomationTablesTest, SavingARunAgainUpdatesItAndKeepsItsPendingSet)
{
    database.upsertAutomationRule(validRule("r1", kTen));
    AutomationRun started = run("k1", "r1", kTen);
    database.saveAutomationRun(started);
    database.savePendingChangeSet(pending("set-1", "run::k1", kTen));

    started.status = AutomationRunStatus::awaitingApproval;
    started.completedAt = kTen.addSeconds(9);
    started.changeSetId = "set-1";
    database.saveAutomationRun(started);

    EXPECT_EQ(database.loadAutomationRuns("r1"), std::vector<AutomationRun>{started});
    EXPECT_EQ(countRows(raw(), "pending_change_sets"), 1);
}

// A run with schema version 2 is refused before anything is written.
TEST_F(AutomationTablesTest, RunOfAnotherVersionIsRefused)
{
    database.upsertAutomationRule(validRule("r1", kTen));
    AutomationRun future = run("k1", "r1", kTen);
    future.schemaVersion = 2;

    EXPECT_EQ(thrownText([&] { database.saveAutomationRun(future); }), "FormatException: unsupported_run_schema");
    EXPECT_EQ(countRows(raw(), "automation_runs"), 0);
}

TEST_F(AutomationTablesTest, UnreadableRunRowsAreSkippedAndRecorded)
{
    database.upsertAutomationRule(validRule("r1", kTen));
    const AutomationRun good = run("good", "r1", kTen);
    database.saveAutomationRun(good);
    // Listed in load order: an unparseable due time sorts first.
    const std::vector<std::pair<std::string, std::string>> bad{
        {"scheduled_for = 'never'", "invalid_record"},
        {"schema_version = 2", "unsupported_schema"},
        {"summary_json = '{}'", "invalid_record"},
        {R"(summary_json = '{"schemaVersion":2,"data":{}}')", "invalid_record"},
        {R"(summary_json = '{"schemaVersion":1,"data":[]}')", "invalid_record"},
        {"status = 'lost'", "invalid_record"},
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        const std::string key = "bad" + std::to_string(i);
        // Bad run i is due i + 1 days before kTen, so in latest-first order the bad rows follow
        // the good one in index order.
        database.saveAutomationRun(run(key, "r1", kTen.addDays(-1 - static_cast<int>(i))));
        raw().exec("UPDATE automation_runs SET " + bad[i].first + " WHERE id = 'run::" + key + "'");
    }

    EXPECT_EQ(database.loadAutomationRuns("r1"), std::vector<AutomationRun>{good});
    // Loading twice yields the same result, and the issue list below still holds each bad row
    // once, so repeated reads do not record issues again.
    EXPECT_EQ(database.loadAutomationRuns("r1"), std::vector<AutomationRun>{good});

    std::vector<DatabaseRecordIssue> expected;
    for (std::size_t i = 0; i < bad.size(); ++i) {
        expected.push_back({"automation_runs", "run::bad" + std::to_string(i), bad[i].second});
    }
    EXPECT_EQ(database.readIssues(), expected);
}

// ---- Pending change sets -------------------------------------------------------------------

class PendingChangeSetsTest : public AutomationTablesTest {
protected:
    // Every pending-set test starts with rule r1 and runs run::k1 to run::k3, all due at kTen, for
    // sets to reference.
    PendingChangeSetsTest()
    {
        database.upsertAutomationRule(validRule("r1", kTen));
        for (const std::string key : {"k1", "k2", "k3"}) {
            database.saveAutomationRun(run(key, "r1", kTen));
        }
    }
};

// Sets load newest created first; a rejected set keeps its review time and note through the round
// trip, and its fingerprint is also stored in a column of its own.
TEST_F(PendingChangeSetsTest, PendingSetsRoundTripNewestFirst)
{
    const PendingChangeSet older = pending("set-1", "run::k1", kTen);
    PendingChangeSet newer = pending("set-2", "run::k2", kTen.addHours(1));
    newer.status = PendingChangeSetStatus::rejected;
    newer.reviewedAt = kTen.addHours(2);
    newer.rejectionNote = "Too steep";
    database.savePendingChangeSet(older);
    database.savePendingChangeSet(newer);

    EXPECT_EQ(database.loadPendingChangeSets(), (std::vector<PendingChangeSet>{newer, older}));
    EXPECT_EQ(column("SELECT fingerprint FROM pending_change_sets WHERE id = 'set-1'"),
              std::vector<std::string>{std::string(64, 'c')});
}

// A run holds at most one pending set: saving set-9 for run::k1 leaves only set-9.
TEST_F(PendingChangeSetsTest, ANewSetForTheSameRunReplacesTheOldOne)
{
    database.savePendingChangeSet(pending("set-1", "run::k1", kTen));
    const PendingChangeSet replacement = pending("set-9", "run::k1", kTen.addMinutes(5));

    database.savePendingChangeSet(replacement);

    EXPECT_EQ(database.loadPendingChangeSets(), std::vector<PendingChangeSet>{replacement});
}

// A fingerprint of only whitespace and a newer schema version are both refused with the same text,
// and neither is written.
TEST_F(PendingChangeSetsTest, InvalidSetsAreRefused)
{
    PendingChangeSet blank = pending("set-1", "run::k1", kTen);
    blank.changeSet.fingerprint = " \n";
    PendingChangeSet future = pending("set-2", "run::k2", kTen);
    future.schemaVersion = 2;

    for (const PendingChangeSet& set : {blank, future}) {
        SCOPED_TRACE(set.id);
        EXPECT_EQ(thrownText([&] { database.savePendingChangeSet(set); }),
                  "FormatException: invalid_pending_change_set");
    }
    EXPECT_EQ(countRows(raw(), "pending_change_sets"), 0);
}

// set-2 keeps a valid payload under a changed fingerprint and is reported as fingerprint_mismatch;
// set-3 has a payload without its data and is reported as invalid_record. Issues follow the
// newest-first load order and are recorded once over two loads.
TEST_F(PendingChangeSetsTest, UnreadablePendingRowsAreSkippedAndRecordedOnce)
{
    const PendingChangeSet good = pending("set-1", "run::k1", kTen);
    database.savePendingChangeSet(good);
    database.savePendingChangeSet(pending("set-2", "run::k2", kTen.addHours(1)));
    database.savePendingChangeSet(pending("set-3", "run::k3", kTen.addHours(2)));
    raw().exec("UPDATE pending_change_sets SET fingerprint = 'edited' WHERE id = 'set-2';"
               "UPDATE pending_change_sets SET payload_json = '{\"schemaVersion\":1}' "
               "WHERE id = 'set-3'");

    EXPECT_EQ(database.loadPendingChangeSets(), std::vector<PendingChangeSet>{good});
    EXPECT_EQ(database.loadPendingChangeSets(), std::vector<PendingChangeSet>{good});

    const std::vector<DatabaseRecordIssue> expected{
        {"pending_change_sets", "set-3", "invalid_record"},
        {"pending_change_sets", "set-2", "fingerprint_mismatch"},
    };
    EXPECT_EQ(database.readIssues(), expected);
}

// Raising schema_version on every row hides the only set and records unsupported_schema for it.
TEST_F(PendingChangeSetsTest, PendingRowOfAnotherVersionIsRecorded)
{
    database.savePendingChangeSet(pending("set-1", "run::k1", kTen));
    raw().exec("UPDATE pending_change_sets SET schema_version = 2");

    EXPECT_TRUE(database.loadPendingChangeSets().empty());
    EXPECT_EQ(database.readIssues(),
              (std::vector<DatabaseRecordIssue>{{"pending_change_sets", "set-1", "unsupported_schema"}}));
}

}  // namespace
}  // namespace ferrolin
