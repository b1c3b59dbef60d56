/*
 * Tests the scheduler that evaluates due rules when the app opens, driving it with a manual
 * sleeper whose virtual time also feeds the clock. The fixture stands in for the rule loader and
 * the evaluator, and signals a running store write through a ProgressService operation. The tests
 * check that the scheduler waits while a store write runs and gives up after ten minutes, returns
 * at once from a call made during a run, and stops when the app leaves the foreground. They also
 * check that it passes over a failing rule and lets a failing load reach the caller.
 */
#include "services/automation_app_open_scheduler.h"

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/automation_test_support.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "models/automation_rule.h"
#include "services/progress_service.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;
using test::validRule;
using Started = std::vector<std::string>;

// Reads the sleeper's virtual time, so that the clock moves exactly as the waits end.
class SleeperClock : public Clock {
public:
    explicit SleeperClock(const ManualSleeper& sleeper)
        : sleeper_(sleeper)
    { }
    // Adds the elapsed virtual milliseconds to a fixed start, so time moves only when the sleeper
    // is advanced.
    [[nodiscard]] DateTime now() const override { return kStart.addMilliseconds(sleeper_.elapsed().count()); }

private:
    static inline const DateTime kStart = DateTime::utc(2025, 6, 15, 9);
    const ManualSleeper& sleeper_;
};

class AutomationAppOpenSchedulerTest : public ::testing::Test {
protected:
    // Each evaluation notes "<rule id>@<virtual ms>" when it starts, takes `evaluationTime`,
    // then fails for the ids in `failing`.
    QCoro::Task<> evaluate(AutomationRule rule)
    {
        started.push_back(rule.id + "@" + std::to_string(sleeper.elapsed().count()));
        // With a zero time no sleep is awaited at all, so such evaluations finish without the
        // sleeper being advanced.
        if (evaluationTime > 0ms) {
            co_await sleeper.sleep(evaluationTime);
        }
        if (failing.contains(rule.id)) {
            throw StateError("rule " + rule.id + " is broken");
        }
    }

    // Counts calls so a test can tell that a second run did not load the rules again.
    std::vector<AutomationRule> loadDueRules()
    {
        ++loads;
        if (loadFails) {
            throw StateError("database is closed");
        }
        return {validRule("r1"), validRule("r2")};
    }

    // While this operation is open, isStoreWriteActive reports a store write, which the scheduler
    // waits on.
    void startStoreWrite() { progress.startOperation("price_update::com.example", "Update prices"); }
    void finishStoreWrite() { progress.completeOperation("price_update::com.example", true); }

    ManualSleeper sleeper;
    SleeperClock clock{sleeper};
    AppLifecycle lifecycle;
    ProgressService progress{clock, sleeper};
    Started started;
    std::set<std::string> failing;
    std::chrono::milliseconds evaluationTime{0};
    int loads = 0;
    bool loadFails = false;
    // The loader, evaluator and busy check are wired to fixture members, so each test changes
    // behavior only by setting failing, evaluationTime or loadFails.
    AutomationAppOpenScheduler scheduler{[this] { return loadDueRules(); },
                                         [this](AutomationRule rule) { return evaluate(std::move(rule)); },
                                         [this] { return progress.isStoreWriteActive(); },
                                         lifecycle,
                                         sleeper,
                                         clock};
};

TEST_F(AutomationAppOpenSchedulerTest, WaitsInStepsWhileAStoreWriteRuns)
{
    startStoreWrite();
    QCoro::Task<> run = scheduler.runDueRules();
    sleeper.advance(600ms);
    finishStoreWrite();
    // The write ended at 600 ms, between two checks, so nothing has started yet.
    EXPECT_EQ(started, Started{});

    sleeper.advance(150ms);

    EXPECT_TRUE(run.isReady());
    // Both rules start together at the next check, at 750 ms.
    EXPECT_EQ(started, (Started{"r1@750", "r2@750"}));
    EXPECT_FALSE(scheduler.isRunning());
    EXPECT_EQ(scheduler.lastSkipReason(), std::nullopt);
}

