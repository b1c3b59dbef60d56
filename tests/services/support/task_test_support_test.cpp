#include "fakes/task_test_support.h"

#include <QTimer>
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

// Waits until the timer, which the test owns, next fires.
QCoro::Task<std::string> answerWhenDue(QTimer* due)
{
    co_await due;
    co_return "answer";
}

QCoro::Task<> failWhenDue(QTimer* due)
{
    co_await due;
    throw StateError("closed");
}

TEST(WaitFor, GivesUpAtTheDeadline)
{
    QTimer due;
    due.setSingleShot(true);
    due.start(std::chrono::hours(1));

    EXPECT_EQ(failureText([&due] { waitFor(answerWhenDue(&due), milliseconds(5)); }), "timed out waiting for task");
    EXPECT_EQ(failureText([&due] { waitFor(failWhenDue(&due), milliseconds(5)); }), "timed out waiting for task");

    // The abandoned tasks end when the timer fires, before the task awaited here: nothing of
    // them is left behind when the test ends.
    due.start(0);
    EXPECT_EQ(waitFor(answerWhenDue(&due)), "answer");
}

}  // namespace
}  // namespace ferrolin
