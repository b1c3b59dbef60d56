#include "services/support/sleeper.h"

#include <qcoro/qcorotimer.h>

namespace ferrolin {

QCoro::Task<> TimerSleeper::sleep(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
}

QCoro::Task<> VirtualSleeper::sleep(std::chrono::milliseconds delay)
{
    waits_.push_back(delay);
    // A zero-length timer fires on the next event-loop turn, which lets other tasks run.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

}  // namespace ferrolin
