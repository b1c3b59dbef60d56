/*
 * Picks the retry rule for a failure's class and turns it into the wait before the next attempt. A
 * spent budget comes first, then a positive Retry-After, then the delay table.
 */
#include "models/retry_policy.h"

#include <algorithm>

namespace ferrolin {

const RetryRule& RetryPolicy::ruleFor(const FailureCause& cause) const
{
    switch (retryClassOf(cause)) {
    case RetryClass::rateLimited:
        return rateLimited;
    case RetryClass::transient:
        return transient;
    case RetryClass::permanent:
        break;
    }
    return permanent;
}

std::optional<std::chrono::milliseconds> nextRetryDelay(const RetryPolicy& policy, const FailureCause& cause,
                                                        int retriesSoFar)
{
    const RetryRule& rule = policy.ruleFor(cause);
    if (retriesSoFar >= rule.maxRetries) {
        return std::nullopt;
    }
    if (rule.honoursRetryAfter && cause.retryAfter && *cause.retryAfter > std::chrono::seconds::zero()) {
        return std::min(*cause.retryAfter, policy.longestRetryAfter);
    }
    if (rule.delays.empty()) {
        return std::chrono::milliseconds::zero();
    }
    const auto last = static_cast<int>(rule.delays.size()) - 1;
    // Example: with delays {1s, 5s}, retriesSoFar 3 takes index 1, so 5s repeats. A negative count
    // takes index 0.
    return rule.delays[static_cast<std::size_t>(std::clamp(retriesSoFar, 0, last))];
}

}  // namespace ferrolin
