#include "fakes/manual_sleeper.h"

#include <algorithm>

namespace ferrolin {

QCoro::Task<> ManualSleeper::sleep(std::chrono::milliseconds delay)
{
    co_await Wake{this, now_ + delay};
}

void ManualSleeper::advance(std::chrono::milliseconds by)
{
    const std::chrono::milliseconds target = now_ + by;
    while (true) {
        // A resumed waiter may start new waits, so look for the next one afresh each time.
        const auto next = std::ranges::min_element(pending_, {}, &Pending::due);
        if (next == pending_.end() || next->due > target) {
            break;
        }
        now_ = next->due;
        const std::coroutine_handle<> waiter = next->waiter;
        pending_.erase(next);
        waiter.resume();
    }
    now_ = target;
}

}  // namespace ferrolin
