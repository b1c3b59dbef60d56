#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/errors.h"

class QObject;

namespace ferrolin {

namespace detail {

// The outcome of a finished task, kept so that a coroutine can act on either before passing it on.
template <typename T>
struct Settled {
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr failure;
};

template <typename T>
QCoro::Task<Settled<T>> settle(QCoro::Task<T> task)
{
    Settled<T> settled;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            settled.value.emplace();
        } else {
            settled.value.emplace(co_await task);
        }
    } catch (...) {
        settled.failure = std::current_exception();
    }
    co_return settled;
}

}  // namespace detail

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
// shared failure; the one reader left when no handle remains gets the result itself, uncopied.
// A failed task stays failed. Used for in-flight request sharing and cached loads. The outcome
// is kept while a handle or an awaiter exists; if every handle is dropped first, the task still
// runs to its end and its outcome is discarded.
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
        detail::Settled<T> settled = co_await detail::settle(std::move(task));
        std::shared_ptr<State> state = weakState.lock();
        if (!state) {
            co_return;
        }
        state->value = std::move(settled.value);
        state->failure = settled.failure;
        state->done = true;
        // Waiters may add new waiters while they run, so resume a detached list. The waiters
        // hold the state themselves: without this reference the last of them can tell that it
        // is the last reader.
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(state->waiters, {});
        state.reset();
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
            // With no handle and no other awaiter left, nobody can read the value after this
            // one, so it moves. Otherwise a copy: QCoro 0.8's return_value(U&&) moves from an
            // lvalue, which would empty the shared value for every later awaiter.
            if (state.use_count() == 1) {
                co_return std::move(*state->value);
            }
            co_return T(*state->value);
        }
    }

    std::shared_ptr<State> state_;
};

// Thrown inside a coroutine that resumed after the object it belongs to was destroyed: it unwinds
// the coroutine's callers without touching the object. Text form: "<owner> was destroyed while
// its work was running."
class OwnerDestroyedError : public MessageError {
public:
    explicit OwnerDestroyedError(const std::string& owner)
        : MessageError(owner + " was destroyed while its work was running.")
    { }
};

// True for an OwnerDestroyedError (false for no error): such a failure is never retried, reported or turned into an
// outcome.
[[nodiscard]] bool isOwnerDestroyed(const std::exception_ptr& error);
// For catch-all handlers that go on after a failure: lets an OwnerDestroyedError unwind on.
void rethrowIfOwnerDestroyed(const std::exception_ptr& error);

// The liveness of an object whose member coroutines may outlive it. A QCoro task cannot be
// cancelled, so a coroutine takes a token before its first co_await and checks it after every
// co_await, before it touches a member; once the owner is gone the check throws
// OwnerDestroyedError. Declare the member last, so that it dies first.
class Liveness {
public:
    class Token {
    public:
        [[nodiscard]] bool alive() const { return !state_.expired(); }
        // Throws OwnerDestroyedError when the owner is gone.
        void check() const
        {
            if (!alive()) {
                throw OwnerDestroyedError(owner_);
            }
        }

    private:
        friend class Liveness;
        Token(std::weak_ptr<const char> state, const char* owner)
            : state_(std::move(state))
            , owner_(owner)
        { }
        std::weak_ptr<const char> state_;
        const char* owner_;
    };

    explicit Liveness(const char* owner)
        : owner_(owner)
    { }
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;

    [[nodiscard]] Token token() const { return Token(state_, owner_); }

private:
    std::shared_ptr<const char> state_ = std::make_shared<const char>('\0');
    const char* owner_;
};

// Requests of the same key that overlap share one task: the first starts it, later ones join it
// while it runs. The one clean-up rule: an entry leaves the table the moment its task ends,
// whether it succeeded or failed, so a finished request is never joined and the next call starts
// afresh (callers keep results they want to reuse in a cache of their own). The table may be
// destroyed while tasks run; they then finish without touching it.
template <typename Key, typename T>
class InFlight {
public:
    // Joins the running task of the key, or starts one with `start()` (a callable giving a
    // QCoro::Task<T>) and shares it.
    template <typename Start>
    [[nodiscard]] QCoro::Task<T> share(const Key& key, Start&& start)
    {
        if (const auto found = state_->entries.find(key); found != state_->entries.end()) {
            return found->second.task.get();
        }
        const std::uint64_t id = ++state_->nextId;
        const SharedTask<T> started(runThenForget(state_, key, id, std::forward<Start>(start)()));
        // A task that ended without suspending has nothing to share.
        if (!started.isDone()) {
            state_->entries.insert_or_assign(key, Entry{id, started});
        }
        return started.get();
    }

    [[nodiscard]] bool isRunning(const Key& key) const { return state_->entries.contains(key); }
    [[nodiscard]] std::size_t size() const { return state_->entries.size(); }

private:
    struct Entry {
        std::uint64_t id;
        SharedTask<T> task;
    };
    struct State {
        std::map<Key, Entry> entries;
        std::uint64_t nextId = 0;
    };
    static QCoro::Task<T> runThenForget(std::weak_ptr<State> weakState, Key key, std::uint64_t id, QCoro::Task<T> task)
    {
        detail::Settled<T> settled = co_await detail::settle(std::move(task));
        if (const std::shared_ptr<State> state = weakState.lock()) {
            // Only this task's own entry: a later task of the same key may have replaced it.
            if (const auto found = state->entries.find(key); found != state->entries.end() && found->second.id == id) {
                state->entries.erase(found);
            }
        }
        if (settled.failure) {
            std::rethrow_exception(settled.failure);
        }
        if constexpr (!std::is_void_v<T>) {
            co_return std::move(*settled.value);
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Starts fire-and-forget work. A failure that escapes the task is logged to "Main" as
// "Unhandled error in <errorContext>: <error text>", handed to the platform error hook
// (error_hooks.h) and never rethrown. The task keeps running
// if the context is destroyed first; the context is then never touched and the log line says
// that its owner is gone. Work without an owner passes a null context, which is allowed only for
// calls on objects that the application scope outlives (say so where it is used); a service's
// own coroutines check their Liveness instead.
void spawn(QObject* context, QCoro::Task<> task, std::string errorContext);

}  // namespace ferrolin
