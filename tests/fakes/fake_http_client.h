#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <variant>
#include <vector>

#include "services/http/http_client.h"
#include "services/http/http_error.h"
#include "services/support/sleeper.h"

namespace ferrolin {

// A scripted HttpClient that records every request. Each request takes its answer when it
// arrives: the next scripted answer (responses and errors in the order they were queued), else
// the handler (which may throw to fail the request), else the request was not expected: the
// test fails and the answer is status 599. Answers come back on a later event-loop turn, never
// synchronously, so concurrent requests overlap as they would on a network. Latencies and
// time-outs are waited through the sleeper: virtual time unless a test passes a real one.
class FakeHttpClient : public HttpClient {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    // Waits through a VirtualSleeper of its own.
    FakeHttpClient();
    // The sleeper is not owned and must outlive the client.
    explicit FakeHttpClient(Sleeper& sleeper);
    FakeHttpClient(const FakeHttpClient&) = delete;
    FakeHttpClient& operator=(const FakeHttpClient&) = delete;

    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request) override;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    void enqueue(HttpResponse response);
    void enqueueError(HttpError error);
    // Each answer waits this long through the sleeper; a latency beyond a request's time-out
    // makes that request time out instead.
    void setLatency(std::chrono::milliseconds latency) { latency_ = latency; }
    // The next request never gets an answer: it fails as timed out once the sleeper has waited
    // its time-out. It consumes no scripted answer.
    void hangNext() { hangNext_ = true; }

    [[nodiscard]] const std::vector<HttpRequest>& requests() const { return requests_; }
    // Scripted answers not yet taken, to prove that a request was never sent.
    [[nodiscard]] std::size_t queuedCount() const { return queue_.size(); }
    [[nodiscard]] int inFlight() const { return inFlight_; }
    [[nodiscard]] int maxConcurrent() const { return maxConcurrent_; }

private:
    using Answer = std::variant<HttpResponse, std::exception_ptr>;

    [[nodiscard]] Answer takeAnswer(const HttpRequest& request);

    VirtualSleeper ownSleeper_;
    Sleeper& sleeper_;
    Handler handler_;
    std::deque<std::variant<HttpResponse, HttpError>> queue_;
    std::chrono::milliseconds latency_{0};
    bool hangNext_ = false;
    std::vector<HttpRequest> requests_;
    int inFlight_ = 0;
    int maxConcurrent_ = 0;
};

}  // namespace ferrolin
