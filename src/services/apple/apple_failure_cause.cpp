/*
 * Reads a captured App Store request failure into a FailureCause by rethrowing it and matching its
 * type. Wrappers that carry another failure recurse into that failure. API errors give their
 * status and Retry-After, and time-outs and transport errors map by type. Anything else is judged
 * from its text, and only for a rate limit.
 */
#include "services/apple/apple_failure_cause.h"

#include <algorithm>
#include <optional>
#include <string>

#include "foundation/errors.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_delete_resources_exception.h"
#include "services/apple/apple_timeout_exception.h"
#include "services/http/http_error.h"
#include "services/support/incomplete_read_error.h"

namespace ferrolin {
namespace {

// Keeps a huge Retry-After representable; the retry policy bounds it further.
constexpr long long kLongestRetryAfterSeconds = 1'000'000'000;

// The server's Retry-After in whole seconds when it gives one above 0 (an HTTP date is not read).
std::optional<std::chrono::seconds> retryAfterOf(const HttpHeaders& headers)
{
    // Only the first Retry-After header counts, its name matched case-insensitively; the break
    // ignores any later one. Example: "120" gives 120 s; "0", "-5" or date text give none;
    // "5000000000" is capped at 1'000'000'000 s.
    for (const auto& [name, value] : headers) {
        if (toLowerAscii(name) == "retry-after") {
            const std::optional<long long> seconds = parseInteger(trim(value));
            if (seconds && *seconds > 0) {
                return std::chrono::seconds(std::min(*seconds, kLongestRetryAfterSeconds));
            }
            break;
        }
    }
    return std::nullopt;
}

bool isRateLimitText(std::string_view text)
{
    const std::string upper = toUpperAscii(text);
    return contains(upper, "HTTP 429") || contains(upper, "RATE_LIMIT_EXCEEDED");
}

}  // namespace

FailureCause appleFailureCause(const std::exception_ptr& error)
{
    try {
        // error must hold an exception: rethrowing a null exception_ptr is undefined.
        std::rethrow_exception(error);
    } catch (const AppleDeleteResourcesException& e) {
        // A deletion batch without a kept first failure gives other, like a list read that led
        // elsewhere.
        if (e.firstFailure()) {
            return appleFailureCause(e.firstFailure());
        }
        return FailureCause{.kind = FailureKind::other};
    } catch (const IncompleteReadError& e) {
        // A page that failed names the cause; a list that led elsewhere is no store failure.
        if (e.failure()) {
            return appleFailureCause(e.failure());
        }
        return FailureCause{.kind = FailureKind::other};
    } catch (const AppleApiException& e) {
        return FailureCause{
            .kind = FailureKind::httpStatus, .httpStatus = e.statusCode(), .retryAfter = retryAfterOf(e.headers())};
    } catch (const AppleTimeoutException&) {
        return FailureCause{.kind = FailureKind::timeout};
    } catch (const AppleWriteTimeoutException&) {
        return FailureCause{.kind = FailureKind::timeout};
    } catch (const HttpError& e) {
        // HttpError splits by its kind: a time-out stays a time-out, and every other kind reads as
        // a network failure.
        return FailureCause{.kind = e.kind() == HttpError::Kind::timeout ? FailureKind::timeout : FailureKind::network};
    } catch (...) {
        // Upper-casing first makes the match case-insensitive, so a text containing "http 429"
        // reads as rateLimited.
        return FailureCause{.kind = isRateLimitText(errorText(error)) ? FailureKind::rateLimited : FailureKind::other};
    }
}

}  // namespace ferrolin
