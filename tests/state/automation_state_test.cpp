/*
 * Tests how the automation scheduler evaluates one rule, using a database that can be made to fail
 * and a fixed clock. Each test stores rule "r1" and builds an AppScope wired to that database and
 * clock. It then awaits evaluate and reads back the recorded runs, the pending change sets, the
 * first progress operation and the rule's next evaluation time. The scenarios cover a change set
 * awaiting approval, a due time already taken, a failed run write, failing outcomes, manual rules,
 * a catalogue still loading, the pending list refreshing, and expiry on reload.
 */
#include "state/automation_state.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "logic/automation_time_service.h"
#include "models/automation_rule.h"
#include "models/automation_run.h"
#include "models/pricing_models.h"
#include "models/pricing_models_json.h"
#include "pricing_scope_fixture.h"
#include "services/progress_service.h"
#include "state/pricing_entities_controller.h"
#include "state_test_support.h"
#include "support/automation_test_support.h"

namespace ferrolin {
namespace {

using test::runOneTurn;

// kDue is when the rule falls due, kNow is what the automation clock reports, five minutes later,
// and kFarFuture is the horizon used to list every stored rule with any next evaluation.
const DateTime kDue = DateTime::utc(2025, 6, 1, 9);
const DateTime kNow = DateTime::utc(2025, 6, 1, 9, 5);
const DateTime kFarFuture = DateTime::utc(2100, 1, 1);

// Can refuse the first run record, as a locked database would.
class AutomationDatabase : public FlakyLocalDatabase {
public:
    AutomationDatabase()
        : FlakyLocalDatabase(std::make_shared<test::FakeTimeZoneDatabase>())
    { }

    // Throws before delegating, so no run row is stored while failRunWrites is set.
    void saveAutomationRun(const AutomationRun& run) override
    {
        if (failRunWrites) {
            throw std::runtime_error("database is locked");
        }
        FlakyLocalDatabase::saveAutomationRun(run);
    }
    bool failRunWrites = false;
};

// A minimal App Store product. Tests vary only its id and connection, and the id's leading part
// decides whether the product belongs to the rule's app (compare the "no product in scope" case).
PricingEntity product(std::string id, std::string connection)
{
    PricingEntity entity;
    entity.id = std::move(id);
    entity.name = "Gems";
    entity.type = EntityType::inAppPurchase;
    entity.platform = StorePlatform::apple;
    entity.storeProductId = "gems";
    entity.storeResourceId = "6450001";
    entity.connectionId = std::move(connection);
    return entity;
}

// Due at kDue for the app "com.example" of account "acc1"; no limit keeps a change from being ready.
AutomationRule permissiveRule()
{
    // Uses default pricing options, removes the absolute delta cap and raises both risk thresholds
    // to 1e9, so no price move in these tests is held back as risky.
    AutomationRule rule = test::validRule("r1", kDue);
    rule.strategySnapshot["options"] = pricingOptionsToJson(PricingOptions{});
    rule.maxAbsoluteDeltaPercent = std::nullopt;
    rule.riskPolicy.warningDeltaPercent = 1e9;
    rule.riskPolicy.criticalDeltaPercent = 1e9;
    return rule;
}

class AutomationStateTest : public test::PricingScopeTest {
protected:
    AutomationStateTest()
    {
        addAccount();
        // The same 0.5 EUR under an alpha-3 code and a lower-case alpha-2 code, so the first test
        // can check that both are matched to their rows.
        apple->currentPrices = {StorePrice{.territoryCode = "DEU", .currencyCode = "EUR", .amount = 0.5},
                                StorePrice{.territoryCode = "fr", .currencyCode = "EUR", .amount = 0.5}};
    }

    // The connected App Store account "acc1" that the products belong to.
    void addAccount()
    {
        database->upsertConnection(AppConnection{.id = "acc1",
                                                 .platform = StorePlatform::apple,
                                                 .label = "Acme",
                                                 .createdAt = DateTime::utc(2025, 1, 1),
                                                 .connected = true,
                                                 .accountIdentifier = std::nullopt,
                                                 .isPrimary = false});
    }

