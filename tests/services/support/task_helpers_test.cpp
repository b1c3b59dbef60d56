/*
 * Tests the coroutine helpers: whenAll, SharedTask, spawn, InFlight and Liveness. Steps drives the
 * tests. Each zero-length VirtualSleeper sleep is one event-loop turn, so the turn count given to
 * a step fixes when it ends relative to the others, and finished() keeps that order. The tests
 * compare the input order of results and failures with that finishing order.
 */
#include "services/support/task_helpers.h"

#include <QObject>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/held_request_support.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/support/sleeper.h"

namespace ferrolin {
namespace {

// Work that finishes after a number of event-loop turns and notes when it did.
class Steps {
public:
    QCoro::Task<std::string> value(std::string value, int turns)
    {
        // With zero turns nothing suspends, so the value is ready as soon as the task is made.
        co_await pass(turns);
        finished_.push_back(value);
        co_return value;
    }

    // Throws Exception, whose text reads "Exception: <message>" in failureOf; action throws
    // StateError, whose text reads "Bad state: <name>".
    QCoro::Task<std::string> failure(std::string message, int turns)
    {
        co_await pass(turns);
        finished_.push_back(message);
        throw Exception(message);
    }

    QCoro::Task<> action(std::string name, int turns, bool fails)
    {
        co_await pass(turns);
        finished_.push_back(name);
        if (fails) {
            throw StateError(name);
        }
    }

    QCoro::Task<> pass(int turns)
    {
        for (int turn = 0; turn < turns; ++turn) {
            // Each zero-length sleep yields once to the event loop.
            co_await sleeper_.sleep(std::chrono::milliseconds(0));
        }
    }

