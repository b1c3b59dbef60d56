#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "services/support/sleeper.h"

namespace ferrolin {

namespace detail {

template <typename T>
struct DeadlineRace {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr failure;
    std::coroutine_handle<> waiter;

    void finish()
    {
        if (done) {
            return;
        }
        done = true;
        if (waiter) {
            std::exchange(waiter, {}).resume();
        }
    }
};

template <typename T>
struct DeadlineAwaiter {
    DeadlineRace<T>* race;
    [[nodiscard]] bool await_ready() const noexcept { return race->done; }
    void await_suspend(std::coroutine_handle<> waiter) { race->waiter = waiter; }
    void await_resume() const noexcept { }
};

template <typename T>
QCoro::Task<> runRacedWork(std::shared_ptr<DeadlineRace<T>> race, QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr failure;
    try {
        value.emplace(co_await task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!race->done) {
        race->value = std::move(value);
        race->failure = failure;
        race->finish();
    }
}

template <typename T>
QCoro::Task<> runRaceClock(std::shared_ptr<DeadlineRace<T>> race, Sleeper& sleeper, std::chrono::milliseconds limit)
{
    co_await sleeper.sleep(limit);
    race->finish();
}

}  // namespace detail

// Awaits a running task for at most `limit`, as the sleeper measures it: gives its result,
// rethrows its failure, or gives none once the limit has passed first (the task then runs on and
// its outcome is dropped). A task that completes without suspending starts no wait at all. The
// sleeper must outlive the limit, not only the call.
template <typename T>
requires(!std::is_void_v<T>)
    [[nodiscard]] QCoro::Task<std::optional<T>> withinDeadline(QCoro::Task<T> task, Sleeper& sleeper,
                                                               std::chrono::milliseconds limit)
{
    auto race = std::make_shared<detail::DeadlineRace<T>>();
    detail::runRacedWork(race, std::move(task));
    if (!race->done) {
        detail::runRaceClock(race, sleeper, limit);
    }
    co_await detail::DeadlineAwaiter<T>{race.get()};
    if (race->failure) {
        std::rethrow_exception(race->failure);
    }
    co_return std::move(race->value);
}

}  // namespace ferrolin
