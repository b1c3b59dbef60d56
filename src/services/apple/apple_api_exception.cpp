/*
 * Builds the App Store Connect error that keeps the request's uri, path, status, body and headers,
 * and decides from the status or the body text whether signing in again may help.
 */
#include "services/apple/apple_api_exception.h"

#include <array>
#include <string_view>

#include "foundation/text.h"

namespace ferrolin {

AppleApiException::AppleApiException(std::string message, std::string uri, std::string path, int statusCode,
                                     std::string body, HttpHeaders headers)
    : MessageError(std::move(message))
    , uri_(std::move(uri))
    , path_(std::move(path))
    , statusCode_(statusCode)
    , body_(std::move(body))
    , headers_(std::move(headers))
{ }

bool AppleApiException::isReconnectRecoverable() const
{
    // A 401 suffices on its own; otherwise the whole body is searched for the markers, not the
    // message, whose body part is cut short.
    return statusCode_ == 401 || namesMissingAgreementOrAuthorization(body_);
}

bool namesMissingAgreementOrAuthorization(std::string_view text)
{
    static constexpr std::array<std::string_view, 3> kMarkers{
        "FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED",
        "A REQUIRED AGREEMENT IS MISSING OR HAS EXPIRED",
        "NOT_AUTHORIZED",
    };
    // Upper-casing once lets each capitalised marker match in any letter case, so a body with
    // "not_authorized" counts.
    const std::string upper = toUpperAscii(text);
    for (const std::string_view marker : kMarkers) {
        if (contains(upper, marker)) {
            return true;
        }
    }
    return false;
}

}  // namespace ferrolin
