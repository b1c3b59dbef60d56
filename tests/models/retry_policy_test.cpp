/*
 * Tests the retry policy in two steps. retryClassOf sorts a failure into rate-limited, transient
 * or permanent. nextRetryDelay picks the rule for that class and returns the wait before the next
 * attempt, or nothing once the rule's retry budget is spent.
 */
#include "models/retry_policy.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

FailureCause status(int code, std::optional<std::chrono::seconds> retryAfter = std::nullopt)
{
    // Builds an HTTP status failure; retryAfter, when given, carries a wait sent by the server.
    return FailureCause{.kind = FailureKind::httpStatus, .httpStatus = code, .retryAfter = retryAfter};
}

FailureCause ofKind(FailureKind kind)
{
    return FailureCause{.kind = kind};
}

TEST(RetryPolicy, ClassifiesFailuresOnce)
{
    struct Case {
        std::string name;
        FailureCause cause;
        RetryClass expected;
    };
    // 429 and the rateLimited kind are rate limits. 408, 409, 500 to 599, timeouts and network
    // errors are transient. 400, 401, 404, 600 and any other kind are permanent.
    const std::vector<Case> cases{
        {"429", status(429), RetryClass::rateLimited},
        {"a rate limit without a status", ofKind(FailureKind::rateLimited), RetryClass::rateLimited},
        {"408", status(408), RetryClass::transient},
        {"409", status(409), RetryClass::transient},
        {"500", status(500), RetryClass::transient},
        {"599", status(599), RetryClass::transient},
        {"time-out", ofKind(FailureKind::timeout), RetryClass::transient},
        {"network", ofKind(FailureKind::network), RetryClass::transient},
        {"400", status(400), RetryClass::permanent},
        {"401", status(401), RetryClass::permanent},
        {"404", status(404), RetryClass::permanent},
        {"600", status(600), RetryClass::permanent},
        {"anything else", ofKind(FailureKind::other), RetryClass::permanent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(retryClassOf(c.cause), c.expected);
    }
}

TEST(RetryPolicy, GivesTheWaitBeforeTheNextAttemptOrGivesUp)
{
    // Rate limits honour Retry-After, capped at 3600s by longestRetryAfter; transient failures
    // ignore it, and permanent ones get a default rule.
    const RetryPolicy policy{.rateLimited
                             = RetryRule{.maxRetries = 4, .delays = {2s, 4s, 8s, 12s}, .honoursRetryAfter = true},
                             .transient = RetryRule{.maxRetries = 2, .delays = {2s, 5s}, .honoursRetryAfter = false},
                             .permanent = RetryRule{},
                             .longestRetryAfter = 3600s};
    const RetryRule noWaits{.maxRetries = 2, .delays = {}, .honoursRetryAfter = false};
    // One rule with no delays serves all three classes, so even a 400 is retried twice, each time
    // at once.
    const RetryPolicy eagerPolicy{.rateLimited = noWaits, .transient = noWaits, .permanent = noWaits};
    struct Case {
        std::string name;
        RetryPolicy policy;
        FailureCause cause;
        int retriesSoFar;
        std::optional<milliseconds> expected;
    };
    // The wait is the rule's delay at index retriesSoFar: for rate limits, 2 gives 8s and 3 gives
    // 12s. Nothing is returned once retriesSoFar reaches maxRetries, for example 4 for rate
    // limits. A Retry-After replaces the table only where the rule honours it, and 1,000,000s is
    // cut to 3600s.
    const std::vector<Case> cases{
        {"first rate limit", policy, status(429), 0, 2s},
        {"the table by the shared retry index", policy, status(429), 2, 8s},
        {"the last rate-limit retry", policy, status(429), 3, 12s},
        {"after four rate-limit retries", policy, status(429), 4, std::nullopt},
        {"Retry-After replaces the table", policy, status(429, 7s), 0, 7s},
        {"Retry-After is bounded", policy, status(429, 1'000'000s), 1, 3600s},
        {"Retry-After of a transient failure is ignored", policy, status(503, 7s), 0, 2s},
        {"a transient failure's last delay repeats", policy, status(503), 1, 5s},
        {"a transient failure after two retries", policy, status(503), 2, std::nullopt},
        {"a permanent failure never retries", policy, status(400), 0, std::nullopt},
        {"no delays: retried at once", eagerPolicy, status(400), 1, 0ms},
        {"no delays: budget spent", eagerPolicy, status(400), 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextRetryDelay(c.policy, c.cause, c.retriesSoFar), c.expected);
    }
}

}  // namespace
}  // namespace ferrolin