    // The catalogue is cached before the scope is built, and an empty catalogue caches nothing.
    // The scope shares this fixture's database and FixedClock and gets a fake time-zone database.
    // A later call replaces the earlier scope.
    AppScope& makeScope(const std::vector<PricingEntity>& catalogue = {product("com.example|iap|1", "acc1")})
    {
        if (!catalogue.empty()) {
            database->cachePricingEntities(catalogue, StorePlatform::apple);
        }
        AppScope::Overrides given = overrides();
        given.database = database;
        given.automationNow = now;
        given.timeZones = std::make_shared<test::FakeTimeZoneDatabase>();
        scope = std::make_unique<AppScope>(std::move(given));
        return *scope;
    }

    // Returns the rule unchanged, so a test can store it and keep using it in one expression.
    AutomationRule stored(AutomationRule rule)
    {
        database->upsertAutomationRule(rule);
        return rule;
    }

    // Every rule the tests store has the id "r1", so these are all the runs a test made.
    [[nodiscard]] std::vector<AutomationRun> runs() const { return database->loadAutomationRuns("r1"); }
    // The stored rule while it is due at any time at all.
    [[nodiscard]] std::optional<AutomationRule> storedRule() const
    {
        // Rules are listed only when due before the given time, so a rule missing even at
        // kFarFuture has no next evaluation at all.
        for (const AutomationRule& rule : database->loadAutomationRules(kFarFuture)) {
            if (rule.id == "r1") {
                return rule;
            }
        }
        return std::nullopt;
    }
    [[nodiscard]] std::optional<ProgressState> operation() const
    {
        // Only the first operation is returned; each evaluation here is expected to leave at most
        // one.
        const std::vector<ProgressState> all = scope->progressServiceProvider().operations();
        if (all.empty()) {
            return std::nullopt;
        }
        return all.front();
    }

