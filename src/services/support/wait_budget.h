#pragma once

#include <chrono>

namespace ferrolin {

// The waiting one operation may do across all the retries of its requests, so that a store that
// keeps limiting the rate ends the operation in minutes rather than holding it for hours. Shared
// by the requests of the operation; lives on the event thread.
class WaitBudget {
public:
    explicit WaitBudget(std::chrono::milliseconds total)
        : remaining_(total)
    { }

    // Takes the wait from what remains; false, taking nothing, when it does not fit.
    [[nodiscard]] bool take(std::chrono::milliseconds wait)
    {
        if (wait > remaining_) {
            return false;
        }
        remaining_ -= wait;
        return true;
    }
    [[nodiscard]] std::chrono::milliseconds remaining() const { return remaining_; }

private:
    std::chrono::milliseconds remaining_;
};

}  // namespace ferrolin
