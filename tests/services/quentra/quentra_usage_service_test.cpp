/*
 * Tests the Quentra usage service through QuentraHarness, whose fake transport forwards requests
 * to a fake Quentra server and whose preference store can be told to fail writes. Events are
 * checked as the single log body the server stores, including the envelope and the order of
 * payload keys. With a missing or blank API key the service must make no client, write no
 * preferences and send nothing. Other cases cover the user id kept across launches, a new session
 * id per launch, failed sends that are only logged, and reading the Google Play switch from the
 * last fetched configuration.
 */
#include <regex>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "services/quentra/quentra_test_support.h"

namespace ferrolin {
namespace {

// Matches a lower-case version 4 UUID, where the third group starts with 4 and the fourth with 8,
// 9, a or b. It is used for the generated user and session ids.
const std::regex kUuidV4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// Keeps the keys in the object's own order, so tests can check the order the service writes them
// in.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) {
        keys.push_back(key);
    }
    return keys;
}

TEST(QuentraUsageService, AnEventReachesTheServiceAsOneLog)
{
    struct Case {
        const char* name;
        std::string country;
        std::vector<std::string> payloadKeys;
    };
    // The cases differ only in the country. An empty country code drops the country key rather
    // than sending an empty value.
    const std::vector<Case> cases{
        {"locale with a country",
         "DE",
         {"event_name", "platform", "store_platform", "entity_type", "affected_territory_count", "app_version",
          "build_number", "language", "country", "localTime"}},
        {"locale without a country",
         "",
         {"event_name", "platform", "store_platform", "entity_type", "affected_territory_count", "app_version",
          "build_number", "language", "localTime"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuentraHarness h(kTestQuentraKey, testUsageContext(c.country));
        waitFor(
            h.service->logEvent(QuentraEvent::priceUpdateStarted, StorePlatform::google, EntityType::subscription, 3));

        ASSERT_EQ(h.server.logs().size(), 1u);
        const Json& body = h.server.logs()[0];
        EXPECT_EQ(keysOf(body),
                  (std::vector<std::string>{"title", "platform", "userId", "sessionId", "logType", "payload"}));
        EXPECT_EQ(body["title"], "price_update_started");
        EXPECT_EQ(body["platform"], "MACOS");
        // The envelope's userId is the same value the service saved in the preference store.
        EXPECT_EQ(body["userId"], h.preferences.getString(kQuentraUserIdKey));
        EXPECT_TRUE(std::regex_match(body["sessionId"].get<std::string>(), kUuidV4));
        EXPECT_EQ(body["logType"], "product_event");
        const Json& payload = body["payload"];
        EXPECT_EQ(keysOf(payload), c.payloadKeys);
        EXPECT_EQ(payload["platform"], "macos");
        EXPECT_EQ(payload["store_platform"], "google");
        EXPECT_EQ(payload["entity_type"], "subscription");
        EXPECT_EQ(payload["affected_territory_count"], 3);
        EXPECT_EQ(payload["app_version"], "1.4.0");
        EXPECT_EQ(payload["build_number"], "42");
    }
}

TEST(QuentraUsageService, EventPayloadLeavesOutAbsentValues)
{
    // buildEventPayload is called without a service. An absent value leaves its key out, but a
    // count of zero is still written, and the entity type keeps its camel-case spelling.
    EXPECT_EQ(QuentraUsageService::buildEventPayload(QuentraEvent::appOpened, std::nullopt, std::nullopt, std::nullopt)
                  .dump(),
              R"({"event_name":"app_opened","platform":"macos"})");
    EXPECT_EQ(
        QuentraUsageService::buildEventPayload(QuentraEvent::priceUpdateSkipped, StorePlatform::apple, std::nullopt, 0)
            .dump(),
        R"({"event_name":"price_update_skipped","platform":"macos","store_platform":"apple","affected_territory_count":0})");
    EXPECT_EQ(QuentraUsageService::buildEventPayload(QuentraEvent::priceUpdateFailed, std::nullopt,
                                                     EntityType::nonRenewingSubscription, std::nullopt)
                  .dump(),
              R"({"event_name":"price_update_failed","platform":"macos","entity_type":"nonRenewingSubscription"})");
}

TEST(QuentraUsageService, WithoutAKeyNothingIsMadeOrSent)
{
    // An absent key and a key of only blanks are treated alike.
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>("   ")}) {
        SCOPED_TRACE(key.value_or("<none>"));
        ScopedLogCapture capture;
        QuentraHarness h(key);
        waitFor(h.service->logEvent(QuentraEvent::appOpened, std::nullopt, std::nullopt, std::nullopt));
        EXPECT_EQ(waitFor(h.service->getRemoteConfig()), Json::object());

        EXPECT_FALSE(h.service->hasClient());
        // No preferences are written, so without a key not even the user id is created.
        EXPECT_TRUE(h.preferences.keys().empty());
        EXPECT_TRUE(h.http.requests().empty());
        // The missing key is reported exactly once, under the QuentraService tag.
        EXPECT_EQ(capture.sink().messages("QuentraService"),
                  std::vector<std::string>{"QUENTRA_API_KEY is missing. Falling back to legacy remote config."});
    }
}

