#pragma once

#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "services/http/http_client.h"

namespace ferrolin {

// An App Store Connect answer with a status the request does not accept. The text form is the
// whole message ("Failed to fetch <path> (HTTP <status>). <body cut to 400 characters>"), which
// keeps the status readable for callers and the error sanitiser; the whole body stays in body().
class AppleApiException : public MessageError {
public:
    AppleApiException(std::string message, std::string uri, std::string path, int statusCode, std::string body,
                      HttpHeaders headers);

    [[nodiscard]] const std::string& uri() const { return uri_; }
    // The path as the caller gave it (it labels the request in logs and errors).
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] int statusCode() const { return statusCode_; }
    [[nodiscard]] const std::string& body() const { return body_; }
    [[nodiscard]] const HttpHeaders& headers() const { return headers_; }

    // True when signing in again may cure it: a 401, or a body saying that an agreement is
    // missing or expired or that the key is not authorised.
    [[nodiscard]] bool isReconnectRecoverable() const;

private:
    std::string uri_;
    std::string path_;
    int statusCode_;
    std::string body_;
    HttpHeaders headers_;
};

// Whether a text (any letter case) says that an agreement is missing or expired or that the key
// is not authorised.
[[nodiscard]] bool namesMissingAgreementOrAuthorization(std::string_view text);

}  // namespace ferrolin
