#include "services/support/off_thread.h"

#include <QThread>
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

}  // namespace
}  // namespace ferrolin
