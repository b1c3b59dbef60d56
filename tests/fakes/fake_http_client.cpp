/*
 * Serves scripted answers to requests with network-like timing. send() records each request and
 * counts it as in flight while it runs. If a hang is pending or the latency exceeds the request's
 * time-out, it waits out the time-out and throws a timed-out error without consuming an answer.
 * Otherwise it takes the answer at once through takeAnswer() and delivers it after the latency or
 * a zero-length timer. Failures are carried as exception pointers so that they are thrown only
 * after that wait.
 */
#include "fakes/fake_http_client.h"

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

namespace ferrolin {

namespace {

// Keeps the in-flight count right on every way out of send(), failures included.
class InFlightScope {
public:
    // The highest count ever seen is kept, so maxConcurrent() reports the peak overlap of send()
    // calls.
    InFlightScope(int& inFlight, int& maxConcurrent)
        : inFlight_(inFlight)
    {
        ++inFlight_;
        maxConcurrent = std::max(maxConcurrent, inFlight_);
    }
    // A copy would decrement the shared count a second time when it is destroyed.
    InFlightScope(const InFlightScope&) = delete;
    InFlightScope& operator=(const InFlightScope&) = delete;
    ~InFlightScope() { --inFlight_; }

private:
    int& inFlight_;
};

}  // namespace

FakeHttpClient::FakeHttpClient()
    : sleeper_(ownSleeper_)
{ }

FakeHttpClient::FakeHttpClient(Sleeper& sleeper)
    : sleeper_(sleeper)
{ }

void FakeHttpClient::enqueue(HttpResponse response)
{
    queue_.emplace_back(std::move(response));
}

void FakeHttpClient::enqueueError(HttpError error)
{
    queue_.emplace_back(std::move(error));
}

QCoro::Task<HttpResponse> FakeHttpClient::send(HttpRequest request)
{
    // Recorded before any wait, so hung and timed-out requests also appear in requests().
    requests_.push_back(request);
    const InFlightScope scope(inFlight_, maxConcurrent_);
    // std::exchange clears the flag, so a single hangNext() affects exactly one request.
    if (std::exchange(hangNext_, false) || latency_ > request.timeout) {
        co_await sleeper_.sleep(request.timeout);
        throw HttpError::timedOut(request.url, request.timeout);
    }
    // Taken before the wait, so answers pair with requests in arrival order, not completion order.
    Answer answer = takeAnswer(request);
    if (latency_ > std::chrono::milliseconds(0)) {
        co_await sleeper_.sleep(latency_);
    } else {
        // A zero-length timer: the answer comes on the next event-loop turn.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    // A handler's exception, captured in takeAnswer, surfaces here after the delay.
    if (const auto* failure = std::get_if<std::exception_ptr>(&answer)) {
        std::rethrow_exception(*failure);
    }
    co_return std::get<HttpResponse>(std::move(answer));
}

FakeHttpClient::Answer FakeHttpClient::takeAnswer(const HttpRequest& request)
{
    if (!queue_.empty()) {
        auto scripted = std::move(queue_.front());
        queue_.pop_front();
        if (auto* error = std::get_if<HttpError>(&scripted)) {
            return std::make_exception_ptr(std::move(*error));
        }
        return std::get<HttpResponse>(std::move(scripted));
    }
    if (handler_) {
        try {
            return handler_(request);
        } catch (...) {
            return std::current_exception();
        }
    }
    ADD_FAILURE() << "Unscripted request: " << request.method << " " << request.url;
    return HttpResponse{.status = 599, .headers = {}, .body = "Unscripted request"};
}

}  // namespace ferrolin
