#include "services/support/completer.h"

#include <string>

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

}  // namespace
}  // namespace ferrolin
