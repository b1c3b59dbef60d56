/*
 * Tests AppleTransport, the HTTP layer between the app and a fake App Store Connect server
 * provided by AppleClientHarness, whose sleeper records each retry wait instead of sleeping. GET
 * calls are checked for retry waits by failure kind, log lines, error texts and reports, allowed
 * statuses and bodies, query encoding, sharing of concurrent identical requests, and paging
 * through collections. POST and DELETE are checked for the single status each accepts and for
 * retrying only rate limits. A shared waiting budget per operation is checked through a registered
 * AppleTokenSource. Every case builds a fresh harness, so queued answers, request counts and
 * recorded waits never carry over between cases.
 */
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_token_source.h"
#include "services/support/incomplete_read_error.h"

namespace ferrolin {
namespace {

// A price point id of the store's form: base64 of {"s":"1","t":"USA","p":"10001"}.
const std::string kTransportPointId = "eyJzIjoiMSIsInQiOiJVU0EiLCJwIjoiMTAwMDEifQ";

using namespace std::chrono_literals;
using Waits = std::vector<std::chrono::milliseconds>;

// A step with this status queues no answer: the server never replies, and the request times out.
constexpr int kHang = 0;

// One scripted answer to GET /v1/apps. retryAfter is used only when status is 429, where it
// becomes the rate-limit response's retry value; std::nullopt leaves that value out.
struct Step {
    int status;
    std::optional<std::string> retryAfter = std::nullopt;
};

// Queues the answers of the steps for GET /v1/apps and gives the last queued response.
std::optional<HttpResponse> script(FakeAppStoreConnect& server, const std::vector<Step>& steps)
{
    // The response the final error should quote. It is reset after a hang, so a script ending in a
    // hang expects a time-out message instead.
    std::optional<HttpResponse> last;
    for (const Step& step : steps) {
        if (step.status == kHang) {
            server.enqueueHang("GET", "/v1/apps");
            last.reset();
            continue;
        }
        // A 429 is built as a rate-limit response carrying the step's retry value; every other
        // status gets a generic error body.
        last = step.status == 429
            ? FakeAppStoreConnect::rateLimitedResponse(step.retryAfter)
            : FakeAppStoreConnect::errorResponse(step.status, "ENTITY_ERROR", "A failure", "Scripted for this test.");
        // Queued answers are used in order, one per request.
        server.enqueue("GET", "/v1/apps", *last);
    }
    return last;
}

// Fails the test when a log line or report carries the bearer token.
void expectNoToken(CapturingLogSink& sink, const RecordingErrorLogger& logger, const std::string& token)
{
    for (const auto& line : sink.lines()) {
        // Also rejects the word "Bearer", so a dumped Authorization header fails the check even if
        // the token text were altered.
        EXPECT_FALSE(contains(line.message, token) || contains(line.message, "Bearer")) << line.message;
    }
    for (const auto& report : logger.apiErrors()) {
        EXPECT_FALSE(contains(report.error, token) || contains(report.error, "Bearer")) << report.error;
    }
}

TEST(AppleTransport, GetRetriesByFailureKind)
{
    // fails says whether the script's last step ends the call in an error. When it is false, the
    // request after the script gets the fake server's normal answer.
    struct Case {
        std::string name;
        std::vector<Step> steps;
        Waits waits;
        bool fails;
    };
    // A 429 waits its retry value capped at 60 s; a retry value of 0, a date or none falls back to
    // waits of 2, 4, 8 then 12 s, and the fifth 429 is final. 503 and 409 wait 2 then 5 s and the
    // third is final. 429s and a 503 share one attempt count. 400 and a 404 not in the allowed set
    // fail at once, and time-outs are retried twice.
    const std::vector<Case> cases{
        {"429 with retry-after 7 waits 7 s", {{429, "7"}}, {7s}, false},
        {"a retry-after of an hour waits a minute", {{429, "3600"}, {429, "61"}}, {60s, 60s}, false},
        {"retry-after 0, a date or none waits by the table",
         {{429, "0"}, {429, "Wed, 21 Oct 2026 07:28:00 GMT"}, {429}},
         {2s, 4s, 8s},
         false},
        {"the fifth 429 in a row is final", {{429}, {429}, {429}, {429}, {429}}, {2s, 4s, 8s, 12s}, true},
        {"503 waits 2 then 5 s and is reported", {{503}, {503}, {503}}, {2s, 5s}, true},
        {"409 is retried like a server error", {{409}, {409}}, {2s, 5s}, false},
        {"429, 429, 503 share one counter and end at the third", {{429}, {429}, {503}}, {2s, 4s}, true},
        {"400 fails at once", {{400}}, {}, true},
        {"404 that is not allowed fails at once", {{404}}, {}, true},
        {"time-outs are retried twice", {{kHang}, {kHang}, {kHang}}, {2s, 5s}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture capture;
        AppleClientHarness h;
        // Queues the steps and keeps the answer the final error should quote, or std::nullopt when
        // the last step hangs.
        const std::optional<HttpResponse> last = script(h.server, c.steps);
        const std::string token = h.token();

        std::optional<std::string> failure;
        std::optional<Json> result;
        try {
            // okOnly() allows only 200, so each scripted status counts as a failure.
            result = waitFor(h.transport().getJson(token, "/v1/apps", okOnly(), {{"limit", "200"}}));
        } catch (const std::exception& e) {
            failure = errorText(e);
        }

        // Compares the exact waits in order, so both the count of retries and each delay are
        // checked.
        EXPECT_EQ(h.clientSleeper.waits(), c.waits);
        // A passing case sends one request more than the script holds. For example, a single 429
        // with retry value 7 gives two requests and one 7 s wait.
        EXPECT_EQ(h.server.requestCount("GET", "/v1/apps"), static_cast<int>(c.steps.size()) + (c.fails ? 0 : 1));
        for (const FakeAscRequest& request : h.server.requests()) {
            // Every attempt, retries included, carries a 45 s time-out.
            EXPECT_EQ(request.raw.timeout, 45s);
        }
        expectNoToken(capture.sink(), h.errorLogger, token);
        // On success no error report is made, even after retries.
        if (!c.fails) {
            EXPECT_FALSE(failure.has_value()) << failure.value_or("");
            EXPECT_TRUE(result && result->contains("data"));
            EXPECT_TRUE(h.errorLogger.apiErrors().empty());
            continue;
        }
        // For an HTTP failure, the message is the status followed by the whole body (these bodies
        // are short). For a final hang, it is the time-out text with the 45 s limit.
        const std::string expected = last
            ? "Failed to fetch /v1/apps (HTTP " + std::to_string(last->status) + "). " + last->body
            : "Timeout while fetching /v1/apps after 45s";
        EXPECT_EQ(failure, expected);
        // A time-out report has no status or body, and its context differs from that of an HTTP
        // error.
        const RecordingErrorLogger::ApiErrorCall report{
            .error = expected,
            .stackTrace = std::nullopt,
            .context = last ? "Apple Store Connect API Error" : "Apple Store Connect API Timeout",
            .endpoint = "/v1/apps",
            .statusCode = last ? std::optional<int>(last->status) : std::nullopt,
            .responseBody = last ? std::optional<std::string>(last->body) : std::nullopt};
        // Exactly one report, for the final failure only; retried attempts are not reported.
        EXPECT_EQ(h.errorLogger.apiErrors(), std::vector{report});
    }
}

TEST(AppleTransport, GetLogsRetriesAndDumpsTheFinalApiError)
{
    ScopedLogCapture capture;
    AppleClientHarness h;
    // A 503 that is retried, then a 400 that ends the call.
    h.server.enqueue("GET", "/v1/apps", FakeAppStoreConnect::errorResponse(503, "UNAVAILABLE", "Down", "Later."));
    h.server.enqueue("GET", "/v1/apps", FakeAppStoreConnect::errorResponse(400, "PARAMETER_ERROR", "Bad", "No."));

    EXPECT_THROW(waitFor(h.transport().getJson(h.token(), "/v1/apps")), AppleApiException);

    const std::vector<std::string> lines = capture.sink().messages("AppleClient");
    // Two lines: the notice for the one retry and the dump of the final failure.
    ASSERT_EQ(lines.size(), 2u);
    const std::string body503 = FakeAppStoreConnect::errorResponse(503, "UNAVAILABLE", "Down", "Later.").body;
    // "attempt 1/2" shows that a 503 is retried at most twice, and the line ends with the
    // failure's own message.
    EXPECT_EQ(lines[0],
              "GET /v1/apps failed transiently, retrying in 2000ms (attempt 1/2): Failed to fetch /v1/apps "
              "(HTTP 503). "
                  + body503);
    // The final failure is dumped as indented JSON holding the uri, path, status and headers. Only
    // the start is compared, because the headers vary.
    EXPECT_TRUE(startsWith(lines[1],
                           "ASC request failed:\n{\n  \"uri\": \"https://api.appstoreconnect.apple.com/v1/apps\",\n"
                           "  \"path\": \"/v1/apps\",\n  \"status\": 400,\n  \"headers\": {\n"))
        << lines[1];
}

TEST(AppleTransport, ApiErrorMessageCutsTheBodyAt400Characters)
{
    AppleClientHarness h;
    // 500 padding characters make the body longer than 400 characters.
    const std::string body = "{\"errors\":\"" + std::string(500, 'x') + "\"}";
    h.server.enqueue("GET", "/v1/apps", HttpResponse{.status = 400, .headers = {}, .body = body});

    try {
        waitFor(h.transport().getJson(h.token(), "/v1/apps"));
        FAIL() << "expected a failure";
    } catch (const AppleApiException& e) {
        // The message and the report keep only the first 400 characters of the body, while body()
        // keeps all of it.
        EXPECT_EQ(errorText(e), "Failed to fetch /v1/apps (HTTP 400). " + body.substr(0, 400));
        EXPECT_EQ(e.body(), body);
        EXPECT_EQ(e.statusCode(), 400);
        EXPECT_EQ(e.uri(), "https://api.appstoreconnect.apple.com/v1/apps");
    }
    ASSERT_EQ(h.errorLogger.apiErrors().size(), 1u);
    EXPECT_EQ(h.errorLogger.apiErrors()[0].responseBody, body.substr(0, 400));
}

TEST(AppleTransport, AllowedStatusesAndBodies)
{
    struct Case {
        std::string name;
        HttpResponse response;
        StatusCodes allowed;
        std::optional<Json> result;
    };
    // A path reached only through the queued answers below.
    const std::string path = "/v1/apps/1/relationships/appPriceSchedule";
    // An allowed 404, an allowed 204 and an empty 200 body all become an empty object. A 200
    // carrying an array is rejected with a TypeError.
    const std::vector<Case> cases{
        {"allowed 404 gives an empty object",
         FakeAppStoreConnect::errorResponse(404, "NOT_FOUND", "None", "Gone."),
         {200, 404},
         Json::object()},
        {"allowed 204 gives an empty object", {.status = 204, .headers = {}, .body = ""}, {200, 204}, Json::object()},
        {"an empty 200 body gives an empty object", {.status = 200, .headers = {}, .body = ""}, {200}, Json::object()},
        {"a 200 object is decoded",
         {.status = 200, .headers = {}, .body = R"({"data":{"id":"7"}})"},
         {200},
         Json{{"data", {{"id", "7"}}}}},
        {"a 200 array is a type error, not retried", {.status = 200, .headers = {}, .body = "[]"}, {200}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleClientHarness h;
        h.server.enqueue("GET", path, c.response);
        // A null result marks the one case that must throw.
        if (c.result) {
            EXPECT_EQ(waitFor(h.transport().getJson(h.token(), path, c.allowed)), *c.result);
            EXPECT_TRUE(h.errorLogger.apiErrors().empty());
        } else {
            try {
                waitFor(h.transport().getJson(h.token(), path, c.allowed));
                ADD_FAILURE() << "expected a type error";
            } catch (const TypeError& e) {
                // The message names the method, the path and the JSON kind that was found.
                EXPECT_EQ(errorText(e), "Expected a JSON object from GET " + path + " but found array");
            }
            // The type error is still reported once, though it is not retried.
            EXPECT_EQ(h.errorLogger.apiErrors().size(), 1u);
        }
        // Every case sends a single request and never waits.
        EXPECT_EQ(h.server.requests().size(), 1u);
        EXPECT_TRUE(h.clientSleeper.waits().empty());
    }
}

TEST(AppleTransport, GetLeavesOutBlankQueryValues)
{
    struct Case {
        QueryParameters query;
        std::string url;
    };
    // Values that are empty or only spaces drop the whole parameter. Other values are trimmed, and
    // the brackets in the name are percent-encoded.
    const std::vector<Case> cases{
        {{{"filter[bundleId]", " "}, {"limit", ""}}, "https://api.appstoreconnect.apple.com/v1/apps"},
        {{{"filter[bundleId]", " com.example.app "}, {"limit", "1"}},
         "https://api.appstoreconnect.apple.com/v1/apps?filter%5BbundleId%5D=com.example.app&limit=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        AppleClientHarness h;
        waitFor(h.transport().getJson(h.token(), "/v1/apps", okOnly(), c.query));
        ASSERT_EQ(h.server.requests().size(), 1u);
        EXPECT_EQ(h.server.requests()[0].raw.url, c.url);
        // The request carries authorization whatever its query.
        EXPECT_TRUE(h.server.requests()[0].authorized);
    }
}

TEST(AppleTransport, ConcurrentIdenticalGetsOfOneTokenShareOneRequest)
{
    ScopedLogCapture capture;
    AppleClientHarness h;
    h.server.addApp({{"type", "apps"}, {"id", "1"}, {"attributes", {{"bundleId", "com.example.a"}}}});
    const std::string firstToken = h.token();
    // Moving the clock 5 s makes the harness sign a different token for the same key; the
    // assertion below makes sure of it.
    h.clock.advanceSeconds(5);
    const std::string secondToken = h.token();
    ASSERT_NE(firstToken, secondToken);

    // All four tasks are started before any is awaited, so the requests that share are still in
    // flight together.
    QCoro::Task<Json> first = h.transport().getJson(firstToken, "/v1/apps");
    QCoro::Task<Json> joined = h.transport().getJson(firstToken, "/v1/apps");
    // Another token of the same key is another operation: it never shares.
    QCoro::Task<Json> second = h.transport().getJson(secondToken, "/v1/apps");
    // Other allowed statuses give another request key, so this call sends its own request.
    QCoro::Task<Json> otherStatuses = h.transport().getJson(firstToken, "/v1/apps", StatusCodes{200, 404});
    const Json firstResult = waitFor(std::move(first));
    const Json joinedResult = waitFor(std::move(joined));
    const Json secondResult = waitFor(std::move(second));
    waitFor(std::move(otherStatuses));

    // Three requests: first and joined share one; secondToken and otherStatuses each send their
    // own.
    EXPECT_EQ(h.server.requestCount("GET", "/v1/apps"), 3);
    EXPECT_EQ(firstResult, joinedResult);
    EXPECT_EQ(firstResult, secondResult);
    EXPECT_EQ(firstResult.at("data").size(), 1u);
    // Only the joined call logs a line, and that line does not include the token.
    EXPECT_EQ(capture.sink().messages("AppleClient"), std::vector<std::string>{"Joining in-flight ASC GET /v1/apps"});

    // Once the earlier calls are done nothing is in flight, so the same call sends a fourth
    // request: sharing lasts only while a request is pending.
    waitFor(h.transport().getJson(firstToken, "/v1/apps"));
    EXPECT_EQ(h.server.requestCount("GET", "/v1/apps"), 4);
}

TEST(AppleTransport, ConcurrentIdenticalGetsShareOneFailure)
{
    AppleClientHarness h;
    h.server.enqueue("GET", "/v1/apps", FakeAppStoreConnect::errorResponse(400, "PARAMETER_ERROR", "Bad", "No."));
    const std::string token = h.token();

    QCoro::Task<Json> first = h.transport().getJson(token, "/v1/apps");
    QCoro::Task<Json> second = h.transport().getJson(token, "/v1/apps");
    std::vector<std::string> failures;
    // Both tasks are awaited in turn; each must rethrow the failure it shares.
    for (QCoro::Task<Json>* task : {&first, &second}) {
        try {
            waitFor(std::move(*task));
        } catch (const AppleApiException& e) {
            failures.push_back(errorText(e));
        }
    }

    const std::string expected = "Failed to fetch /v1/apps (HTTP 400). "
        + FakeAppStoreConnect::errorResponse(400, "PARAMETER_ERROR", "Bad", "No.").body;
    // Both callers get the same message.
    EXPECT_EQ(failures, (std::vector<std::string>{expected, expected}));
    EXPECT_EQ(h.server.requestCount("GET", "/v1/apps"), 1);
    // One report for the shared failure, not one per caller.
    EXPECT_EQ(h.errorLogger.apiErrors().size(), 1u);
}

TEST(AppleTransport, RequestKeyHoldsTheWholeToken)
{
    AppleClientHarness h;
    const std::string first = h.token();
    h.clock.advanceSeconds(1);
    const std::string second = h.token();

    // The key joins the token, the allowed statuses and the URL with "|". The statuses are sorted
    // and joined by commas, so {404, 200} becomes "200,404".
    EXPECT_EQ(AppleTransport::requestKey("opaque", {404, 200}, "https://x/y"), "opaque|200,404|https://x/y");
    EXPECT_EQ(AppleTransport::requestKey(first, {200}, "https://x/y"), first + "|200|https://x/y");
    // The whole token is in the key, so tokens signed a second apart never share a request.
    EXPECT_NE(AppleTransport::requestKey(first, {200}, "https://x/y"),
              AppleTransport::requestKey(second, {200}, "https://x/y"));
}

TEST(AppleTransport, PostAndDeleteAcceptOneStatusAndRetryOnlyRateLimits)
{
    const std::string postPath = "/v1/subscriptionPrices";
    const std::string deletePath = "/v1/subscriptionPrices/" + kTransportPointId;
    const HttpResponse created{
        .status = 201, .headers = {}, .body = R"({"data":{"type":"subscriptionPrices","id":"n1"}})"};
    const HttpResponse ok{.status = 200, .headers = {}, .body = R"({"data":{}})"};
    const HttpResponse noContent{.status = 204, .headers = {}, .body = ""};
    const HttpResponse unavailable = FakeAppStoreConnect::errorResponse(503, "UNAVAILABLE", "Down", "Later.");
    // A body App Store Connect would take.
    const Json body{{"data",
                     {{"type", "subscriptionPrices"},
                      {"relationships",
                       {{"subscription", {{"data", {{"type", "subscriptions"}, {"id", "1"}}}}},
                        {"subscriptionPricePoint",
                         {{"data", {{"type", "subscriptionPricePoints"}, {"id", kTransportPointId}}}}}}}}}};
    struct Case {
        std::string name;
        std::string method;
        std::vector<std::optional<HttpResponse>> answers;  // none = hang
        Waits waits;
        std::optional<std::string> failure;
    };
    // POST accepts only 201 and DELETE only 204, so a 200 fails both. A 429 is retried using its
    // retry value, or the 2, 4, 8, 12 s waits with the fifth final, while a 503 and a time-out are
    // not retried. Time-out texts begin with "Exception: ".
    const std::vector<Case> cases{
        {"POST 201 succeeds", "POST", {created}, {}, std::nullopt},
        {"POST 200 fails", "POST", {ok}, {}, "Failed to POST " + postPath + " (HTTP 200). " + ok.body},
        {"POST 429 is retried", "POST", {FakeAppStoreConnect::rateLimitedResponse("3"), created}, {3s}, std::nullopt},
        {"POST 503 is not retried",
         "POST",
         {unavailable},
         {},
         "Failed to POST " + postPath + " (HTTP 503). " + unavailable.body},
        {"POST time-out is not retried", "POST", {std::nullopt}, {}, "Exception: Timeout while posting " + postPath},
        {"DELETE 204 succeeds", "DELETE", {noContent}, {}, std::nullopt},
        {"DELETE 200 fails", "DELETE", {ok}, {}, "Failed to DELETE " + deletePath + " (HTTP 200). " + ok.body},
        {"DELETE 429 five times is final",
         "DELETE",
         {FakeAppStoreConnect::rateLimitedResponse(std::nullopt),
          FakeAppStoreConnect::rateLimitedResponse(std::nullopt),
          FakeAppStoreConnect::rateLimitedResponse(std::nullopt),
          FakeAppStoreConnect::rateLimitedResponse(std::nullopt),
          FakeAppStoreConnect::rateLimitedResponse(std::nullopt)},
         {2s, 4s, 8s, 12s},
         "Failed to DELETE " + deletePath + " (HTTP 429). "
             + FakeAppStoreConnect::rateLimitedResponse(std::nullopt).body},
        {"DELETE time-out is not retried",
         "DELETE",
         {std::nullopt},
         {},
         "Exception: Timeout while deleting " + deletePath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleClientHarness h;
        const std::string& path = c.method == "POST" ? postPath : deletePath;
        for (const std::optional<HttpResponse>& answer : c.answers) {
            if (answer) {
                h.server.enqueue(c.method, path, *answer);
            } else {
                h.server.enqueueHang(c.method, path);
            }
        }
        std::optional<std::string> failure;
        try {
            if (c.method == "POST") {
                // A successful POST returns the decoded 201 body.
                const Json result = waitFor(h.transport().postJson(body, h.token(), path, Repeatable::no));
                EXPECT_EQ(result, parseJson(created.body));
            } else {
                // DELETE takes its own time-out, 55 s here, which the check below expects on the
                // request.
                waitFor(h.transport().deleteNoContent(h.token(), path, 55s));
            }
        } catch (const std::exception& e) {
            failure = errorText(e);
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(h.clientSleeper.waits(), c.waits);
        // One request per scripted answer, so nothing is retried beyond the script.
        EXPECT_EQ(h.server.requestCount(c.method, path), static_cast<int>(c.answers.size()));
        // POST and DELETE failures make no error report, unlike a final GET failure.
        EXPECT_TRUE(h.errorLogger.apiErrors().empty());
        // The first request shows the time-out, headers and body as sent.
        const HttpRequest& sent = h.server.requests().front().raw;
        EXPECT_EQ(sent.timeout, c.method == "POST" ? std::chrono::milliseconds(45s) : std::chrono::milliseconds(55s));
        // Content-Type is the last header, on DELETE as well as POST.
        EXPECT_EQ(sent.headers.back(), (std::pair<std::string, std::string>{"Content-Type", "application/json"}));
        if (c.method == "POST") {
            // The body is sent compact, without indentation.
            EXPECT_EQ(sent.body, compactText(body));
        }
    }
}

TEST(AppleTransport, TheRequestsOfOneOperationShareFiveMinutesOfWaiting)
{
    ScopedLogCapture capture;
    AppleClientHarness h;
    const std::string path = "/v1/subscriptionPrices/p1";
    // Eight 429s each asking an hour; every wait is capped at 60 s.
    for (int i = 0; i < 8; ++i) {
        h.server.enqueue("DELETE", path, FakeAppStoreConnect::rateLimitedResponse("3600"));
    }
    // Gives tokens through the harness's clock and signer; tokens from this source belong to one
    // operation.
    const auto source = std::make_shared<AppleTokenSource>(h.clock, [&h] { return h.token(); });
    const AppleTransport::TokenSourceRegistration registration = h.transport().registerTokenSource(source);
    // Returns 204 on success, or the status of the AppleApiException.
    const auto deleteOnce = [&](const std::string& token) {
        try {
            waitFor(h.transport().deleteNoContent(token, path, 45s));
        } catch (const AppleApiException& e) {
            return e.statusCode();
        }
        return 204;
    };

    // Four retries of a minute each, then the fifth 429 is final.
    EXPECT_EQ(deleteOnce(source->firstToken()), 429);
    // Five requests and four one-minute waits; the fifth 429 is final.
    EXPECT_EQ(h.clientSleeper.waits(), Waits(4, 60s));
    // The next request of the operation may wait one more minute, then gives up.
    EXPECT_EQ(deleteOnce(source->firstToken()), 429);
    // The second call waits one more minute, which brings the operation to five minutes of
    // waiting. Its next 429 then ends the call at once.
    EXPECT_EQ(h.clientSleeper.waits(), Waits(5, 60s));
    // 5 + 2 = 7 of the eight queued 429s have been used.
    EXPECT_EQ(h.server.requestCount("DELETE", path), 7);
    const std::vector<std::string> lines = capture.sink().messages("AppleClient");
    EXPECT_EQ(lines.back(), "DELETE " + path + " gave up: the operation has waited as long as it may for the store");

    // Another operation has its own five minutes.
    h.server.enqueue("DELETE", path, HttpResponse{.status = 204, .headers = {}, .body = ""});
    // h.token() is not from the source, so this is another operation. It meets the one 429 still
    // queued, waits a minute of its own, then gets the 204.
    EXPECT_EQ(deleteOnce(h.token()), 204);
    EXPECT_EQ(h.clientSleeper.waits(), Waits(6, 60s));
}

// A collection is read to its last page or not at all: a next page that cannot be followed ends
// the read with an error that says how far it got, never with the pages read so far.
TEST(AppleTransport, ACollectionIsReadToItsLastPageOrFailsNamingWhatWasRead)
{
    // The collection path that the route below answers page by page.
    const std::string path = "/v1/apps/app-1/inAppPurchasesV2";
    using NextLink
        = std::function<std::optional<std::string>(int page, const FakeAscRequest&, const FakeAppStoreConnect&)>;
    // Page 1 has only the limit; later pages add cursor=N. The route reads N back as the page
    // number.
    const auto pageUrl = [path](const FakeAppStoreConnect& server, int page) {
        return page == 1 ? server.url(path, {{"limit", "200"}})
                         : server.url(path, {{"limit", "200"}, {"cursor", std::to_string(page)}});
    };
    // Gives a next link to the following page up to page last, and none on page last.
    const auto upTo = [&](int last) {
        return [&, last](int page, const FakeAscRequest&, const FakeAppStoreConnect& s) {
            return page < last ? std::optional(pageUrl(s, page + 1)) : std::nullopt;
        };
    };
    // Always gives the same fixed next link, whatever the page.
    const auto elsewhere = [](std::string link) {
        return [link](int, const FakeAscRequest&, const FakeAppStoreConnect&) { return std::optional(link); };
    };
    // The text shared by the four cases whose next link leaves the API origin, all stopped after
    // the first page.
    const std::string anotherHost = "The read of " + path
        + " stopped after 1 page and 1 item: the next page is on "
          "another host.";
    struct Case {
        std::string name;
        NextLink next;
        std::optional<int> failingPage;  // answers 500 however often it is asked
        int requests;
        // The error's text; none: every page read.
        std::optional<std::string> error;
    };
    // Covers pages up to the 20-page limit, repeated next links, links that leave the API host,
    // port or scheme, and pages that fail partway through.
    const std::vector<Case> cases{
        {"three pages", upTo(3), std::nullopt, 3, std::nullopt},
        {"raw brackets in a next link on the API host",
         [&](int page, const FakeAscRequest&, const FakeAppStoreConnect& s) {
             // Unencoded brackets in the query of a next link on the API host are still followed.
             return page < 2 ? std::optional(s.baseUrl() + path + "?limit=200&fields[inAppPurchases]=name&cursor=2")
                             : std::nullopt;
         },
         std::nullopt, 2, std::nullopt},
        {"twenty pages, the most a read takes", upTo(20), std::nullopt, 20, std::nullopt},
        {"a repeated next link",
         [&](int page, const FakeAscRequest&, const FakeAppStoreConnect& s) {
             // Page 2 points back to page 1, which has already been read.
             return std::optional(pageUrl(s, page == 1 ? 2 : 1));
         },
         std::nullopt, 2,
         "The read of " + path + " stopped after 2 pages and 2 items: the next page is one already read."},
        {"a next link equal to the current one",
         [](int, const FakeAscRequest& r, const FakeAppStoreConnect&) { return std::optional(r.raw.url); },
         std::nullopt, 1,
         "The read of " + path + " stopped after 1 page and 1 item: the next page is one already read."},
        {"endless new next links",
         [&](int page, const FakeAscRequest&, const FakeAppStoreConnect& s) {
             // A new link on every page never ends, so the read stops at the 20-page limit.
             return std::optional(pageUrl(s, page + 1));
         },
         std::nullopt, 20,
         "The read of " + path + " stopped after 20 pages and 20 items: more pages follow the 20 it may read."},
        {"another host",
         elsewhere("https://api.appstoreconnect.apple.com.example.net/v1/apps/app-1/inAppPurchasesV2?cursor=2"),
         std::nullopt, 1, anotherHost},
        {"another port",
         elsewhere("https://api.appstoreconnect.apple.com:8443/v1/apps/app-1/inAppPurchasesV2?cursor=2"), std::nullopt,
         1, anotherHost},
        {"user info in front of another host",
         elsewhere("https://api.appstoreconnect.apple.com@example.net/v1/apps/app-1/inAppPurchasesV2?cursor=2"),
         std::nullopt, 1, anotherHost},
        {"another scheme", elsewhere("http://api.appstoreconnect.apple.com/v1/apps/app-1/inAppPurchasesV2?cursor=2"),
         std::nullopt, 1, anotherHost},
        // The page's GET is tried three times, as any GET, before the read gives up.
        {"a second page that fails", upTo(3), 2, 4,
         "The read of " + path + " stopped after 1 page and 1 item: page 2 failed: Failed to fetch " + path
             + " (HTTP 500). "},
        {"a third page that fails", upTo(3), 3, 5,
         "The read of " + path + " stopped after 2 pages and 2 items: page 3 failed: Failed to fetch " + path
             + " (HTTP 500). "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture capture;
        AppleClientHarness h;
        // Each page holds one item, "iap-N" for page N (1 when there is no cursor), and a self
        // link equal to the request URL.
        h.server.route("GET", "/v1/apps/{appId}/inAppPurchasesV2", [&](const FakeAscRequest& request) {
            const int page = static_cast<int>(std::stoi(request.queryValue("cursor").value_or("1")));
            // std::nullopt never equals a page, so cases without a failing page always answer 200.
            if (c.failingPage == page) {
                return FakeAppStoreConnect::storeErrorResponse(500);
            }
            Json body{{"data", Json::array({{{"type", "inAppPurchases"}, {"id", "iap-" + std::to_string(page)}}})},
                      {"links", {{"self", request.raw.url}}}};
            if (const std::optional<std::string> next = c.next(page, request, h.server)) {
                body["links"]["next"] = *next;
            }
            return FakeAppStoreConnect::jsonResponse(200, body);
        });

        std::optional<std::string> error;
        std::vector<Json> items;
        try {
            items = waitFor(h.transport().fetchCollection(h.token(), path, {{"limit", "200"}}));
        } catch (const IncompleteReadError& e) {
            error = e.message();
        }

        // The counts include retries: a failing page 2 gives 1 + 3 = 4 requests.
        EXPECT_EQ(static_cast<int>(h.server.requests().size()), c.requests);
        for (const FakeAscRequest& request : h.server.requests()) {
            // Every request went to the API origin, so a next link to another place was never
            // followed.
            EXPECT_EQ(request.origin, "https://api.appstoreconnect.apple.com");
        }
        if (!c.error) {
            EXPECT_EQ(error, std::nullopt);
            // One item per page, and the last item's id matches the page count.
            ASSERT_EQ(static_cast<int>(items.size()), c.requests);
            EXPECT_EQ(items.back().at("id"), "iap-" + std::to_string(c.requests));
            continue;
        }
        ASSERT_TRUE(error.has_value()) << "a shorter list of " << items.size() << " came back";
        // The failing page's text carries the store's body after the status.
        EXPECT_TRUE(error->starts_with(*c.error)) << *error;
        // A failed read returns no items at all, not the pages read before it.
        EXPECT_TRUE(items.empty());
        const std::vector<std::string> lines = capture.sink().messages("AppleClient");
        // The same message is logged, so the log shows where the read stopped.
        EXPECT_TRUE(std::ranges::find(lines, *error) != lines.end()) << "the log does not say where the read stopped";
    }
}

// The first page's own failure is the read's: nothing was read, so there is nothing to name.
TEST(AppleTransport, AFirstPageThatFailsThrowsItsOwnFailure)
{
    AppleClientHarness h;
    const std::string path = "/v1/apps/app-1/inAppPurchasesV2";
    // Every page, the first included, answers 403.
    h.server.route("GET", "/v1/apps/{appId}/inAppPurchasesV2",
                   [](const FakeAscRequest&) { return FakeAppStoreConnect::storeErrorResponse(403); });

    try {
        (void)waitFor(h.transport().fetchCollection(h.token(), path, {{"limit", "200"}}));
        ADD_FAILURE() << "the read did not fail";
    } catch (const AppleApiException& e) {
        EXPECT_EQ(e.statusCode(), 403);
    }
}

TEST(AppleTransport, PagingGathersDistinctIncludedResources)
{
    AppleClientHarness h;
    const std::string path = "/v1/subscriptions/s1/prices";
    // Two pages: the first links to the second through a cursor.
    h.server.route("GET", "/v1/subscriptions/{id}/prices", [&](const FakeAscRequest& request) {
        const bool second = request.queryValue("cursor").has_value();
        // The territory's id has spaces around it, and its currency differs between the pages.
        const Json usa{
            {"type", "territories"}, {"id", " USA "}, {"attributes", {{"currency", second ? "USN" : "USD"}}}};
        // Each page's data holds a non-object entry.
        Json body{
            {"data", Json::array({{{"type", "subscriptionPrices"}, {"id", second ? "p2" : "p1"}}, "not an object"})},
            {"included",
             second ? Json::array({usa, {{"type", " "}, {"id", "x"}}})
                    : Json::array({usa, {{"type", "subscriptionPricePoints"}, {"id", "pp1"}}})},
            {"links", {{"self", request.raw.url}}}};
        if (!second) {
            body["links"]["next"] = h.server.url(request.path, {{"limit", "200"}, {"cursor", "2"}});
        }
        return FakeAppStoreConnect::jsonResponse(200, body);
    });

    const AppleCollectionResult result
        = waitFor(h.transport().fetchCollectionWithIncluded(h.token(), path, {{"limit", "200"}}));

    // Two data items: the non-object entries are dropped.
    ASSERT_EQ(result.data.size(), 2u);
    EXPECT_EQ(result.data[1].at("id"), "p2");
    // Two included resources: the territory is kept once, in its first position but with the
    // second page's currency USN, and the blank-type entry is dropped.
    ASSERT_EQ(result.included.size(), 2u);
    EXPECT_EQ(result.included[0].at("attributes").at("currency"), "USN");
    EXPECT_EQ(result.included[1].at("id"), "pp1");
    // The index is keyed "type/id" with the id trimmed, so " USA " is found under
    // "territories/USA".
    const std::map<std::string, Json> index = AppleTransport::buildIncludedIndex(result.included);
    EXPECT_EQ(index.size(), 2u);
    EXPECT_TRUE(index.contains("territories/USA"));
    EXPECT_TRUE(index.contains("subscriptionPricePoints/pp1"));
}

TEST(AppleTransport, NormalizeIncludedKeepsOnlyObjectsOfAList)
{
    // Neither an object nor a null is a list, so both give nothing.
    EXPECT_TRUE(AppleTransport::normalizeIncluded(Json::object()).empty());
    EXPECT_TRUE(AppleTransport::normalizeIncluded(Json()).empty());
    // Only the object elements of a list are kept, in order.
    EXPECT_EQ(AppleTransport::normalizeIncluded(Json::array({1, {{"id", "a"}}, "x"})),
              (std::vector<Json>{Json{{"id", "a"}}}));
}

TEST(AppleApiException, ReconnectRecoverable)
{
    struct Case {
        int status;
        std::string body;
        bool recoverable;
    };
    // A 401 is always recoverable. A 403 is recoverable only when its body names a missing or
    // expired agreement, in code or in words, or the not_authorized code. Any other 403, and a
    // 500, is not.
    const std::vector<Case> cases{
        {401, "", true},
        {403, R"({"errors":[{"code":"FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED"}]})", true},
        {403, "a required agreement is missing or has expired", true},
        {403, R"({"errors":[{"code":"not_authorized"}]})", true},
        {403, R"({"errors":[{"code":"FORBIDDEN_ERROR"}]})", false},
        {500, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The other constructor arguments are placeholders; only the status and body are checked.
        const AppleApiException error("m", "u", "p", c.status, c.body, {});
        EXPECT_EQ(error.isReconnectRecoverable(), c.recoverable);
    }
}

}  // namespace
}  // namespace ferrolin
