#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ferrolin {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive header lookup; the first value, empty when absent.
[[nodiscard]] std::string headerValue(const HttpHeaders& headers, std::string_view name);

// The largest answer body a request takes unless it names its own bound.
inline constexpr std::size_t kDefaultMaxResponseBytes = 32 * 1024 * 1024;

struct HttpRequest {
    std::string method = "GET";
    std::string url{};
    HttpHeaders headers{};
    std::string body{};
    // Total deadline for the whole exchange, not only an inactivity limit.
    std::chrono::milliseconds timeout{30000};
    // The largest answer body taken, for an endpoint known to answer more than the default; a
    // larger answer is not read further and fails (HttpError::answerTooLarge).
    std::optional<std::size_t> maxResponseBytes{};

    // Case-insensitive header lookup; empty when absent.
    [[nodiscard]] std::string header(std::string_view name) const;
    bool operator==(const HttpRequest&) const = default;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers{};  // names as the server sent them
    std::string body{};

    // Case-insensitive header lookup; empty when absent.
    [[nodiscard]] std::string header(std::string_view name) const;
    bool operator==(const HttpResponse&) const = default;
};

// Any HTTP status is a response, not an error. Transport failures throw HttpError whose text
// says what happened: "… timed out …", "… connection …" or "… network …", which the error
// sanitiser classifies, and which tells whether the request may have reached the server. A write
// (any method but GET and HEAD) is sent at most once per call: a connection that breaks after it
// went out fails the call, and it is never sent again on a new one. An answer larger than the
// request's bound fails, and so does a request redirected more than 10 times.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    [[nodiscard]] virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
};

}  // namespace ferrolin
