#include "services/support/sleeper.h"

#include <utility>

#include <qcoro/qcorotimer.h>

namespace ferrolin {

QCoro::Task<> TimerSleeper::sleep(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
}

QCoro::Task<> VirtualSleeper::sleep(std::chrono::milliseconds delay)
{
    return sleepOnBehalfOf(delay, std::string());
}

QCoro::Task<> VirtualSleeper::sleepOnBehalfOf(std::chrono::milliseconds delay, std::string operation)
{
    waits_.push_back(delay);
    owners_.push_back(std::move(operation));
    // A zero-length timer fires on the next event-loop turn, which lets other tasks run.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

}  // namespace ferrolin
