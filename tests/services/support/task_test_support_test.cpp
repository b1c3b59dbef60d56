#include "fakes/task_test_support.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

using std::chrono::milliseconds;

QCoro::Task<std::string> answerAfter(milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    co_return "answer";
}

QCoro::Task<> failAfter(milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    throw StateError("closed");
}

std::string failureText(const std::function<void()>& wait)
{
    try {
        wait();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}

TEST(WaitFor, GivesTheResultOrRethrowsTheFailure)
{
    EXPECT_EQ(waitFor(answerAfter(milliseconds(1))), "answer");
    EXPECT_EQ(waitFor(answerAfter(milliseconds(1)), milliseconds(1000)), "answer");
    EXPECT_EQ(failureText([] { waitFor(failAfter(milliseconds(1))); }), "Bad state: closed");
}

TEST(WaitFor, GivesUpAtTheDeadline)
{
    EXPECT_EQ(failureText([] { waitFor(answerAfter(std::chrono::hours(1)), milliseconds(5)); }),
              "timed out waiting for task");
    EXPECT_EQ(failureText([] { waitFor(failAfter(std::chrono::hours(1)), milliseconds(5)); }),
              "timed out waiting for task");
}

}  // namespace
}  // namespace ferrolin
