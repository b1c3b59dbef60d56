#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <utility>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace ferrolin {

// Runs `work` on a pool thread and gives its result, or throws what it threw, to the awaiting
// coroutine back on the event thread. For pure work over values it owns (reading a picked file):
// it must not touch anything the event thread uses. Work that has started runs to its end even
// when the awaiting owner is gone by then; its result is then dropped.
template <typename T, typename Work>
QCoro::Task<T> offThread(Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_return co_await future;
}

}  // namespace ferrolin
