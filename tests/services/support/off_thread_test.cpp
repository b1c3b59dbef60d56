#include "services/support/off_thread.h"

#include <QThread>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "foundation/errors.h"

namespace ferrolin {
namespace {

// Where the work ran and where the awaiter resumed, seen from the event thread.
QCoro::Task<std::string> threadsOfOneCall(QThread* eventThread)
{
    QCoro::Task<bool> elsewhere = offThread<bool>([eventThread] { return QThread::currentThread() != eventThread; });
    const bool ranElsewhere = co_await std::move(elsewhere);
    co_return std::string(ranElsewhere ? "elsewhere" : "here")
        + (QThread::currentThread() == eventThread ? ", back" : ", away");
}

TEST(OffThread, WorksOnAnotherThreadAndResumesOnTheEventThread)
{
    EXPECT_EQ(waitFor(threadsOfOneCall(QThread::currentThread())), "elsewhere, back");
}

TEST(OffThread, WhatTheWorkThrowsReachesTheAwaiter)
{
    QCoro::Task<int> failing = offThread<int>([]() -> int { throw FormatError("Template is empty."); });
    try {
        (void)waitFor(std::move(failing));
        ADD_FAILURE() << "no error";
    } catch (const FormatError& error) {
        EXPECT_EQ(error.message(), "Template is empty.");
    }
}

// The result is moved to the awaiter, never copied on the event thread: a type that cannot be
// copied comes through, and the bytes are the very ones the work made.
TEST(OffThread, TheResultIsMovedNotCopied)
{
    const char* made = nullptr;
    QCoro::Task<std::unique_ptr<std::string>> making = offThread<std::unique_ptr<std::string>>([&made] {
        auto text = std::make_unique<std::string>(1000, 'x');
        made = text->data();
        return text;
    });
    const std::unique_ptr<std::string> text = waitFor(std::move(making));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->data(), made);
    EXPECT_EQ(*text, std::string(1000, 'x'));
}

}  // namespace
}  // namespace ferrolin
