#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/app_lifecycle.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class Clock;
class Sleeper;
struct AutomationRule;

// Walks the due automation rules one after another whenever the application opens or comes
// back to the foreground. It starts no rule while a store write runs, and it stops as soon as
// the application leaves the foreground; the rules it did not reach stay due for the next run.
//
// Runs on the event thread. The lifecycle, sleeper and clock are not owned and must outlive
// the scheduler.
class AutomationAppOpenScheduler : public QObject {
    Q_OBJECT
public:
    // The due rules, in the order they are to run. Read once per run.
    using DueRulesLoader = std::function<std::vector<AutomationRule>()>;
    // Takes one rule through the whole automation pipeline.
    using RuleEvaluator = std::function<QCoro::Task<>(AutomationRule)>;
    // Whether a store write is running now.
    using StoreWriteProbe = std::function<bool()>;

    static constexpr std::chrono::milliseconds kStoreWritePollInterval{250};
    // A store write that outlasts this (a stuck operation that never completes) must not keep
    // automation waiting for the rest of the session.
    static constexpr std::chrono::minutes kMaxStoreWriteWait{10};
    // Why a run ended early when it gave up waiting for a store write.
    static constexpr std::string_view kStoreWriteWaitExpired = "store_write_wait_expired";

    // Starts observing `lifecycle` at once.
    AutomationAppOpenScheduler(DueRulesLoader loadDueRules, RuleEvaluator evaluateRule,
                               StoreWriteProbe isStoreWriteActive, AppLifecycle& lifecycle, Sleeper& sleeper,
                               const Clock& clock, QObject* parent = nullptr);

    // Loads the due rules and evaluates them one at a time, in order. Returns at once, doing
    // nothing, while a run is going or while the application is away from the foreground.
    // Before each rule it waits in steps of kStoreWritePollInterval while a store write runs;
    // past kMaxStoreWriteWait it ends the run and records kStoreWriteWaitExpired. It stops
    // before the next rule, or during a wait, once the application leaves the foreground. A
    // rule whose evaluation fails is passed over. A failure to load the due rules ends the run
    // and reaches the caller.
    [[nodiscard]] QCoro::Task<> runDueRules();
    // Every state but resumed pauses the scheduler; resumed lifts the pause. The pause holds
    // whether or not a run is going.
    void didChangeAppLifecycleState(AppLifecycleState state);

    [[nodiscard]] bool isRunning() const { return running_; }
    [[nodiscard]] bool isPaused() const { return paused_; }
    // Why the latest run ended before its last rule without being paused; none when it was
    // not cut short. Cleared when a run starts.
    [[nodiscard]] const std::optional<std::string>& lastSkipReason() const { return lastSkipReason_; }

private:
    // Waits while a store write runs and the scheduler is not paused. False when the wait
    // gave up.
    [[nodiscard]] QCoro::Task<bool> waitForStoreWrites();
    [[nodiscard]] QCoro::Task<> evaluateIgnoringFailure(AutomationRule rule);

    DueRulesLoader loadDueRules_;
    RuleEvaluator evaluateRule_;
    StoreWriteProbe isStoreWriteActive_;
    Sleeper& sleeper_;
    const Clock& clock_;
    bool running_ = false;
    bool paused_ = false;
    std::optional<std::string> lastSkipReason_;
    Liveness liveness_{"AutomationAppOpenScheduler"};  // last, so that it dies first
};

}  // namespace ferrolin
