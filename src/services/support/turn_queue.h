#pragma once

#include <coroutine>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace ferrolin {

// Hands out turns in the order they are taken. A holder awaits `ready()` and proceeds once every
// earlier turn has ended; a turn ends when its Turn object is destroyed, whether or not it was
// awaited. Single-threaded: the next holder is resumed inside the destructor of the turn before.
class TurnQueue {
    struct State {
        std::uint64_t next = 0;
        std::uint64_t serving = 0;
        std::set<std::uint64_t> ended;
        std::map<std::uint64_t, std::coroutine_handle<>> waiting;
    };

public:
    class Turn {
    public:
        struct Awaiter {
            State* state;
            std::uint64_t number;
            [[nodiscard]] bool await_ready() const noexcept { return state->serving == number; }
            void await_suspend(std::coroutine_handle<> waiter) { state->waiting.emplace(number, waiter); }
            void await_resume() const noexcept { }
        };

        Turn(Turn&& other) noexcept
            : state_(std::move(other.state_))
            , number_(other.number_)
        { }
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

        [[nodiscard]] Awaiter ready() const { return Awaiter{state_.get(), number_}; }

    private:
        friend class TurnQueue;
        Turn(std::shared_ptr<State> state, std::uint64_t number)
            : state_(std::move(state))
            , number_(number)
        { }

        std::shared_ptr<State> state_;
        std::uint64_t number_;
    };

    // Reserves the next turn at once, before the caller first suspends.
    [[nodiscard]] Turn take() { return Turn(state_, state_->next++); }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace ferrolin
