#include "fakes/fake_http_client.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

using std::chrono::milliseconds;

// Sends the request and checks that it fails with exactly this transport error.
void expectHttpError(FakeHttpClient& client, HttpRequest request, HttpError::Kind kind, const std::string& text)
{
    try {
        waitFor(client.send(std::move(request)));
        ADD_FAILURE() << "the request should have failed with: " << text;
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), kind);
        EXPECT_EQ(error.what(), text);
    }
}

TEST(FakeHttpClient, RecordsEveryRequestWhole)
{
    FakeHttpClient client;
    client.enqueue({.status = 201, .headers = {{"Location", "/v1/items/7"}}, .body = "created"});
    client.enqueue({.status = 204});
    const HttpRequest post{.method = "POST",
                           .url = "https://host/v1/items?x=1",
                           .headers = {{"Authorization", "Bearer t"}, {"Content-Type", "application/json"}},
                           .body = R"({"a":1})",
                           .timeout = milliseconds(45000)};
    const HttpRequest remove{.method = "DELETE", .url = "https://host/v1/items/7"};

    const HttpResponse created = waitFor(client.send(post));
    const HttpResponse removed = waitFor(client.send(remove));

    EXPECT_EQ(created, (HttpResponse{.status = 201, .headers = {{"Location", "/v1/items/7"}}, .body = "created"}));
    EXPECT_EQ(removed.status, 204);
    EXPECT_EQ(client.requests(), (std::vector<HttpRequest>{post, remove}));
}

TEST(FakeHttpClient, ScriptedAnswersComeFirstThenTheHandler)
{
    FakeHttpClient client;
    client.setHandler([](const HttpRequest& request) { return HttpResponse{.status = 200, .body = request.url}; });
    client.enqueueError(HttpError(HttpError::Kind::network, "Network error for https://host/a: reset"));
    client.enqueue({.status = 503});

    expectHttpError(client, {.url = "https://host/a"}, HttpError::Kind::network,
                    "Network error for https://host/a: reset");
    EXPECT_EQ(waitFor(client.send({.url = "https://host/b"})).status, 503);
    EXPECT_EQ(waitFor(client.send({.url = "https://host/c"})).body, "https://host/c");
    EXPECT_EQ(client.queuedCount(), 0U);
}

TEST(FakeHttpClient, HandlerFailuresFailTheRequest)
{
    FakeHttpClient client;
    client.setHandler([](const HttpRequest& request) -> HttpResponse {
        throw HttpError::connectionFailed(request.url, "Connection refused");
    });

    expectHttpError(client, {.url = "https://host/a"}, HttpError::Kind::connection,
                    "Could not open a connection to https://host/a: Connection refused");
}

TEST(FakeHttpClient, UnscriptedRequestFailsTheTestAndAnswers599)
{
    FakeHttpClient client;
    HttpResponse response;

    EXPECT_NONFATAL_FAILURE(response = waitFor(client.send({.method = "PUT", .url = "https://host/x"})),
                            "Unscripted request: PUT https://host/x");
    EXPECT_EQ(response.status, 599);
}

TEST(FakeHttpClient, HangingRequestTimesOutAtItsDeadlineInVirtualTime)
{
    VirtualSleeper sleeper;
    FakeHttpClient client(sleeper);
    client.enqueue({.status = 200});
    client.hangNext();

    // An hour of virtual time passes at once; waitFor's own deadline is far shorter.
    expectHttpError(client, {.url = "https://host/slow?page=2", .timeout = std::chrono::hours(1)},
                    HttpError::Kind::timeout, "Request to https://host/slow timed out after 3600000 ms");
    EXPECT_EQ(client.queuedCount(), 1U);
    EXPECT_EQ(waitFor(client.send({.url = "https://host/fast"})).status, 200);
    EXPECT_EQ(sleeper.waits(), std::vector<milliseconds>{std::chrono::hours(1)});
}

TEST(FakeHttpClient, CountsConcurrentRequests)
{
    VirtualSleeper sleeper;
    FakeHttpClient client(sleeper);
    client.setLatency(std::chrono::seconds(20));
    client.setHandler([](const HttpRequest&) { return HttpResponse{.status = 200}; });

    std::vector<QCoro::Task<HttpResponse>> batch;
    for (int index = 0; index < 3; ++index) {
        batch.push_back(client.send({.url = "https://host/" + std::to_string(index)}));
    }
    EXPECT_EQ(client.inFlight(), 3);
    const std::vector<HttpResponse> responses = waitFor(whenAll(std::move(batch)));
    const HttpResponse later = waitFor(client.send({.url = "https://host/later"}));

    EXPECT_EQ(responses.size(), 3U);
    EXPECT_EQ(later.status, 200);
    EXPECT_EQ(client.maxConcurrent(), 3);
    EXPECT_EQ(client.inFlight(), 0);
    EXPECT_EQ(sleeper.waits(), std::vector<milliseconds>(4, std::chrono::seconds(20)));
}

}  // namespace
}  // namespace ferrolin
