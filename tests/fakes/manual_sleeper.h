#pragma once

#include <chrono>
#include <coroutine>
#include <vector>

#include "services/support/sleeper.h"

namespace ferrolin {

// A Sleeper on a virtual clock that only a test moves: every wait stays pending until advance()
// carries the clock to its end, so a test can look at the state just before and just after a
// deadline. Waits end in the order of their deadlines (equal deadlines in the order they began).
class ManualSleeper : public Sleeper {
public:
    [[nodiscard]] QCoro::Task<> sleep(std::chrono::milliseconds delay) override;

    // Moves the clock forward and ends, one after another, the waits that fall due on the way.
    void advance(std::chrono::milliseconds by);

    [[nodiscard]] std::chrono::milliseconds elapsed() const { return now_; }
    [[nodiscard]] std::size_t pendingCount() const { return pending_.size(); }

private:
    struct Pending {
        std::chrono::milliseconds due;
        std::coroutine_handle<> waiter;
    };
    struct Wake {
        ManualSleeper* sleeper;
        std::chrono::milliseconds due;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { sleeper->pending_.push_back({due, waiter}); }
        void await_resume() const noexcept { }
    };

    std::chrono::milliseconds now_{0};
    std::vector<Pending> pending_;
};

}  // namespace ferrolin
