#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace ferrolin {

// Runs `work` on a pool thread and gives its result, or throws what it threw, to the awaiting
// coroutine back on the event thread. For pure work over values it owns (reading a picked file):
// it must not touch anything the event thread uses. Work that has started runs to its end even
// when the awaiting owner is gone by then; its result is then dropped. The result is moved to the
// event thread, never copied there: a large one (every row of a template) would hold the window.
template <typename T, typename Work>
QCoro::Task<T> offThread(Work work)
{
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, outcome, work = std::move(work)]() mutable {
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        // Finishing publishes the outcome to the event thread, which reads it only after this.
        promise->finish();
    });
    co_await future;
    if (outcome->failure) {
        std::rethrow_exception(outcome->failure);
    }
    co_return std::move(*outcome->value);
}

}  // namespace ferrolin
