#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace ferrolin {

// A result that arrives from outside a coroutine (an event handler): one awaiter waits on
// result() until someone calls complete(). Copies share the one result. Complete it before the
// last copy goes, or its awaiter never resumes.
template <typename T>
class Completer {
public:
    // Gives the value once it is there; at most one awaiter at a time.
    [[nodiscard]] QCoro::Task<T> result() const { return awaitValue(state_); }

    // Resumes the awaiter at once, inside this call. Only the first value counts: later calls
    // change nothing and answer false.
    bool complete(T value)
    {
        if (state_->value) {
            return false;
        }
        state_->value.emplace(std::move(value));
        if (state_->waiter) {
            std::exchange(state_->waiter, {}).resume();
        }
        return true;
    }

    [[nodiscard]] bool isCompleted() const { return state_->value.has_value(); }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    struct Arrival {
        State* state;
        [[nodiscard]] bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiter = waiter; }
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