TEST(QuentraUsageService, UserIdIsKeptAcrossLaunchesAndSessionIdIsNot)
{
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool replaced;
    };
    // When nothing is stored or the stored id is only whitespace, a new UUID is made and saved. A
    // padded id is used trimmed, while the stored text is left untouched.
    const std::vector<Case> cases{
        {"none stored", std::nullopt, true},
        {"only blanks", " \t ", true},
        {"padded id", "  user-7  ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuentraHarness h;
        if (c.stored) {
            h.preferences.setString(kQuentraUserIdKey, *c.stored);
        }
        waitFor(h.service->logEvent(QuentraEvent::appOpened, std::nullopt, std::nullopt, std::nullopt));
        // launch() replaces the service over the same preference store, as a new application start
        // would.
        h.launch();
        waitFor(h.service->logEvent(QuentraEvent::appOpened, std::nullopt, std::nullopt, std::nullopt));

        ASSERT_EQ(h.server.logs().size(), 2u);
        const std::string userId = h.server.logs()[0]["userId"];
        EXPECT_EQ(h.server.logs()[1]["userId"], userId);
        // Each launch makes its own session id.
        EXPECT_NE(h.server.logs()[0]["sessionId"], h.server.logs()[1]["sessionId"]);
        if (c.replaced) {
            EXPECT_TRUE(std::regex_match(userId, kUuidV4));
            EXPECT_EQ(h.preferences.getString(kQuentraUserIdKey), userId);
        } else {
            EXPECT_EQ(userId, "user-7");
            EXPECT_EQ(h.preferences.getString(kQuentraUserIdKey), c.stored);
        }
    }
}

TEST(QuentraUsageService, AFailedInitialisationLeavesNoClientForTheProcess)
{
    QuentraHarness h;
    // The first preference write fails, so initialize throws before any client exists.
    h.preferences.failWrite(1);
    EXPECT_THROW(h.service->initialize(), Exception);

    // Capture starts after the failed initialisation, so the empty check covers only the later
    // event, which neither makes a client nor sends or logs anything.
    ScopedLogCapture capture;
    waitFor(h.service->logEvent(QuentraEvent::appOpened, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_FALSE(h.service->hasClient());
    EXPECT_TRUE(h.http.requests().empty());
    EXPECT_TRUE(capture.sink().messages("QuentraService").empty());
}

TEST(QuentraUsageService, AFailedSendIsOnlyLoggedAndTheKeyIsNeverLogged)
{
    ScopedLogCapture capture;
    QuentraHarness h;
    // The refusal's details name the header but carry a different value. The check below looks
    // only for the key itself in every captured line.
    h.server.answerNext(quentraFailure(500, "Internal", Json{{"x-api-key", "bad"}}));
    waitFor(h.service->logEvent(QuentraEvent::priceUpdateFailed, StorePlatform::apple, EntityType::inAppPurchase, 2));
    h.http.enqueueError(HttpError::connectionFailed(kTestQuentraApi, "refused"));
    EXPECT_EQ(waitFor(h.service->getRemoteConfig()), Json::object());

    // Both calls reached the transport, but the server stored no log because it refused the write.
    EXPECT_EQ(h.http.requests().size(), 2u);
    EXPECT_TRUE(h.server.logs().empty());
    for (const CapturingLogSink::Line& line : capture.sink().lines()) {
        EXPECT_EQ(line.message.find(kTestQuentraKey), std::string::npos) << line.message;
    }
}

TEST(QuentraUsageService, GooglePlaySwitchIsReadOnlyFromABoolean)
{
    struct Case {
        const char* name;
        std::optional<Json> config;
        std::optional<bool> expected;
    };
    // Only a boolean value is read. Before any fetch, for a text value, or when the key is absent,
    // the answer is none, even though getRemoteConfig hands back the configuration exactly as
    // fetched.
    const std::vector<Case> cases{
        {"nothing fetched yet", std::nullopt, std::nullopt},
        {"boolean", Json{{"isGooglePlayOpen", false}}, false},
        {"text", Json{{"isGooglePlayOpen", "yes"}}, std::nullopt},
        {"missing", Json{{"other", 1}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuentraHarness h;
        // The service is initialised explicitly before anything is fetched, so the first case
        // reads the switch from a ready service that has no configuration yet.
        h.service->initialize();
        if (c.config) {
            h.server.setRemoteConfig(*c.config);
            EXPECT_EQ(waitFor(h.service->getRemoteConfig()), *c.config);
        }
        EXPECT_EQ(h.service->isGooglePlayOpenRemoteConfig(), c.expected);
    }
}

}  // namespace
}  // namespace ferrolin
