#pragma once

#include <chrono>
#include <exception>
#include <string>

#include <qcoro/qcorotask.h>

#include "fakes/task_test_support.h"
#include "services/support/sleeper.h"

// For tests that act while a fake server holds requests: started requests must reach the server
// before the test acts, and the held tasks' failures are read as text once they are let go.

namespace ferrolin::test {

// The text of the task's failure; "no failure" when it completes.
template <typename T>
std::string failureOf(QCoro::Task<T> task)
{
    try {
        waitFor(std::move(task));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

// Lets the event loop run a few turns, so that started requests reach the server.
inline void settle()
{
    using namespace std::chrono_literals;
    VirtualSleeper turns;
    for (int turn = 0; turn < 5; ++turn) {
        waitFor(turns.sleep(0ms));
    }
}

}  // namespace ferrolin::test