    // Replaced for each case of OutcomesOfOneRule; the clock is moved with set to reach expiry.
    std::shared_ptr<AutomationDatabase> database = std::make_shared<AutomationDatabase>();
    std::shared_ptr<FixedClock> now = std::make_shared<FixedClock>(kNow);
    std::unique_ptr<AppScope> scope;
};

TEST_F(AutomationStateTest, AReadyChangeSetWaitsForApprovalForOneDay)
{
    AppScope& app = makeScope();
    const AutomationRule rule = stored(permissiveRule());
    // The run id is built from its idempotency key and the change-set id from the run id. The set
    // expires 86,400 seconds, one day, after it is created.
    waitFor(app.automationSchedulerProvider().evaluate(rule));

    const std::vector<AutomationRun> recorded = runs();
    ASSERT_EQ(recorded.size(), 1U);
    const AutomationRun& run = recorded.front();
    EXPECT_EQ(run.id, "run::" + run.idempotencyKey);
    EXPECT_EQ(run.status, AutomationRunStatus::awaitingApproval);
    EXPECT_EQ(run.changeSetId, "change-set::" + run.id);
    EXPECT_EQ(run.scheduledFor, kDue);

    const std::vector<PendingChangeSet> pending = database->loadPendingChangeSets();
    ASSERT_EQ(pending.size(), 1U);
    EXPECT_EQ(pending.front().id, run.changeSetId);
    EXPECT_EQ(pending.front().status, PendingChangeSetStatus::awaitingReview);
    EXPECT_EQ(pending.front().expiresAt, pending.front().createdAt.addSeconds(86'400));
    // Both store codes, alpha-3 and lower-case alpha-2, reached the set as alpha-3.
    for (const auto& row : pending.front().changeSet.rows) {
        EXPECT_EQ(row.oldPrice, 0.5) << row.iso3Code;
    }

    const std::optional<ProgressState> progress = operation();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->id, "automation::" + run.id);
    EXPECT_FALSE(progress->isForeground);
    EXPECT_TRUE(progress->isCompleted && progress->success);
    // The next evaluation lands one day after kDue, not one day after kNow.
    EXPECT_EQ(storedRule()->nextEvaluationAt, DateTime::utc(2025, 6, 2, 9));
}

TEST_F(AutomationStateTest, ADueTimeAlreadyRecordedIsOnlyRescheduled)
{
    AppScope& app = makeScope();
    const AutomationRule rule = stored(permissiveRule());
    AutomationRun earlier;
    // The same key evaluate computes for kDue, so evaluate finds this due time already taken.
    earlier.idempotencyKey = AutomationTimeService::idempotencyKey(rule, kDue);
    earlier.id = "run::" + earlier.idempotencyKey;
    earlier.ruleId = rule.id;
    earlier.scheduledFor = kDue;
    earlier.status = AutomationRunStatus::succeeded;
    database->saveAutomationRun(earlier);

    waitFor(app.automationSchedulerProvider().evaluate(rule));

    // The earlier run stays as saved, and neither an operation nor a change set appears, yet the
    // rule still moves on by a day.
    EXPECT_EQ(runs(), std::vector<AutomationRun>{earlier});
    EXPECT_FALSE(operation());
    EXPECT_TRUE(database->loadPendingChangeSets().empty());
    EXPECT_EQ(storedRule()->nextEvaluationAt, DateTime::utc(2025, 6, 2, 9));
}

TEST_F(AutomationStateTest, AFailedStartRecordLeavesTheRuleDue)
{
    AppScope& app = makeScope();
    const AutomationRule rule = stored(permissiveRule());
    // Writes fail only during evaluate and work again before the runs are read back.
    database->failRunWrites = true;
    waitFor(app.automationSchedulerProvider().evaluate(rule));
    database->failRunWrites = false;

    EXPECT_TRUE(runs().empty());
    EXPECT_FALSE(operation());
    // With nothing recorded the rule keeps kDue, so the next evaluation retries the same due time.
    EXPECT_EQ(storedRule()->nextEvaluationAt, kDue);
}

// One scenario. The name labels the trace and also selects the price-clearing setup; change edits
// the permissive rule; catalogue is cached before the scope is built; the last three fields are
// the expected run status, safe error code and operation success.
struct OutcomeCase {
    std::string name;
    std::function<void(AutomationRule&)> change;
    std::vector<PricingEntity> catalogue;
    AutomationRunStatus status;
    std::optional<std::string> code;
    bool operationSucceeded;
};

TEST_F(AutomationStateTest, OutcomesOfOneRule)
{
    const std::vector<OutcomeCase> cases{
        {"no current price blocks",
         [](AutomationRule& rule) { rule.riskPolicy = {}; },
         {product("com.example|iap|1", "acc1")},
         AutomationRunStatus::failed,
         "risk_blocked",
         false},
        {"options not a map",
         [](AutomationRule& rule) { rule.strategySnapshot["options"] = Json::array(); },
         {product("com.example|iap|1", "acc1")},
         AutomationRunStatus::failed,
         "automation_evaluation_failed",
         false},
        {"no key computes ppp",
         [](AutomationRule& rule) { rule.strategySnapshot.erase("key"); },
         {product("com.example|iap|1", "acc1")},
         AutomationRunStatus::awaitingApproval,
         std::nullopt,
         true},
        {"no product in scope",
         [](AutomationRule&) {},
         {product("org.other|iap|1", "acc1")},
         AutomationRunStatus::failed,
         "automation_evaluation_failed",
         false},
        // The smallest id belongs to another account: the evaluator's stricter scope says no.
        {"first product of another account",
         [](AutomationRule&) {},
         {product("com.example|iap|0", "acc2"), product("com.example|iap|1", "acc1")},
         AutomationRunStatus::succeeded,
         std::nullopt,
         true},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh database for each case, so runs from earlier cases do not count. The account
        // lives in the database and has to be added again.
        database = std::make_shared<AutomationDatabase>();
        addAccount();
        // The only case that also needs the store to hold no prices is chosen by its name.
        if (c.name == "no current price blocks") {
            apple->currentPrices.clear();
        }
        AppScope& app = makeScope(c.catalogue);
        AutomationRule rule = permissiveRule();
        c.change(rule);
        stored(rule);
        waitFor(app.automationSchedulerProvider().evaluate(rule));

        const std::vector<AutomationRun> recorded = runs();
        ASSERT_EQ(recorded.size(), 1U);
        EXPECT_EQ(recorded.front().status, c.status);
        EXPECT_EQ(recorded.front().safeErrorCode, c.code);
        // The fixed clock never moves, so every outcome completes at kNow.
        EXPECT_EQ(recorded.front().completedAt, kNow);
        ASSERT_TRUE(operation());
        EXPECT_EQ(operation()->success, c.operationSucceeded);
        EXPECT_EQ(storedRule()->nextEvaluationAt, DateTime::utc(2025, 6, 2, 9));
        // Restores the constructor's prices so each later case starts from the same store.
        apple->currentPrices = {StorePrice{.territoryCode = "DEU", .currencyCode = "EUR", .amount = 0.5},
                                StorePrice{.territoryCode = "fr", .currencyCode = "EUR", .amount = 0.5}};
    }
}

TEST_F(AutomationStateTest, AManualRuleRunsOnceAndIsNotDueAgain)
{
    AppScope& app = makeScope();
    AutomationRule rule = permissiveRule();
    // A manual trigger with no cadence or local time has no next due time.
    rule.triggerType = AutomationTriggerType::manual;
    rule.cadence = std::nullopt;
    rule.localTimeMinutes = std::nullopt;
    stored(rule);
    waitFor(app.automationSchedulerProvider().evaluate(rule));
    EXPECT_EQ(runs().size(), 1U);
    // Due at no time at all, however far ahead.
    EXPECT_FALSE(storedRule());
}

TEST_F(AutomationStateTest, ARuleDueWhileTheCatalogueSeedsSeesTheSeededCatalogue)
{
    AppScope& app = makeScope();
    const AutomationRule rule = stored(permissiveRule());
    // The catalogue is created here and still loading when the pipeline reads it.
    ASSERT_TRUE(app.pricingEntitiesProvider().state().isLoading());
    waitFor(app.automationSchedulerProvider().evaluate(rule));
    ASSERT_EQ(runs().size(), 1U);
    EXPECT_EQ(runs().front().status, AutomationRunStatus::awaitingApproval);
}

// The pending list hears of the set a run stores from the database, as of any other writer's.
TEST_F(AutomationStateTest, APendingSetARunStoresReachesTheListThatIsRead)
{
    AppScope& app = makeScope();
    const AutomationRule rule = stored(permissiveRule());
    PendingChangeSetsController& pending = app.pendingChangeSetsProvider();
    // One turn lets the controller's first load finish with an empty list.
    runOneTurn();
    ASSERT_TRUE(pending.state().hasData());
    EXPECT_TRUE(pending.state().dataOrNull()->empty());

    waitFor(app.automationSchedulerProvider().evaluate(rule));
    // Awaiting evaluate is not enough: the list only shows the new set after turns of the event
    // loop.
    runOneTurn();
    runOneTurn();

    ASSERT_TRUE(pending.state().hasData());
    ASSERT_EQ(pending.state().dataOrNull()->size(), 1U);
    EXPECT_EQ(pending.state().dataOrNull()->front().runId, runs().front().id);
}

TEST_F(AutomationStateTest, ReloadExpiresOverdueSetsAndTheirRuns)
{
    AppScope& app = makeScope();
    const AutomationRule rule = stored(permissiveRule());
    waitFor(app.automationSchedulerProvider().evaluate(rule));
    // A second run, with its own 64-character key and id and a change set marked rejected, shows
    // that reload expires only sets still awaiting review.
    AutomationRun otherRun = runs().front();
    otherRun.idempotencyKey = std::string(64, 'a');
    otherRun.id = "run::other";
    database->saveAutomationRun(otherRun);
    PendingChangeSet rejected = database->loadPendingChangeSets().front();
    rejected.id = "change-set::other";
    rejected.runId = "run::other";
    rejected.changeSet.id = rejected.id;
    rejected.status = PendingChangeSetStatus::rejected;
    database->savePendingChangeSet(rejected);

    PendingChangeSetsController& pending = app.pendingChangeSetsProvider();
    // One second past the 86,400-second approval window, so the first set is overdue.
    now->set(kNow.addSeconds(86'401));
    waitFor(pending.load());

    ASSERT_TRUE(pending.state().hasData());
    for (const PendingChangeSet& set : *pending.state().dataOrNull()) {
        SCOPED_TRACE(set.id);
        EXPECT_EQ(set.status,
                  set.id == rejected.id ? PendingChangeSetStatus::rejected : PendingChangeSetStatus::expired);
    }
    const AutomationRun run = runs().front();
    EXPECT_EQ(run.status, AutomationRunStatus::expired);
    EXPECT_EQ(run.safeErrorCode, "approval_expired");
    // The run is closed at the moved clock time, not at kNow.
    EXPECT_EQ(run.completedAt, kNow.addSeconds(86'401));
    EXPECT_EQ(run.changeSetId, "change-set::" + run.id);
}

}  // namespace
}  // namespace ferrolin
