/*
 * Checks that a Completer holds one result shared by all its copies. The first complete() sets it
 * and returns true; later calls return false and change nothing. Awaiters already waiting resume
 * with the value in the order they began waiting, and only after complete() returns. A later
 * awaiter gets the value at once.
 */
#include "services/support/completer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"

namespace ferrolin {
namespace {

TEST(Completer, ResumesItsAwaiterWithTheFirstValueOnly)
{
    Completer<std::string> completer;
    QCoro::Task<std::string> waiting = completer.result();
    EXPECT_FALSE(completer.isCompleted());

    const Completer<std::string> copy = completer;
    EXPECT_TRUE(completer.complete("first"));
    EXPECT_FALSE(completer.complete("second"));
    EXPECT_TRUE(copy.isCompleted()) << "copies share the result";

    EXPECT_EQ(waitFor(std::move(waiting)), "first");
    EXPECT_EQ(waitFor(copy.result()), "first") << "a later awaiter gets it at once";
}

// Takes the Completer by value; the copy still sees the result the original is completed with.
QCoro::Task<> record(Completer<int> completer, std::vector<std::string>* log, std::string name)
{
    const int value = co_await completer.result();
    log->push_back(name + "=" + std::to_string(value));
}

TEST(Completer, ResumesEveryAwaiterInTurnAfterTheCompletingCallReturns)
{
    const Completer<int> completer;
    std::vector<std::string> log;
    QCoro::Task<> first = record(completer, &log, "first");
    QCoro::Task<> second = record(completer, &log, "second");

    completer.complete(7);
    log.push_back("completed");

    waitFor(std::move(first));
    waitFor(std::move(second));
    EXPECT_EQ(log, (std::vector<std::string>{"completed", "first=7", "second=7"}));
}

}  // namespace
}  // namespace ferrolin
