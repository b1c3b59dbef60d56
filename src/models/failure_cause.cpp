/*
 * Sorts a failure cause into the retry class a policy acts on, checking for a rate limit first and
 * then deciding by kind and status.
 */
#include "models/failure_cause.h"

namespace ferrolin {

RetryClass retryClassOf(const FailureCause& cause)
{
    // Checked before the switch, so an httpStatus failure with status 429 counts as rate-limited
    // rather than permanent.
    if (cause.isRateLimited()) {
        return RetryClass::rateLimited;
    }
    switch (cause.kind) {
    case FailureKind::httpStatus: {
        // A missing status reads as 0, which is neither 408, 409 nor 5xx, so it ends up permanent.
        const int status = cause.httpStatus.value_or(0);
        const bool transient = status == 408 || status == 409 || (status >= 500 && status <= 599);
        return transient ? RetryClass::transient : RetryClass::permanent;
    }
    case FailureKind::timeout:
    case FailureKind::network:
        return RetryClass::transient;
    case FailureKind::rateLimited:
    // Only other arrives here, because a rateLimited kind has already returned above.
    case FailureKind::other:
        break;
    }
    return RetryClass::permanent;
}

}  // namespace ferrolin
