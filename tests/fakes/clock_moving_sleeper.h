#pragma once

#include <chrono>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "services/support/sleeper.h"

namespace ferrolin {

// A VirtualSleeper that also moves a FixedClock by every wait, so that a run slowed by long waits
// (rate limits, retries) passes in virtual time while its clock shows how long it took.
class ClockMovingSleeper : public Sleeper {
public:
    // The clock is not owned and must outlive the sleeper.
    explicit ClockMovingSleeper(FixedClock& clock)
        : clock_(clock)
    { }

    [[nodiscard]] QCoro::Task<> sleep(std::chrono::milliseconds delay) override
    {
        clock_.advanceSeconds(std::chrono::duration_cast<std::chrono::seconds>(delay).count());
        co_await inner_.sleep(delay);
    }

private:
    FixedClock& clock_;
    VirtualSleeper inner_;
};

}  // namespace ferrolin
