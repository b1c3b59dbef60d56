#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "models/failure_cause.h"
#include "models/retry_policy.h"
#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"
#include "services/support/wait_budget.h"

namespace ferrolin {

// One failed attempt as the retry loop saw it.
struct RetryFailure {
    std::exception_ptr error;
    FailureCause cause;
    int attempt = 1;     // the number of the attempt that failed, from 1
    int maxRetries = 0;  // of the rule that applied
    // The wait before the next attempt; none when the loop gives up and rethrows the error.
    std::optional<std::chrono::milliseconds> delay;
    // The loop gives up because the operation's waiting budget has no room for the wait.
    bool outOfWaitingTime = false;
};

// What one retried request does: its attempt (given the attempt index from 0), how its failures
// are read, what to tell about them, and which failures end the retries whatever the policy says.
template <typename T>
struct RetryCall {
    std::function<QCoro::Task<T>(int attemptIndex)> attempt;
    std::function<FailureCause(const std::exception_ptr&)> classify;
    std::function<void(const RetryFailure&)> onFailure{};
    std::function<bool(const std::exception_ptr&)> isFinal{};
    // The operation's waiting budget; none: the policy alone decides.
    std::shared_ptr<WaitBudget> budget{};
};

// The one retry loop: runs the attempts until one succeeds or the policy gives up, waiting on the
// sleeper between them, and rethrows the last failure. `alive` is the liveness of the object the
// attempts belong to: it is checked after every wait and failure, and an OwnerDestroyedError is
// never retried.
template <typename T>
[[nodiscard]] QCoro::Task<T> runWithRetries(Sleeper& sleeper, RetryPolicy policy, RetryCall<T> call,
                                            Liveness::Token alive)
{
    for (int retries = 0;; ++retries) {
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await call.attempt(retries);
                co_return;
            } else {
                co_return co_await call.attempt(retries);
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (isOwnerDestroyed(error)) {
            std::rethrow_exception(error);
        }
        alive.check();
        const FailureCause cause = call.classify(error);
        RetryFailure failure{.error = error,
                             .cause = cause,
                             .attempt = retries + 1,
                             .maxRetries = policy.ruleFor(cause).maxRetries,
                             .delay = std::nullopt};
        if (!(call.isFinal && call.isFinal(error))) {
            failure.delay = nextRetryDelay(policy, failure.cause, retries);
        }
        if (failure.delay && call.budget && !call.budget->take(*failure.delay)) {
            failure.delay = std::nullopt;
            failure.outOfWaitingTime = true;
        }
        if (call.onFailure) {
            call.onFailure(failure);
        }
        if (!failure.delay) {
            std::rethrow_exception(error);
        }
        if (*failure.delay > std::chrono::milliseconds::zero()) {
            // Named, not temporaries of the co_await: GCC 12 destroys those twice.
            std::string owner = call.budget ? call.budget->owner() : std::string();
            QCoro::Task<> waiting = sleeper.sleepOnBehalfOf(*failure.delay, std::move(owner));
            co_await std::move(waiting);
            alive.check();
        }
    }
}

}  // namespace ferrolin
