/*
 * Checks the two Sleeper kinds. VirtualSleeper records each requested wait and resumes without
 * real time passing, while TimerSleeper really suspends on the event loop.
 */
#include "services/support/sleeper.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

using std::chrono::milliseconds;

QCoro::Task<> napTwice(Sleeper* sleeper, std::string name, milliseconds delay, std::vector<std::string>* log)
{
    // The log entry comes only after each sleep resumes, so the log shows the order in which
    // sleeps ended.
    co_await sleeper->sleep(delay);
    log->push_back(name + "1");
    co_await sleeper->sleep(delay);
    log->push_back(name + "2");
}

// An hour-long sleep ends well inside the 1000 ms deadline. The interleaving a1, b1, a2, b2 shows
// that wait lengths do not decide the resume order.
TEST(VirtualSleeper, RecordsWaitsWhileConcurrentTasksInterleave)
{
    VirtualSleeper sleeper;
    std::vector<std::string> log;
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(napTwice(&sleeper, "a", std::chrono::hours(1), &log));
    tasks.push_back(napTwice(&sleeper, "b", milliseconds(250), &log));

    // Both tasks are suspended in their first sleep, so nothing has been logged yet.
    EXPECT_TRUE(log.empty());
    waitFor(whenAll(std::move(tasks)), milliseconds(1000));

    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
    // Waits are recorded in the order they were asked for, with their full lengths.
    EXPECT_EQ(sleeper.waits(),
              (std::vector<milliseconds>{std::chrono::hours(1), milliseconds(250), std::chrono::hours(1),
                                         milliseconds(250)}));
}

TEST(TimerSleeper, WaitsOnTheEventLoop)
{
    TimerSleeper sleeper;
    QCoro::Task<> nap = sleeper.sleep(milliseconds(1));

    // Even a 1 ms wait has not finished when sleep() returns; it needs the event loop.
    EXPECT_FALSE(nap.isReady());
    waitFor(std::move(nap));
}

}  // namespace
}  // namespace ferrolin
