#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ferrolin {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive header lookup; the first value, empty when absent.
[[nodiscard]] std::string headerValue(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
    std::string method = "GET";
    std::string url{};
    HttpHeaders headers{};
    std::string body{};
    // Total deadline for the whole exchange, not only an inactivity limit.
    std::chrono::milliseconds timeout{30000};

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
// sanitiser classifies.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    [[nodiscard]] virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
};

}  // namespace ferrolin
