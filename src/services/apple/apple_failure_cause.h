#pragma once

#include <exception>

#include "models/failure_cause.h"

namespace ferrolin {

// The one reading of an App Store request's failure: the status and Retry-After of an
// AppleApiException, time-outs and network failures by type; only a failure without a type of
// its own is read from its text, and only for a rate limit ("HTTP 429", "RATE_LIMIT_EXCEEDED").
[[nodiscard]] FailureCause appleFailureCause(const std::exception_ptr& error);

}  // namespace ferrolin
