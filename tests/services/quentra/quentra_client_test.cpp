/*
 * Tests the Quentra network client and the Quentra facade against a fake HTTP transport whose
 * handler forwards every request to a fake Quentra server. The fixture owns the transport, the
 * server and a fixed clock. Each test queues an answer or a transport error before a call and then
 * waits for the coroutine. Failures are checked as the exception text the client produces, and
 * successful log writes as the exact JSON body the server received.
 */
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fakes/fake_http_client.h"
#include "fakes/fake_quentra_server.h"
#include "fakes/held_request_support.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/json.h"
#include "quentra_client/quentra.h"
#include "quentra_client/quentra_models.h"
#include "quentra_client/quentra_network_client.h"

namespace ferrolin {
namespace {

constexpr const char* kApi = "https://quentra.test";
constexpr const char* kWeb = "https://web.quentra.test";
constexpr const char* kKey = "qk_live_secret";

struct ClientFixture : ::testing::Test {
    FakeHttpClient http;
    FakeQuentraServer server{kApi, kWeb, kKey};
    // The fixed clock makes the localTime stamp in log payloads reproducible.
    FixedClock clock{DateTime::utc(2026, 3, 4, 5, 6, 7)};

    ClientFixture()
    {
        // The handler is set in the constructor, so a test's later answerNext or setRemoteConfig
        // calls on the server shape what every client request sees.
        http.setHandler([this](const HttpRequest& request) { return server.answer(request); });
    }

    // Builds a fresh client on each call, so each case of a table sends one request to the
    // remote-config path and converts the body with RemoteConfigResponseModel::fromJson.
    QCoro::Task<RemoteConfigResponseModel> fetchConfig(const std::string& key = kKey)
    {
        QuentraNetworkClient client(http, key, kApi);
        std::function<RemoteConfigResponseModel(const Json&)> convert = &RemoteConfigResponseModel::fromJson;
        RemoteConfigResponseModel response
            = co_await client.request(std::string("/api/client/remote-config"), convert, RequestMethod::get);
        co_return response;
    }

    // The facade gets fixed session and user ids, so log bodies can be compared as exact text.
    Quentra quentra(Json basePayload = Json::object())
    {
        return Quentra(http, clock, kKey, std::move(basePayload), "session-1", "user-1", kApi);
    }
};

TEST_F(ClientFixture, RequestTurnsEveryFailureIntoItsText)
{
    struct Case {
        const char* name;
        std::function<void(ClientFixture&)> arrange;
        std::string expected;
    };
    // All cases share one fixture, and each case queues its answer or transport error just before
    // its own fetch. A refusal keeps its details as "key : value" lines, and empty details drop
    // the Details part entirely. An unreadable body and a success body of the wrong shape both
    // become the type-error text.
    const std::vector<Case> cases{
        {"service refusal with details",
         [](ClientFixture& f) {
             f.server.answerNext(quentraFailure(401, "Unauthorized", Json{{"key", "missing"}}));
         },
         "Unauthorized (status: 401)\nDetails: key : missing\n"},
        {"refusal with empty details",
         [](ClientFixture& f) { f.server.answerNext(quentraFailure(403, "Forbidden", Json::object())); },
         "Forbidden (status: 403)"},
        {"body that is not JSON",
         [](ClientFixture& f) { f.server.answerNext(HttpResponse{.status = 500, .body = "<html>oops</html>"}); },
         kQuentraTypeErrorText},
        {"success body of the wrong shape",
         [](ClientFixture& f) { f.server.answerNext(HttpResponse{.status = 200, .body = R"({"config": 3})"}); },
         kQuentraTypeErrorText},
        {"refused connection",
         [](ClientFixture& f) { f.http.enqueueError(HttpError::connectionFailed(kApi, "Connection refused")); },
         kQuentraConnectionErrorText},
        {"time-out", [](ClientFixture& f) { f.http.hangNext(); }, kQuentraUnknownErrorText},
        {"network failure", [](ClientFixture& f) { f.http.enqueueError(HttpError::networkFailed(kApi, "TLS")); },
         kQuentraUnknownErrorText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        EXPECT_EQ(test::failureOf(fetchConfig()), c.expected);
    }
    // This loop runs after all the cases, so these headers and the ten-second time-out are
    // required of every request, whether it failed or not.
    for (const HttpRequest& request : http.requests()) {
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("x-api-key"), kKey);
        EXPECT_EQ(request.timeout, std::chrono::seconds(10));
    }
}

TEST_F(ClientFixture, ServiceRefusalKeepsErrorDetailsAndStatus)
{
    Json details = Json::object();
    details["a"] = "one";
    details["b"] = 2;
    // Details holding a text and a number are flattened to one "key : value" line each, with the
    // number written without quotes.
    server.answerNext(quentraFailure(422, "Invalid", details));
    try {
        waitFor(fetchConfig());
        FAIL() << "expected a failure";
    } catch (const QuentraException& error) {
        EXPECT_EQ(error.error(), "Invalid");
        EXPECT_EQ(error.details(), "a : one\nb : 2\n");
        EXPECT_EQ(error.status(), 422);
    }
}

TEST_F(ClientFixture, GetRemoteConfigKeepsTheLastGoodConfiguration)
{
    Quentra client = quentra();
    server.setRemoteConfig(Json{{"isGooglePlayOpen", false}});
    EXPECT_EQ(waitFor(client.getRemoteConfig()), Json({{"isGooglePlayOpen", false}}));

    // A refusal answers an empty object but keeps the last good configuration.
    server.answerNext(quentraFailure(401, "Unauthorized", Json{{"key", "missing"}}));
    EXPECT_EQ(waitFor(client.getRemoteConfig()), Json::object());
    EXPECT_EQ(client.lastRemoteConfig(), Json({{"isGooglePlayOpen", false}}));

    // A success with a null config is taken as an empty configuration, and unlike a refusal it
    // does replace the last one.
    server.answerNext(HttpResponse{.status = 200, .body = R"({"config": null})"});
    EXPECT_EQ(waitFor(client.getRemoteConfig()), Json::object());
    EXPECT_EQ(client.lastRemoteConfig(), Json::object());
}

TEST_F(ClientFixture, WriteLogSendsOneMergedPayloadInOrder)
{
    Json base = Json::object();
    base["platform"] = "macos";
    base["app_version"] = "1.2.3";
    // The base payload is merged into the payload of every log, after the caller's keys.
    Quentra client = quentra(base);
    Json payload = Json::object();
    payload["event_name"] = "app_opened";
    payload["platform"] = "macos";

    EXPECT_EQ(waitFor(client.writeLog(payload, "app_opened")), "log_1");

    ASSERT_EQ(server.logs().size(), 1u);
    const Json& body = server.logs()[0];
    // The expected text fixes the key order. The envelope keys come first, with the platform
    // uppercased in the envelope but kept as given in the payload. Base keys follow the caller's
    // keys, and localTime comes last, in local time from the fixed clock.
    EXPECT_EQ(body.dump(),
              R"({"title":"app_opened","platform":"MACOS","userId":"user-1","sessionId":"session-1",)"
              R"("logType":"product_event","payload":{"event_name":"app_opened","platform":"macos",)"
              R"("app_version":"1.2.3","localTime":")"
                  + clock.now().toLocal().toIso8601String() + R"("}})");
    // The local time carries no UTC 'Z' suffix.
    EXPECT_EQ(body["payload"]["localTime"].get<std::string>().back() != 'Z', true);
}

