#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ferrolin {

// A result that arrives once from outside a coroutine (a click, a closing page, a platform
// callback) and that any number of coroutines await. Copies share the one result; the first
// complete() wins. Awaiters resume from the event loop, never inside the call that completed
// it, so that the handler can finish (and its widgets go away) first. Complete it before the
// last copy goes, or its awaiters never resume.
template <typename T>
class Completer {
public:
    // Gives the value once it is there; a later awaiter gets it at once.
    [[nodiscard]] QCoro::Task<T> result() const { return awaitValue(state_); }

    // Only the first value counts: later calls change nothing and answer false.
    bool complete(T value) const
    {
        if (state_->value) {
            return false;
        }
        state_->value.emplace(std::move(value));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state = state_] {
                for (const std::coroutine_handle<> waiter : std::exchange(state->waiters, {})) {
                    waiter.resume();
                }
            },
            Qt::QueuedConnection);
        return true;
    }

    [[nodiscard]] bool isCompleted() const { return state_->value.has_value(); }

private:
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };
    // An awaiter that comes while earlier ones still wait for their turn waits behind them, so
    // awaiters resume in the order they came.
    struct Arrival {
        State* state;
        [[nodiscard]] bool await_ready() const noexcept { return state->value.has_value() && state->waiters.empty(); }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const noexcept { }
    };

    static QCoro::Task<T> awaitValue(std::shared_ptr<State> state)
    {
        co_await Arrival{state.get()};
        // A copy: QCoro 0.8 moves out of an lvalue given to co_return.
        co_return T(*state->value);
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace ferrolin
