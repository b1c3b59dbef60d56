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

// A result that arrives once, from a click or a closing page, and that any number of coroutines
// await. The first complete() wins. Awaiters resume from the event loop, never inside the
// handler that completed it, so that handler can finish before its widgets go away.
template <typename T>
class OneShot {
public:
    OneShot()
        : state_(std::make_shared<State>())
    { }

    void complete(T value) const
    {
        if (state_->value) {
            return;
        }
        state_->value.emplace(std::move(value));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state = state_] {
                for (std::coroutine_handle<> waiter : std::exchange(state->waiters, {})) {
                    waiter.resume();
                }
            },
            Qt::QueuedConnection);
    }

    [[nodiscard]] bool isDone() const { return state_->value.has_value(); }
    [[nodiscard]] QCoro::Task<T> wait() const { return waitFor(state_); }

private:
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Arrival {
        State* state;
        [[nodiscard]] bool await_ready() const noexcept { return state->value.has_value() && state->waiters.empty(); }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        void await_resume() const noexcept { }
    };

    static QCoro::Task<T> waitFor(std::shared_ptr<State> state)
    {
        co_await Arrival{state.get()};
        T result = *state->value;
        co_return result;
    }

    std::shared_ptr<State> state_;
};

}  // namespace ferrolin
