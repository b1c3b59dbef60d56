/*
 * Runs the due automation rules one after another when the application opens, while lifecycle
 * signals set a pause flag that every step of a run checks. runDueRules loads the rules once, then
 * for each rule waits in waitForStoreWrites until no store write is active and hands the rule to
 * evaluateIgnoringFailure. The running flag keeps runs from overlapping, and a liveness token ends
 * the coroutine quietly if the scheduler is destroyed during any await.
 */
#include "services/automation_app_open_scheduler.h"

#include <exception>
#include <utility>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "models/automation_rule.h"
#include "services/support/sleeper.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLogName = "Automation";

}  // namespace

AutomationAppOpenScheduler::AutomationAppOpenScheduler(DueRulesLoader loadDueRules, RuleEvaluator evaluateRule,
                                                       StoreWriteProbe isStoreWriteActive, AppLifecycle& lifecycle,
                                                       Sleeper& sleeper, const Clock& clock, QObject* parent)
    : QObject(parent)
    , loadDueRules_(std::move(loadDueRules))
    , evaluateRule_(std::move(evaluateRule))
    , isStoreWriteActive_(std::move(isStoreWriteActive))
    , sleeper_(sleeper)
    , clock_(clock)
{
    connect(&lifecycle, &AppLifecycle::stateChanged, this, &AutomationAppOpenScheduler::didChangeAppLifecycleState);
}

void AutomationAppOpenScheduler::didChangeAppLifecycleState(AppLifecycleState state)
{
    // Any state other than resumed sets the flag; a run that is going notices it at its next
    // check, not at once.
    paused_ = state != AppLifecycleState::resumed;
}

QCoro::Task<> AutomationAppOpenScheduler::runDueRules()
{
    if (running_ || paused_) {
        co_return;
    }
    running_ = true;
    lastSkipReason_.reset();
    std::vector<AutomationRule> rules;
    try {
        rules = loadDueRules_();
    } catch (...) {
        running_ = false;
        throw;
    }
    const Liveness::Token alive = liveness_.token();
    for (AutomationRule& rule : rules) {
        if (paused_) {
            break;
        }
        const bool writesDone = co_await waitForStoreWrites();
        // The scheduler may have been destroyed during the wait, so the run returns without
        // touching any member.
        if (!alive.alive()) {
            co_return;
        }
        // Checked again because the pause may have arrived while the wait was going on.
        if (paused_) {
            break;
        }
        if (!writesDone) {
            lastSkipReason_ = std::string(kStoreWriteWaitExpired);
            logWarning(kLogName, "Due rules left for the next run: a store write is still running");
            break;
        }
        // The rule is moved out of the vector, which is not read again afterwards.
        co_await evaluateIgnoringFailure(std::move(rule));
        if (!alive.alive()) {
            co_return;
        }
    }
    running_ = false;
}

QCoro::Task<bool> AutomationAppOpenScheduler::waitForStoreWrites()
{
    const Liveness::Token alive = liveness_.token();
    const DateTime start = clock_.now();
    const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(kMaxStoreWriteWait).count();
    while (!paused_ && isStoreWriteActive_()) {
        // The limit is measured from the start of this wait, per rule; for example, polling every
        // 250 ms, a write that stays active gives up on the first check at or after 600,000,000
        // microseconds.
        if (clock_.now().differenceMicroseconds(start) >= limit) {
            co_return false;
        }
        co_await sleeper_.sleep(kStoreWritePollInterval);
        if (!alive.alive()) {
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<> AutomationAppOpenScheduler::evaluateIgnoringFailure(AutomationRule rule)
{
    const std::string ruleId = rule.id;
    try {
        co_await evaluateRule_(std::move(rule));
    } catch (...) {
        // One broken rule must not keep the others from running.
        logWarning(kLogName, "Automation rule " + ruleId + " failed: " + errorText(std::current_exception()));
    }
}

}  // namespace ferrolin
