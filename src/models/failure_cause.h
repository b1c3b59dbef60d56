#pragma once

#include <chrono>
#include <optional>

namespace ferrolin {

// What a failed store request ran into, read once from the failure where it happened so that
// retries, error codes and per-territory outcomes never guess it again from message text (which
// holds ids and prices).
enum class FailureKind {
    httpStatus,   // the server answered with a status the request does not accept
    timeout,      // no answer within the request's limit
    network,      // no answer at all: refused or reset connection, DNS, TLS
    rateLimited,  // a failure without a status that says the store limited the rate
    other,        // anything else: an unreadable answer, a local failure
};

struct FailureCause {
    FailureKind kind = FailureKind::other;
    std::optional<int> httpStatus{};                   // with httpStatus
    std::optional<std::chrono::seconds> retryAfter{};  // the server's Retry-After, when above 0

    [[nodiscard]] bool isRateLimited() const { return kind == FailureKind::rateLimited || httpStatus == 429; }

    bool operator==(const FailureCause&) const = default;
};

// How a retry policy treats a failure: rate limits, failures a second attempt may cure (408, 409,
// 5xx, time-outs, network failures) and the rest.
enum class RetryClass { rateLimited, transient, permanent };

[[nodiscard]] RetryClass retryClassOf(const FailureCause& cause);

}  // namespace ferrolin
