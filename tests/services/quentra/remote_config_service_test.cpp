/*
 * Tests RemoteConfigService, which asks the Quentra usage service first and the legacy JSON
 * document on the web host second, then reduces either answer to a RemoteConfig and caches it. The
 * fixture builds the service over a QuentraHarness, so request counts come from the fake server
 * and log lines from a captured log. Cases cover the one-hour cache, which answers decide the
 * source, and uncached defaults when the legacy document fails. Others cover refresh and a
 * configuration kept in a key-value store, so a later start knows it before any request.
 */
#include "services/remote_config_service.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "services/quentra/quentra_test_support.h"
#include "services/support/in_memory_key_value_store.h"

namespace ferrolin {
namespace {

struct RemoteConfigFixture {
    QuentraHarness h;
    // Declared after the harness, so it is built over the harness's usage service, transport and
    // clock.
    RemoteConfigService remote{*h.service, h.http, h.clock, kTestQuentraWeb};

    // With no key the usage service cannot reach Quentra, so only the legacy document is fetched.
    explicit RemoteConfigFixture(std::optional<std::string> apiKey = kTestQuentraKey)
        : h(std::move(apiKey))
    { }

    RemoteConfig get() { return waitFor(remote.getConfig()); }
};

TEST(RemoteConfigService, ServiceConfigurationIsCachedForAnHour)
{
    struct Case {
        const char* name;
        int minutesApart;
        int fetches;
    };
    // The cache ends at exactly sixty minutes: 59 × 60 seconds still gives one fetch, while 60 ×
    // 60 gives a second one.
    for (const Case& c : {Case{"59 minutes apart", 59, 1}, Case{"60 minutes apart", 60, 2}}) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture capture;
        RemoteConfigFixture f;
        f.h.server.setRemoteConfig(Json{{"isGooglePlayOpen", false}});
        EXPECT_EQ(f.get(), RemoteConfig{false});
        f.h.clock.advanceSeconds(c.minutesApart * 60);
        EXPECT_EQ(f.get(), RemoteConfig{false});
        EXPECT_EQ(f.h.server.remoteConfigRequests(), c.fetches);
        EXPECT_EQ(f.h.server.legacyRequests(), 0);
        if (c.fetches == 1) {
            // The cache age is logged in whole minutes.
            EXPECT_EQ(capture.sink().messages("RemoteConfig").back(), "Using cached config (age: 59m)");
        }
    }
}

TEST(RemoteConfigService, ServiceAnswersDecideTheSource)
{
    struct Case {
        const char* name;
        std::optional<std::string> apiKey;
        Json serviceConfig;
        RemoteConfig expected;
        int serviceFetches;
        int legacyFetches;
    };
    // A service text value still counts as a service answer and reads as open, with no legacy
    // fetch. Only an empty service configuration or a missing key sends the request on to the
    // legacy document.
    const std::vector<Case> cases{
        {"service boolean", kTestQuentraKey, Json{{"isGooglePlayOpen", false}}, RemoteConfig{false}, 1, 0},
        {"service text reads as open", kTestQuentraKey, Json{{"isGooglePlayOpen", "yes"}}, RemoteConfig{true}, 1, 0},
        {"empty service configuration", kTestQuentraKey, Json::object(), RemoteConfig{false}, 1, 1},
        {"no key goes straight to the legacy document", std::nullopt, Json{{"isGooglePlayOpen", true}},
         RemoteConfig{false}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteConfigFixture f(c.apiKey);
        f.h.server.setRemoteConfig(c.serviceConfig);
        f.h.server.setLegacyDocument(200, R"({"isGooglePlayOpen": false})");
        EXPECT_EQ(f.get(), c.expected);
        EXPECT_EQ(f.h.server.remoteConfigRequests(), c.serviceFetches);
        EXPECT_EQ(f.h.server.legacyRequests(), c.legacyFetches);
        // Either source is cached.
        EXPECT_EQ(f.get(), c.expected);
        // The sum is unchanged after the second call, so the result was cached whichever source
        // answered.
        EXPECT_EQ(f.h.server.remoteConfigRequests() + f.h.server.legacyRequests(), c.serviceFetches + c.legacyFetches);
    }
}

TEST(RemoteConfigService, LegacyFailuresGiveTheDefaultUncached)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string logLine;
    };
    // An error status is logged with its code. A body that is not JSON, one that is not an object,
    // and one with a text switch all go through the general error line.
    const std::vector<Case> cases{
        {"not found", 404, "<h1>Not Found</h1>", "Failed to fetch config: HTTP 404, using defaults"},
        {"not JSON", 200, "<html>", "Error fetching remote config: "},
        {"not an object", 200, "[]", "Error fetching remote config: "},
        {"text switch", 200, R"({"isGooglePlayOpen": "no"})", "Error fetching remote config: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture capture;
        RemoteConfigFixture f(std::nullopt);
        f.h.server.setLegacyDocument(c.status, c.body);
        EXPECT_EQ(f.get(), RemoteConfig{});
        // loadConfig gives none on failure. The default from the first get was not cached, so the
        // document is fetched a second time.
        EXPECT_EQ(waitFor(f.remote.loadConfig()), std::nullopt);
        EXPECT_EQ(f.h.server.legacyRequests(), 2);
        const std::vector<std::string> lines = capture.sink().messages("RemoteConfig");
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.starts_with(c.logLine); }));
        // One "using defaults" per fallback, whichever way the document failed.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.ends_with(", using defaults"); }),
                  2);
    }
}

