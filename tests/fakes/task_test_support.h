#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "support/time_scale.h"

namespace ferrolin {

// QCoro::waitFor never returns when the task throws (the exception leaves the task's frame
// inside the event loop), so these runners keep the failure and rethrow it after the loop.
namespace detail {

template <typename T>
struct TaskOutcome {
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr failure;
};

// Stores the task's outcome and ends the wait, unless the wait has already given up (then the
// loop is gone and the outcome is dropped with the last reference).
template <typename T>
QCoro::Task<> collectOutcome(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome, QPointer<QEventLoop> loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value.emplace(true);
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
    if (loop) {
        loop->quit();
    }
}

template <typename T>
std::shared_ptr<TaskOutcome<T>> runUntilDone(QCoro::Task<T> task, std::chrono::milliseconds deadline)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    collectOutcome(std::move(task), outcome, QPointer<QEventLoop>(&loop));
    if (!outcome->done) {
        // The deadline is set for the plain Debug build; a slower build gets as much longer.
        timer.start(test::scaledBound(deadline));
        loop.exec();
    }
    if (!outcome->done) {
        throw std::runtime_error("timed out waiting for task");
    }
    if (outcome->failure) {
        std::rethrow_exception(outcome->failure);
    }
    return outcome;
}

}  // namespace detail

// Runs the event loop until the task completes and gives its result or rethrows its failure.
// Past the deadline (scaled for a slower build, test::scaledBound) it throws
// std::runtime_error("timed out waiting for task"); the task is then left running on its own.
template <typename T>
T waitFor(QCoro::Task<T> task, std::chrono::milliseconds deadline)
{
    return std::move(*detail::runUntilDone(std::move(task), deadline)->value);
}

// The one-argument form is constrained so that it wins over QCoro::waitFor, which argument-
// dependent lookup also finds for a QCoro::Task.
template <typename T>
requires(!std::is_void_v<T>) T waitFor(QCoro::Task<T>&& task)
{
    return waitFor(std::move(task), std::chrono::seconds(10));
}

inline void waitFor(QCoro::Task<> task, std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    detail::runUntilDone(std::move(task), deadline);
}

}  // namespace ferrolin
