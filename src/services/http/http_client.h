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

// Whether a request may be sent again once the server may have acted on it: a read, a delete by
// id, or a whole price list that replaces what the server holds leaves the same state however
// often it arrives; a request that creates something (a price from a day, an offer) does not.
// A GET or HEAD is repeatable whatever it says.
enum class Repeatable { no, yes };

// How one sending of a request ended: for a retry loop deciding whether to send it again, and for
// a writer telling what the request may have done to the store (sendingEndOf).
enum class SendingEnd {
    turnedAway,  // answered 429: the server did not act on it
    notSent,     // no connection could be opened: nothing of it reached the server
    answered,    // any other answer (5xx, 408, 409, …): the server may have acted on part of it
    answerLost,  // it went out, or may have, and no answer came (a time-out, a reset)
};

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
    // Read by the retry loops above the client; the client itself sends a request once.
    Repeatable repeatable = Repeatable::no;

    // Case-insensitive header lookup; empty when absent.
    [[nodiscard]] std::string header(std::string_view name) const;
    // A GET, a HEAD, or a request marked repeatable.
    [[nodiscard]] bool mayBeRepeated() const;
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

// The one rule of every retry loop above the client: after a 429, or when nothing was sent, any
// request may be sent again; after any other answer, or one lost, only a repeatable one. The
// loop's own policy decides whether it retries at all (a 401 is the App Store transport's own: it
// signs anew and sends once more, whatever this rule says).
[[nodiscard]] bool maySendAgain(Repeatable repeatable, SendingEnd end);
[[nodiscard]] bool maySendAgain(const HttpRequest& request, SendingEnd end);
// How a sending the server answered with `status` ended: turned away by a 429, else answered.
[[nodiscard]] SendingEnd sendingEndOfAnswer(int status);

// Any HTTP status is a response, not an error. Transport failures throw HttpError whose text
// says what happened: "… timed out …", "… connection …" or "… network …", which the error
// sanitiser classifies, and which tells whether the request may have reached the server. A write
// (any method but GET and HEAD) is sent at most once per call: a connection that breaks after it
// went out fails the call, and it is never sent again on a new one; whether a caller may send it
// again is maySendAgain's to say. An answer larger than the
// request's bound fails, and so does a request redirected more than 10 times.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    [[nodiscard]] virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
};

}  // namespace ferrolin
