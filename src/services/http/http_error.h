#pragma once

#include <chrono>
#include <string_view>

#include "foundation/errors.h"

namespace ferrolin {

// A request that got no HTTP response (time-out, refused connection, DNS, TLS…).
class HttpError : public MessageError {
public:
    enum class Kind { timeout, connection, network };
    HttpError(Kind kind, std::string message)
        : MessageError(std::move(message))
        , kind_(kind)
    { }
    [[nodiscard]] Kind kind() const { return kind_; }

    // The texts name the URL without its query, which may carry identifiers that logs need not
    // repeat. "Request to <url> timed out after <n> ms"
    [[nodiscard]] static HttpError timedOut(std::string_view url, std::chrono::milliseconds timeout);
    // "Could not open a connection to <url>: <detail>"
    [[nodiscard]] static HttpError connectionFailed(std::string_view url, std::string_view detail);
    // "Network error for <url>: <detail>"
    [[nodiscard]] static HttpError networkFailed(std::string_view url, std::string_view detail);

private:
    Kind kind_;
};

}  // namespace ferrolin
