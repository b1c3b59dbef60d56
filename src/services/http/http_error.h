#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "foundation/errors.h"

namespace ferrolin {

// A request that got no HTTP response (time-out, refused connection, DNS, TLS…), or whose answer
// was not taken (larger than its bound, redirected too often).
class HttpError : public MessageError {
public:
    // `connection`: no connection to the server could be opened (refused, host not found, TLS
    // handshake failed, a proxy that refused), so nothing of the request reached the server.
    enum class Kind { timeout, connection, network };
    // Whether any byte of the request can have reached the server: `none` only where that is
    // certain; when in doubt, `possible`.
    enum class Reach { none, possible };

    // A `connection` error says nothing reached the server; any other kind says something may have.
    HttpError(Kind kind, std::string message)
        : HttpError(kind, std::move(message), kind == Kind::connection ? Reach::none : Reach::possible)
    { }
    HttpError(Kind kind, std::string message, Reach reach)
        : MessageError(std::move(message))
        , kind_(kind)
        , reach_(reach)
    { }
    [[nodiscard]] Kind kind() const { return kind_; }
    // False only when nothing of the request can have reached the server, so the server cannot
    // have acted on it; a write that failed with true may have been carried out.
    [[nodiscard]] bool mayHaveReachedServer() const { return reach_ == Reach::possible; }

    // The texts name the URL without its query, which may carry identifiers that logs need not
    // repeat. "Request to <url> timed out after <n> ms"; the request may have reached the server.
    [[nodiscard]] static HttpError timedOut(std::string_view url, std::chrono::milliseconds timeout);
    // "Could not open a connection to <url>: <detail>"; nothing reached the server.
    [[nodiscard]] static HttpError connectionFailed(std::string_view url, std::string_view detail);
    // "Network error for <url>: <detail>"; the request may have reached the server.
    [[nodiscard]] static HttpError networkFailed(std::string_view url, std::string_view detail);
    // "The answer from <url> is larger than <n> MB" (or "<n> bytes" for a bound that is not a
    // whole number of MB, 1 MB being 1024 × 1024 bytes), kind `network`.
    [[nodiscard]] static HttpError answerTooLarge(std::string_view url, std::size_t maxBytes);
    // "Too many redirects for <url>", kind `network`.
    [[nodiscard]] static HttpError tooManyRedirects(std::string_view url);

private:
    Kind kind_;
    Reach reach_;
};

}  // namespace ferrolin