TEST(RemoteConfigService, ServiceFailureFallsBackToTheLegacyDocument)
{
    ScopedLogCapture capture;
    RemoteConfigFixture f;
    f.h.server.setLegacyDocument(200, R"({"isGooglePlayOpen": null})");
    // The service answers success with a null config, which is taken as empty, so the legacy
    // document is used instead.
    f.h.server.answerNext(HttpResponse{.status = 200, .body = R"({"config": null})"});
    // A null switch in the legacy document reads as open.
    EXPECT_EQ(f.get(), RemoteConfig{true});
    EXPECT_EQ(f.h.server.legacyRequests(), 1);
    // The log order shows the fallback path. First the service attempt, then the empty notice,
    // then the legacy URL built from the web host and ppp-config.json, and finally the parsed
    // document.
    EXPECT_EQ(capture.sink().messages("RemoteConfig"),
              (std::vector<std::string>{"Fetching remote config from Quentra",
                                        "Quentra config is empty. Falling back to legacy config URL.",
                                        "Fetching remote config from https://web.quentra.test/ppp-config.json",
                                        R"(Legacy remote config fetched successfully: {"isGooglePlayOpen":true})"}));
}

TEST(RemoteConfigService, RefreshDropsTheCache)
{
    ScopedLogCapture capture;
    RemoteConfigFixture f;
    f.h.server.setRemoteConfig(Json{{"isGooglePlayOpen", true}});
    EXPECT_EQ(f.get(), RemoteConfig{true});
    f.h.server.setRemoteConfig(Json{{"isGooglePlayOpen", false}});
    // refresh clears the cache and fetches again, so the changed server value is seen at once.
    EXPECT_EQ(waitFor(f.remote.refresh()), RemoteConfig{false});
    EXPECT_EQ(f.h.server.remoteConfigRequests(), 2);
    const std::vector<std::string> lines = capture.sink().messages("RemoteConfig");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Config cache cleared"), lines.end());
    EXPECT_TRUE(f.remote.shouldShowGooglePlay());
}

}  // namespace
}  // namespace ferrolin

namespace ferrolin {
namespace {

TEST(RemoteConfigService, TheLastFetchedConfigurationIsKnownAtTheNextStartWithoutARequest)
{
    // The store outlives both service instances and stands for what is kept on disk between
    // starts.
    InMemoryKeyValueStore disk;
    {
        QuentraHarness h(kTestQuentraKey);
        RemoteConfigService remote(*h.service, h.http, h.clock, kTestQuentraWeb, &disk);
        EXPECT_EQ(remote.current(), RemoteConfig{}) << "the very first start has the built-in default";
        h.server.setRemoteConfig(Json{{"isGooglePlayOpen", false}});
        EXPECT_EQ(waitFor(remote.getConfig()), RemoteConfig{false});
        EXPECT_EQ(remote.current(), RemoteConfig{false});
    }
    QuentraHarness h(kTestQuentraKey);
    RemoteConfigService remote(*h.service, h.http, h.clock, kTestQuentraWeb, &disk);
    // The second start reads the stored configuration when it is constructed and makes no request.
    EXPECT_EQ(remote.current(), RemoteConfig{false});
    EXPECT_EQ(h.server.remoteConfigRequests(), 0);

    // A fresh answer replaces it, in memory and on disk.
    h.server.setRemoteConfig(Json{{"isGooglePlayOpen", true}});
    EXPECT_EQ(waitFor(remote.getConfig()), RemoteConfig{true});
    // A third instance over the same store shows the new answer was written back.
    EXPECT_EQ(RemoteConfigService(*h.service, h.http, h.clock, kTestQuentraWeb, &disk).current(), RemoteConfig{true});
}

TEST(RemoteConfigService, FaultAStoredConfigurationThatNoLongerReadsGivesTheDefault)
{
    // Unparsable text, a JSON array and a text switch under the remote_config key are each
    // rejected, which leaves the built-in default.
    for (const char* stored : {"not json", "[1, 2]", R"({"isGooglePlayOpen": "yes"})"}) {
        SCOPED_TRACE(stored);
        ScopedLogCapture capture;
        InMemoryKeyValueStore disk;
        disk.setString("remote_config", stored);
        QuentraHarness h(kTestQuentraKey);
        RemoteConfigService remote(*h.service, h.http, h.clock, kTestQuentraWeb, &disk);
        EXPECT_EQ(remote.current(), RemoteConfig{});
    }
}

}  // namespace
}  // namespace ferrolin