TEST_F(AutomationAppOpenSchedulerTest, ACallDuringARunReturnsAtOnce)
{
    evaluationTime = 1s;
    QCoro::Task<> first = scheduler.runDueRules();
    QCoro::Task<> second = scheduler.runDueRules();
    EXPECT_TRUE(second.isReady());
    EXPECT_TRUE(scheduler.isRunning());

    sleeper.advance(2s);

    EXPECT_TRUE(first.isReady());
    EXPECT_EQ(loads, 1);
    // Rules run one after another: r2 starts when r1's one-second evaluation ends.
    EXPECT_EQ(started, (Started{"r1@0", "r2@1000"}));
}

TEST_F(AutomationAppOpenSchedulerTest, LeavingTheForegroundStopsTheRunAndResumingAllowsTheNext)
{
    struct Case {
        std::string name;
        bool storeWriteRunning;  // the pause comes during a busy wait, else during r1's evaluation
        bool firstRuleStarted;
    };
    const std::vector<Case> cases{
        {"during a busy wait", true, false},
        {"during an evaluation", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        evaluationTime = 500ms;
        if (c.storeWriteRunning) {
            startStoreWrite();
        }
        // The sleeper keeps its time across cases, so start stamps are taken relative to its
        // current value.
        const std::string begin = std::to_string(sleeper.elapsed().count());
        const Started beforeResume = c.firstRuleStarted ? Started{"r1@" + begin} : Started{};
        QCoro::Task<> run = scheduler.runDueRules();
        sleeper.advance(250ms);
        // The pause comes 250 ms in, inside either the busy wait or r1's 500 ms evaluation; 250 ms
        // later the run has ended and r2 never started.
        lifecycle.setState(AppLifecycleState::inactive);
        sleeper.advance(250ms);
        EXPECT_TRUE(run.isReady());
        EXPECT_FALSE(scheduler.isRunning());
        EXPECT_EQ(started, beforeResume);

        // While inactive, a call returns at once without evaluating anything.
        QCoro::Task<> whilePaused = scheduler.runDueRules();
        EXPECT_TRUE(whilePaused.isReady());
        EXPECT_EQ(started, beforeResume);

        finishStoreWrite();
        lifecycle.setState(AppLifecycleState::resumed);
        started.clear();
        evaluationTime = 0ms;
        waitFor(scheduler.runDueRules());
        const std::string at = std::to_string(sleeper.elapsed().count());
        EXPECT_EQ(started, (Started{"r1@" + at, "r2@" + at}));
    }
}

TEST_F(AutomationAppOpenSchedulerTest, AFailingRuleIsPassedOver)
{
    // r1 throws after it starts, yet r2 is still evaluated and the run ends normally.
    failing = {"r1"};
    waitFor(scheduler.runDueRules());
    EXPECT_EQ(started, (Started{"r1@0", "r2@0"}));
    EXPECT_FALSE(scheduler.isRunning());
}

TEST_F(AutomationAppOpenSchedulerTest, AFailingLoadEndsTheRunAndReachesTheCaller)
{
    loadFails = true;
    try {
        waitFor(scheduler.runDueRules());
        ADD_FAILURE() << "no error";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Bad state: database is closed");
    }
    // The failed load still clears the running state, so the next call runs normally.
    EXPECT_FALSE(scheduler.isRunning());

    loadFails = false;
    waitFor(scheduler.runDueRules());
    EXPECT_EQ(started, (Started{"r1@0", "r2@0"}));
}

TEST_F(AutomationAppOpenSchedulerTest, GivesUpOnAStoreWriteThatOutlastsTenMinutes)
{
    startStoreWrite();
    QCoro::Task<> run = scheduler.runDueRules();
    // At 250 ms short of ten minutes the run is still waiting; it ends exactly at ten minutes.
    sleeper.advance(10min - 250ms);
    EXPECT_FALSE(run.isReady());

    sleeper.advance(250ms);

    EXPECT_TRUE(run.isReady());
    EXPECT_FALSE(scheduler.isRunning());
    EXPECT_EQ(started, Started{});
    EXPECT_EQ(scheduler.lastSkipReason(), "store_write_wait_expired");

    finishStoreWrite();
    waitFor(scheduler.runDueRules());
    // The next run, after the write ends, evaluates both rules at 600000 ms and clears the skip
    // reason.
    EXPECT_EQ(started, (Started{"r1@600000", "r2@600000"}));
    EXPECT_EQ(scheduler.lastSkipReason(), std::nullopt);
}

}  // namespace
}  // namespace ferrolin
