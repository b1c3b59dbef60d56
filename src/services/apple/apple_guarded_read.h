#pragma once

#include <exception>
#include <string>

#include <qcoro/qcorotask.h>

#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/apple/apple_log.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

// The outcome of a read whose failures must not reach the screens: any failure (but the owner's
// end) is logged under "AppleClient" as "<failurePrefix><error>" and gives an empty value.
template <typename T>
[[nodiscard]] QCoro::Task<T> emptyOnFailure(QCoro::Task<T> read, std::string failurePrefix,
                                            LogLevel level = LogLevel::error)
{
    std::exception_ptr failure;
    try {
        co_return co_await read;
    } catch (...) {
        rethrowIfOwnerDestroyed(std::current_exception());
        failure = std::current_exception();
    }
    logLine(level, kAppleLogComponent, failurePrefix + errorText(failure));
    co_return T{};
}

}  // namespace ferrolin
