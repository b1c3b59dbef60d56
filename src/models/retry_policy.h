#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "models/failure_cause.h"

namespace ferrolin {

// How often and after which wait one class of failures is tried again.
struct RetryRule {
    int maxRetries = 0;                               // retries after the first attempt; 0 never retries
    std::vector<std::chrono::milliseconds> delays{};  // by retry index, the last one repeating; none: no wait
    bool honoursRetryAfter = false;                   // the server's Retry-After replaces the table's wait

    bool operator==(const RetryRule&) const = default;
};

// The retries of one kind of request. The retry index counts every retry of the request so far,
// whatever failed before, so that mixed failures share one budget.
struct RetryPolicy {
    RetryRule rateLimited{};
    RetryRule transient{};
    RetryRule permanent{};
    // A Retry-After beyond this is cut to it, to keep the arithmetic sound.
    std::chrono::seconds longestRetryAfter{1'000'000'000};

    [[nodiscard]] const RetryRule& ruleFor(const FailureCause& cause) const;

    bool operator==(const RetryPolicy&) const = default;
};

// The wait before the next attempt after `retriesSoFar` retries, none when the policy gives up.
[[nodiscard]] std::optional<std::chrono::milliseconds> nextRetryDelay(const RetryPolicy& policy,
                                                                      const FailureCause& cause, int retriesSoFar);

}  // namespace ferrolin