    [[nodiscard]] const std::vector<std::string>& finished() const { return finished_; }

private:
    // Each Steps has its own sleeper, so tests do not share state.
    VirtualSleeper sleeper_;
    std::vector<std::string> finished_;
};

// Turn counts 3, 2, 1, 0 make the tasks end in reverse order, yet the results come back in input
// order.
TEST(WhenAll, RunsTogetherAndGivesResultsInInputOrder)
{
    Steps steps;
    std::vector<QCoro::Task<std::string>> tasks;
    tasks.push_back(steps.value("1", 3));
    tasks.push_back(steps.value("2", 2));
    tasks.push_back(steps.value("3", 1));
    tasks.push_back(steps.value("4", 0));

    EXPECT_EQ(waitFor(whenAll(std::move(tasks))), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(steps.finished(), (std::vector<std::string>{"4", "3", "2", "1"}));
}

// "third" fails first in time, but "second" comes first in input order and is the one rethrown.
// "4" takes four turns and still finishes, so whenAll waits for every task before throwing.
TEST(WhenAll, WaitsForAllThenRethrowsTheFirstFailureInInputOrder)
{
    Steps steps;
    std::vector<QCoro::Task<std::string>> tasks;
    tasks.push_back(steps.value("1", 2));
    tasks.push_back(steps.failure("second", 3));
    tasks.push_back(steps.failure("third", 1));
    tasks.push_back(steps.value("4", 4));

    EXPECT_EQ(test::failureOf(whenAll(std::move(tasks))), "Exception: second");
    EXPECT_EQ(steps.finished(), (std::vector<std::string>{"third", "1", "second", "4"}));
}

TEST(WhenAll, VoidTasksWaitForAllAndRethrowTheFirstFailure)
{
    Steps steps;
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(steps.action("a", 2, false));
    tasks.push_back(steps.action("b", 3, true));
    tasks.push_back(steps.action("c", 1, true));

    // "c" fails first in time, but "b" is rethrown because it comes first in input order.
    EXPECT_EQ(test::failureOf(whenAll(std::move(tasks))), "Bad state: b");
    EXPECT_EQ(steps.finished(), (std::vector<std::string>{"c", "a", "b"}));

    std::vector<QCoro::Task<>> fine;
    fine.push_back(steps.action("d", 1, false));
    EXPECT_NO_THROW(waitFor(whenAll(std::move(fine))));
    // An empty list completes at once without throwing.
    EXPECT_NO_THROW(waitFor(whenAll(std::vector<QCoro::Task<>>{})));
}

// Awaits the shared task and keeps what it saw.
QCoro::Task<std::string> readShared(SharedTask<std::string> shared)
{
    // Turns a failure into its text, so several readers can be gathered with whenAll and compared.
    try {
        co_return co_await shared.get();
    } catch (const std::exception& error) {
        co_return std::string(error.what());
    }
}

// The step logs itself once, so the shared task runs a single time whatever the number of readers.
TEST(SharedTask, EveryAwaiterGetsTheOneResult)
{
    Steps steps;
    // A text, not a number: every awaiter must get a copy, none may take the value away.
    const SharedTask<std::string> shared(steps.value("rates", 2));
    // The step needs two turns, so the task is not done yet.
    EXPECT_FALSE(shared.isDone());

    std::vector<QCoro::Task<std::string>> readers;
    readers.push_back(readShared(shared));
    readers.push_back(readShared(shared));

    EXPECT_EQ(waitFor(whenAll(std::move(readers))), (std::vector<std::string>{"rates", "rates"}));
    EXPECT_TRUE(shared.isDone());
    // A read after completion gets the same value again.
    EXPECT_EQ(waitFor(readShared(shared)), "rates");
    EXPECT_EQ(steps.finished(), (std::vector<std::string>{"rates"}));
}

TEST(SharedTask, AFailureStaysFailedForEveryAwaiter)
{
    Steps steps;
    // The failure is kept and rethrown to every reader, including one that arrives after it ended.
    const SharedTask<std::string> shared(steps.failure("no rates", 1));

    std::vector<QCoro::Task<std::string>> readers;
    readers.push_back(readShared(shared));
    readers.push_back(readShared(shared));

    EXPECT_EQ(waitFor(whenAll(std::move(readers))),
              (std::vector<std::string>{"Exception: no rates", "Exception: no rates"}));
    EXPECT_EQ(waitFor(readShared(shared)), "Exception: no rates");
    EXPECT_EQ(steps.finished(), (std::vector<std::string>{"no rates"}));
}

TEST(SharedTask, VoidTasksShareCompletionAndFailure)
{
    Steps steps;
    const SharedTask<void> done(steps.action("saved", 1, false));
    const SharedTask<void> failed(steps.action("lost", 1, true));

    waitFor(done.get());
    // A second wait on a finished void task completes without throwing.
    EXPECT_NO_THROW(waitFor(done.get()));
    EXPECT_TRUE(done.isDone());
    EXPECT_EQ(test::failureOf(failed.get()), "Bad state: lost");
    EXPECT_EQ(test::failureOf(failed.get()), "Bad state: lost");
}

TEST(SharedTask, ATaskThatFinishedAtOnceIsDoneAtOnce)
{
    Steps steps;
    const SharedTask<std::string> shared(steps.value("at once", 0));

    // Zero turns: the task ended while the SharedTask was being built.
    EXPECT_TRUE(shared.isDone());
    EXPECT_EQ(waitFor(shared.get()), "at once");
    EXPECT_EQ(waitFor(shared.get()), "at once");
}

TEST(Spawn, LogsAFailureThatEscapes)
{
    ScopedLogCapture capture;
    Steps steps;
    QObject owner;

    // A failure that escapes is logged at error level under "Main", with the description given
    // here. The successful action logs nothing, and a null owner is accepted.
    spawn(&owner, steps.action("refresh", 1, true), "refreshing prices");
    spawn(&owner, steps.action("quiet", 1, false), "saving settings");
    spawn(nullptr, steps.action("report", 1, true), "sending a usage event");
    // Three turns are more than the one each spawned action needs.
    waitFor(steps.pass(3));

    EXPECT_EQ(capture.sink().lines(),
              (std::vector<CapturingLogSink::Line>{
                  {LogLevel::error, "Main", "Unhandled error in refreshing prices: Bad state: refresh"},
                  {LogLevel::error, "Main", "Unhandled error in sending a usage event: Bad state: report"}}));
}

// The owner dies before the action fails. The log line gains a note saying so, and nothing reads
// the destroyed owner.
TEST(Spawn, OutlivesItsContextWithoutTouchingIt)
{
    ScopedLogCapture capture;
    Steps steps;
    auto owner = std::make_unique<QObject>();

    spawn(owner.get(), steps.action("sync", 1, true), "syncing the catalogue");
    owner.reset();
    waitFor(steps.pass(3));

    EXPECT_EQ(capture.sink().messages("Main"),
              (std::vector<std::string>{"Unhandled error in syncing the catalogue: Bad state: sync "
                                        "(its owner was already destroyed)"}));
}

TEST(InFlight, SharesARunningTaskAndForgetsItWhenItEnds)
{
    Steps steps;
    InFlight<std::string, std::string> inFlight;
    int started = 0;
    // Builds a factory that counts its calls, so the test can see whether share started a task or
    // joined one.
    const auto start = [&](std::string value, int turns) {
        return [&steps, &started, value, turns] {
            ++started;
            return steps.value(value, turns);
        };
    };

    QCoro::Task<std::string> first = inFlight.share("USD", start("usd-1", 2));
    // USD is already running, so this factory is never called and the reader joins "usd-1".
    QCoro::Task<std::string> joined = inFlight.share("USD", start("never", 1));
    QCoro::Task<std::string> other = inFlight.share("EUR", start("eur", 1));
    EXPECT_TRUE(inFlight.isRunning("USD"));
    // Two keys are running, USD and EUR.
    EXPECT_EQ(inFlight.size(), 2u);

    EXPECT_EQ(waitFor(std::move(first)), "usd-1");
    EXPECT_EQ(waitFor(std::move(joined)), "usd-1");
    EXPECT_EQ(waitFor(std::move(other)), "eur");
    EXPECT_EQ(started, 2);
    // Ended tasks leave the table at once: the next call starts afresh.
    EXPECT_EQ(inFlight.size(), 0u);
    EXPECT_EQ(waitFor(inFlight.share("USD", start("usd-2", 1))), "usd-2");
    EXPECT_EQ(started, 3);
}

TEST(InFlight, AFailureIsSharedAndThenForgotten)
{
    Steps steps;
    InFlight<std::string, std::string> inFlight;
    // The second factory is never called; the joined reader gets the same failure.
    QCoro::Task<std::string> first = inFlight.share("USD", [&] { return steps.failure("down", 1); });
    QCoro::Task<std::string> joined = inFlight.share("USD", [&] { return steps.value("never", 1); });

    EXPECT_EQ(test::failureOf(std::move(first)), "Exception: down");
    EXPECT_EQ(test::failureOf(std::move(joined)), "Exception: down");
    EXPECT_EQ(inFlight.size(), 0u);
    EXPECT_EQ(waitFor(inFlight.share("USD", [&] { return steps.value("up", 1); })), "up");
}

TEST(InFlight, ATableDestroyedWhileItsTaskRunsIsNotTouched)
{
    Steps steps;
    auto inFlight = std::make_unique<InFlight<std::string, std::string>>();
    QCoro::Task<std::string> running = inFlight->share("USD", [&] { return steps.value("late", 2); });
    // The table is gone while its task still runs; the task must still deliver its value.
    inFlight.reset();

    EXPECT_EQ(waitFor(std::move(running)), "late");
}

// A value that counts the copies made of it, all copies together.
struct Counted {
    explicit Counted(std::string value)
        : text(std::move(value))
    { }
    // Copies share one counter and add to it on each copy or copy assignment. Moves are defaulted
    // and count nothing.
    Counted(const Counted& other)
        : text(other.text)
        , copies(other.copies)
    {
        ++*copies;
    }
    Counted& operator=(const Counted& other)
    {
        text = other.text;
        copies = other.copies;
        ++*copies;
        return *this;
    }
    Counted(Counted&&) noexcept = default;
    Counted& operator=(Counted&&) noexcept = default;
    ~Counted() = default;

    std::string text;
    // Every new Counted starts its own counter at zero.
    std::shared_ptr<int> copies = std::make_shared<int>(0);
};

QCoro::Task<Counted> countedAfterATurn(Steps& steps, std::string text)
{
    co_await steps.pass(1);
    co_return Counted(std::move(text));
}

// A result awaited by its only reader arrives with zero copies, so it was moved rather than
// copied. Joined readers each get the value.
TEST(InFlight, ALoneReaderGetsTheResultUncopiedWhileSharedReadersEachGetIt)
{
    Steps steps;
    InFlight<std::string, Counted> inFlight;
    const Counted alone = waitFor(inFlight.share("USD", [&] { return countedAfterATurn(steps, "usd"); }));
    EXPECT_EQ(alone.text, "usd");
    EXPECT_EQ(*alone.copies, 0);

    QCoro::Task<Counted> first = inFlight.share("EUR", [&] { return countedAfterATurn(steps, "eur"); });
    QCoro::Task<Counted> joined = inFlight.share("EUR", [&] { return countedAfterATurn(steps, "never"); });
    EXPECT_EQ(waitFor(std::move(first)).text, "eur");
    EXPECT_EQ(waitFor(std::move(joined)).text, "eur");

    // A handle kept for later reads keeps the value for each of them.
    const SharedTask<Counted> kept(countedAfterATurn(steps, "kept"));
    EXPECT_EQ(waitFor(kept.get()).text, "kept");
    EXPECT_EQ(waitFor(kept.get()).text, "kept");
}

// A service whose coroutine checks its liveness after its wait.
class Service {
public:
    explicit Service(Steps& steps)
        : steps_(steps)
    { }

    QCoro::Task<std::string> work()
    {
        // The token is taken before the wait, while the Service is surely alive.
        const Liveness::Token alive = liveness_.token();
        co_await steps_.pass(2);
        // Throws after the wait if the Service was destroyed meanwhile, before name_ is read.
        alive.check();
        co_return name_;
    }

private:
    Steps& steps_;
    std::string name_ = "done";
    Liveness liveness_{"Service"};
};

TEST(Liveness, ACoroutineResumingAfterItsOwnerDiedThrowsWithoutTouchingIt)
{
    Steps steps;
    auto service = std::make_unique<Service>(steps);
    EXPECT_EQ(waitFor(service->work()), "done");

    // Starts the work and destroys its owner while the work waits in its two turns.
    QCoro::Task<std::string> running = service->work();
    service.reset();

    EXPECT_EQ(test::failureOf(std::move(running)), "Service was destroyed while its work was running.");
}

}  // namespace
}  // namespace ferrolin
