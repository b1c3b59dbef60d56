/*
 * Tests that TurnQueue lets one holder run at a time, in the order turns were taken. Dropping a
 * turn that was never awaited hands the queue on. Latch holds a holder inside its turn until the
 * test releases it, so the test controls when each turn ends.
 */
#include "services/support/turn_queue.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace ferrolin {
namespace {

// A one-shot gate that keeps at most one suspended coroutine and resumes it inline on release.
struct Latch {
    struct Awaiter {
        Latch* latch;
        // Once open, awaiting does not suspend at all.
        [[nodiscard]] bool await_ready() const noexcept { return latch->open; }
        void await_suspend(std::coroutine_handle<> handle) { latch->waiter = handle; }
        void await_resume() const noexcept { }
    };

    bool open = false;
    std::coroutine_handle<> waiter;
    void release()
    {
        open = true;
        if (waiter) {
            // The handle is cleared before the resume, so a release from inside the resumed
            // coroutine finds no waiter to resume twice.
            std::exchange(waiter, {}).resume();
        }
    }
};

// Takes its turn at once, then waits for it and for the latch before it logs.
QCoro::Task<> holder(TurnQueue* queue, Latch* latch, std::string name, std::vector<std::string>* log)
{
    // The turn is taken before the first suspension, so coroutines take turns in the order they
    // are created.
    const TurnQueue::Turn turn = queue->take();
    co_await turn.ready();
    log->push_back(name + " runs");
    co_await Latch::Awaiter{latch};
    log->push_back(name + " ends");
}

TEST(TurnQueue, TurnsRunOneAtATimeInTheOrderTaken)
{
    TurnQueue queue;
    std::vector<std::string> log;
    Latch first;
    Latch second;
    Latch third;
    // c's latch starts open, so c ends as soon as its turn comes.
    third.open = true;
    QCoro::Task<> a = holder(&queue, &first, "a", &log);
    QCoro::Task<> b = holder(&queue, &second, "b", &log);
    QCoro::Task<> c = holder(&queue, &third, "c", &log);

    // b's latch is open, but b still waits for its turn behind a.
    second.release();  // b may not run before a has ended
    EXPECT_EQ(log, (std::vector<std::string>{"a runs"}));
    first.release();
    // Releasing a resumes it inline, and the whole chain of turns then runs before release
    // returns.
    EXPECT_EQ(log, (std::vector<std::string>{"a runs", "a ends", "b runs", "b ends", "c runs", "c ends"}));
}

TEST(TurnQueue, ATurnDroppedUnawaitedLetsTheNextGo)
{
    TurnQueue queue;
    std::vector<std::string> log;
    Latch open;
    open.open = true;
    // An optional, so the test chooses the moment the unawaited turn is destroyed.
    std::optional<TurnQueue::Turn> skipped(queue.take());
    QCoro::Task<> next = holder(&queue, &open, "next", &log);
    EXPECT_TRUE(log.empty());
    skipped.reset();
    // Destroying the skipped turn let "next" run at once.
    EXPECT_EQ(log, (std::vector<std::string>{"next runs", "next ends"}));
}

}  // namespace
}  // namespace ferrolin
