#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

class QObject;

namespace ferrolin {

// Awaits tasks that are already running (QCoro tasks start when they are created) and gives
// their results in input order. When any fails, it still waits for all of them and then
// rethrows the first failure in input order, so no task outlives the call unobserved.
template <typename T>
requires(!std::is_void_v<T>) [[nodiscard]] QCoro::Task<std::vector<T>> whenAll(std::vector<QCoro::Task<T>> tasks)
{
    std::vector<T> results;
    results.reserve(tasks.size());
    std::exception_ptr firstFailure;
    for (auto& task : tasks) {
        try {
            T result = co_await task;
            results.push_back(std::move(result));
        } catch (...) {
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
    co_return results;
}

[[nodiscard]] QCoro::Task<> whenAll(std::vector<QCoro::Task<>> tasks);

// A copyable handle on one running task whose outcome any number of awaiters can read: each
// get() gives a fresh task that completes with a copy of the shared result or rethrows the
// shared failure. A failed task stays failed. Used for in-flight request sharing and cached
// loads. The outcome is kept while a handle or an awaiter exists; if every handle is dropped
// first, the task still runs to its end and its outcome is discarded.
template <typename T>
class SharedTask {
public:
    explicit SharedTask(QCoro::Task<T> task)
        : state_(std::make_shared<State>())
    {
        drive(state_, std::move(task));
    }

    [[nodiscard]] QCoro::Task<T> get() const { return awaitOutcome(state_); }
    [[nodiscard]] bool isDone() const { return state_->done; }

private:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        bool done = false;
        std::optional<Value> value;
        std::exception_ptr failure;
        std::vector<std::coroutine_handle<>> waiters;
    };

    // Suspends an awaiter until the shared task has finished.
    struct Completion {
        State* state;
        [[nodiscard]] bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const noexcept { }
    };

    // Holds the state only weakly so that a task nobody can read any more does not keep its
    // outcome alive.
    static QCoro::Task<> drive(std::weak_ptr<State> weakState, QCoro::Task<T> task)
    {
        std::optional<Value> value;
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                value.emplace();
            } else {
                value.emplace(co_await task);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        const std::shared_ptr<State> state = weakState.lock();
        if (!state) {
            co_return;
        }
        state->value = std::move(value);
        state->failure = failure;
        state->done = true;
        // Waiters may add new waiters while they run, so resume a detached list.
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(state->waiters, {});
        for (const std::coroutine_handle<> waiter : waiters) {
            waiter.resume();
        }
    }

    static QCoro::Task<T> awaitOutcome(std::shared_ptr<State> state)
    {
        co_await Completion{state.get()};
        if (state->failure) {
            std::rethrow_exception(state->failure);
        }
        if constexpr (!std::is_void_v<T>) {
            // A copy: QCoro 0.8's return_value(U&&) moves from an lvalue, which would empty the
            // shared value for every later awaiter.
            co_return T(*state->value);
        }
    }

    std::shared_ptr<State> state_;
};

// Starts fire-and-forget work. A failure that escapes the task is logged to "Main" as
// "Unhandled error in <errorContext>: <error text>", handed to the platform error hook
// (error_hooks.h) and never rethrown. The task keeps running
// if the context is destroyed first; the context is then never touched and the log line says
// that its owner is gone. Work without an owner passes a null context.
void spawn(QObject* context, QCoro::Task<> task, std::string errorContext);

}  // namespace ferrolin