TEST_F(ClientFixture, WriteLogAnswersNoneOnAnyFailure)
{
    Quentra client = quentra();
    server.answerNext(HttpResponse{.status = 500, .body = "not json"});
    EXPECT_EQ(waitFor(client.writeLog(Json::object(), "app_opened")), std::nullopt);
    // A numeric id fails conversion, as the model test below shows, so even a success status gives
    // none.
    server.answerNext(HttpResponse{.status = 201, .body = R"({"id": 7})"});
    EXPECT_EQ(waitFor(client.writeLog(Json::object(), "app_opened")), std::nullopt);
}

TEST_F(ClientFixture, RequestListConvertsEachObjectOfAnArray)
{
    QuentraNetworkClient client(http, kKey, kApi);
    std::function<CreateResourceResponseModel(const Json&)> convert = &CreateResourceResponseModel::fromJson;
    // Each array element goes through the same converter in order. A single element that is not an
    // object fails the whole list with the type-error text.
    server.answerNext(HttpResponse{.status = 200, .body = R"([{"id": "a"}, {"id": "b"}])"});
    EXPECT_EQ(waitFor(client.requestList(std::string("/api/client/remote-config"), convert, RequestMethod::get)),
              (std::vector<CreateResourceResponseModel>{{"a"}, {"b"}}));

    server.answerNext(HttpResponse{.status = 200, .body = R"([{"id": "a"}, 3])"});
    try {
        waitFor(client.requestList(std::string("/api/client/remote-config"), convert, RequestMethod::get));
        FAIL() << "expected a failure";
    } catch (const QuentraException& error) {
        EXPECT_EQ(error.error(), kQuentraTypeErrorText);
    }
}

TEST(QuentraModels, TextFormsAndContentEquality)
{
    // Without a status, what() is the bare error. With details and a status, it uses the same
    // layout as the client failures above.
    EXPECT_STREQ(QuentraException("Oops").what(), "Oops");
    EXPECT_STREQ(QuentraException("Oops", "x : y\n", 500).what(), "Oops (status: 500)\nDetails: x : y\n");

    // Equality and the hash compare config content, so two objects that differ only in key order
    // match. debugText keeps each object's own key order.
    const RemoteConfigResponseModel a{.config = Json::parse(R"({"a":1,"b":2})")};
    const RemoteConfigResponseModel b{.config = Json::parse(R"({"b":2,"a":1})")};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<RemoteConfigResponseModel>{}(a), std::hash<RemoteConfigResponseModel>{}(b));
    EXPECT_EQ(a.debugText(), R"(RemoteConfigResponseModel(config: {"a":1,"b":2}))");
    EXPECT_THROW((void)CreateResourceResponseModel::fromJson(Json::parse(R"({"id": 1})")), TypeError);
}

}  // namespace
}  // namespace ferrolin
