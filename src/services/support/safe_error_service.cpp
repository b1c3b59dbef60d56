#include "services/support/safe_error_service.h"

#include <initializer_list>
#include <regex>
#include <string>

#include "foundation/errors.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

// The published host of the Google Play Android Developer API; its "not enabled" answers name it.
constexpr std::string_view kAndroidPublisherHost = "androidpublisher.googleapis.com";

bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts)
{
    for (const std::string_view part : parts) {
        if (contains(text, part)) {
            return true;
        }
    }
    return false;
}

SafeError safeError(std::string code, std::string message)
{
    return SafeError{.code = std::move(code), .message = std::move(message), .details = {}};
}

SafeError googlePlayApiDisabled(std::string_view errorText)
{
    SafeError error = safeError("google_play_api_disabled",
                                "Google Play Android Developer API is disabled for the Google Cloud project.");
    static const std::regex kProjectNumber(R"(project\s+(\d+))", std::regex::icase);
    std::match_results<std::string_view::const_iterator> match;
    if (std::regex_search(errorText.begin(), errorText.end(), match, kProjectNumber)) {
        error.details["project_number"] = match[1].str();
    }
    return error;
}

}  // namespace

SafeError SafeErrorService::sanitize(const std::exception& error)
{
    return sanitizeText(errorText(error));
}

SafeError SafeErrorService::sanitize(const std::exception_ptr& error)
{
    return sanitizeText(errorText(error));
}

SafeError SafeErrorService::sanitizeText(std::string_view errorText)
{
    const std::string lower = toLowerAscii(errorText);
    if (contains(lower, kAndroidPublisherHost) && containsAny(lower, {"has not been used", "disabled"})) {
        return googlePlayApiDisabled(errorText);
    }
    if (containsAny(lower, {"timeout", "timed out"})) {
        return safeError("timeout", "Request timed out.");
    }
    if (containsAny(lower, {"429", "rate limit"})) {
        return safeError("rate_limited", "Store rate limit reached.");
    }
    if (containsAny(lower, {"401", "403", "unauthorized", "forbidden"})) {
        return safeError("authorization_failed", "Store authorization failed.");
    }
    if (containsAny(lower, {"socket", "network", "connection"})) {
        return safeError("network_unavailable", "Store connection is unavailable.");
    }
    return safeError("store_sync_failed", "Store sync could not be completed.");
}

}  // namespace ferrolin
