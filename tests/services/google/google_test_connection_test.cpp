#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/google_client_harness.h"
#include "fakes/task_test_support.h"
#include "foundation/log.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

constexpr const char* kSearchPath = "/v1beta1/apps:search";
constexpr const char* kSubscriptionsPath = "/androidpublisher/v3/applications/com.example.one/subscriptions";

std::string keyFileWith(const char* member, Json value)
{
    Json keyFile = GoogleClientHarness::keyFile();
    keyFile[member] = std::move(value);
    return keyFile.dump();
}

bool containsLine(const std::vector<std::string>& lines, std::string_view line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(GoogleTestConnection, MalformedMembersFailBeforeAnyRequest)
{
    struct Case {
        std::string name;
        std::string keyFile;
        std::string line;
    };
    const std::string pkcs1 = "-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA\n-----END RSA PRIVATE KEY-----\n";
    const std::vector<Case> cases{
        {"type with a trailing blank", keyFileWith("type", "service_account "),
         "ERROR: type is not \"service_account\""},
        {"e-mail without @", keyFileWith("client_email", "pricing.example.com"), "ERROR: client_email is invalid"},
        {"empty e-mail", keyFileWith("client_email", ""), "ERROR: client_email is invalid"},
        {"key without the PKCS#8 marker", keyFileWith("private_key", pkcs1),
         "ERROR: private_key is missing or invalid"},
        {"empty token_uri", keyFileWith("token_uri", ""), "ERROR: token_uri is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoogleClientHarness h;
        ScopedLogCapture log;

        EXPECT_FALSE(waitFor(h.client.testConnection(c.keyFile)));

        EXPECT_TRUE(h.server.requests().empty());
        EXPECT_TRUE(h.errorLogger.apiErrors().empty());
        EXPECT_EQ(log.sink().messages("GoogleClient").back(), c.line);
    }
}

TEST(GoogleTestConnection, TheValidationLinesShowNoKey)
{
    GoogleClientHarness h;
    Json keyFile = GoogleClientHarness::keyFile();
    keyFile.erase("project_id");
    ScopedLogCapture log;

    EXPECT_TRUE(waitFor(h.client.testConnection(keyFile.dump())));

    const std::vector<std::string> lines = log.sink().messages("GoogleClient");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{
                  "Google Service Account validation:", "  type: service_account",
                  "  client_email: " + std::string(GoogleClientHarness::kClientEmail), "  project_id: (empty)",
                  "  private_key length: " + std::to_string(GoogleClientHarness::key().privatePem.size())}));
    // Without a project the Reporting API is not probed, and without a package neither is the
    // Android Publisher API.
    EXPECT_EQ(h.server.requestCount("GET", kSearchPath), 0);
    EXPECT_EQ(lines.back(), "✓ Google Service Account validation successful");
}

TEST(GoogleTestConnection, ProbesAreLoggedAndNeverChangeTheResult)
{
    struct Case {
        std::string name;
        std::function<void(FakeGooglePlay&)> arrange;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"both reachable",
         [](FakeGooglePlay&) {},
         {"Play Developer Reporting API status: 200",
          "✓ Play Developer Reporting API is accessible (auto-discovery will work)",
          "Android Publisher API status: 200", "✓ Android Publisher API is accessible"}},
        {"Android Publisher refuses",
         [](FakeGooglePlay& server) { server.failNext("GET", kSubscriptionsPath, FakeGooglePlay::permissionDenied()); },
         {"Android Publisher API status: 403",
          "⚠️  Android Publisher API returned 403 - check service account permissions"}},
        {"Android Publisher disabled",
         [](FakeGooglePlay& server) {
             server.failNext("GET", kSubscriptionsPath, FakeGooglePlay::apiDisabled("123456"));
         },
         {"Android Publisher API status: 403"}},
        {"Android Publisher unreachable",
         [](FakeGooglePlay& server) {
             server.failNextWithTransportError("GET", kSubscriptionsPath, HttpError::Kind::connection,
                                               "Could not open a connection");
         },
         {"Android Publisher API test failed: Could not open a connection"}},
        {"Reporting refuses: nothing to probe the publisher with",
         [](FakeGooglePlay& server) { server.failNext("GET", kSearchPath, FakeGooglePlay::permissionDenied()); },
         {"Play Developer Reporting API status: 403",
          "ℹ️  Play Developer Reporting API not available (you can still use manual package names)",
          "ℹ️  Android Publisher API not probed: no package of the account is known yet"}},
        {"Reporting unreachable",
         [](FakeGooglePlay& server) {
             server.failNextWithTransportError("GET", kSearchPath, HttpError::Kind::timeout, "Request timed out");
         },
         {"Play Developer Reporting API test skipped: Request timed out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoogleClientHarness h;
        h.server.addApp("com.example.one", "One");
        h.server.addApp("com.example.two", "Two");
        h.server.addPackage("com.example.one");
        c.arrange(h.server);
        ScopedLogCapture log;

        EXPECT_TRUE(waitFor(h.client.testConnection(GoogleClientHarness::keyFileText())));

        const std::vector<std::string> lines = log.sink().messages("GoogleClient");
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(containsLine(lines, line)) << line;
        }
        EXPECT_EQ(lines.back(), "✓ Google Service Account validation successful");
        EXPECT_TRUE(h.errorLogger.apiErrors().empty());
        for (const FakeAscRequest& request : h.server.requests()) {
            EXPECT_TRUE(request.authorized) << request.raw.url;
        }
    }
}

TEST(GoogleTestConnection, AlwaysExchangesAfresh)
{
    GoogleClientHarness h;
    h.storeConnectionKeyFile("conn-1");
    ASSERT_TRUE(waitFor(h.client.getPublisherClient("conn-1")));

    EXPECT_TRUE(waitFor(h.client.testConnection(GoogleClientHarness::keyFileText())));
    EXPECT_TRUE(waitFor(h.client.testConnection(GoogleClientHarness::keyFileText())));

    EXPECT_EQ(h.server.tokenExchangeCount(), 3);
}

TEST(GoogleTestConnection, OtherFailuresAreReportedOnce)
{
    struct Case {
        std::string name;
        std::string keyFile;
        std::string error;
        std::optional<int> statusCode;
    };
    static const TestRsaKey otherKey = TestRsaKey::generate();
    const std::vector<Case> cases{
        {"malformed JSON", "{\"type\": \"service_account\",",
         "FormatException: Service account JSON is not valid: parse error at line 1, column 28: syntax error while "
         "parsing object key - unexpected end of input; expected string literal",
         std::nullopt},
        {"not an object", "\"service_account\"", "FormatException: Service account JSON is not an object",
         std::nullopt},
        {"no client id", keyFileWith("client_id", nullptr),
         "FormatException: Service account JSON is missing \"client_id\"", std::nullopt},
        {"refused exchange", GoogleClientHarness::keyFile(otherKey.privatePem).dump(),
         "Google OAuth token exchange failed (HTTP 400): invalid_grant: Invalid JWT Signature.", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoogleClientHarness h;
        ScopedLogCapture log;

        EXPECT_FALSE(waitFor(h.client.testConnection(c.keyFile)));

        EXPECT_EQ(log.sink().messages("GoogleClient").back(),
                  "ERROR: Google Service Account validation failed: " + c.error);
        EXPECT_EQ(
            h.errorLogger.apiErrors(),
            (std::vector<RecordingErrorLogger::ApiErrorCall>{{.error = c.error,
                                                              .stackTrace = std::nullopt,
                                                              .context = "Google Service Account Validation Failed",
                                                              .endpoint = "Google Play API",
                                                              .statusCode = c.statusCode,
                                                              .responseBody = std::nullopt}}));
    }
}

// The exchange got no answer on the key: the failure is passed on (and reported once), so that the
// form says why instead of calling the key refused.
TEST(GoogleTestConnection, AnExchangeWithoutAnAnswerOnTheKeyIsPassedOn)
{
    struct Case {
        std::string name;
        std::function<void(FakeGooglePlay&)> fail;
    };
    const std::vector<Case> cases{
        {"no network",
         [](FakeGooglePlay& server) {
             server.failNextWithTransportError("POST", "/token", HttpError::Kind::connection, "Connection refused");
         }},
        {"Google's own trouble",
         [](FakeGooglePlay& server) {
             server.failNext("POST", "/token", HttpResponse{.status = 503, .headers = {}, .body = "{}"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoogleClientHarness h;
        ScopedLogCapture log;
        c.fail(h.server);

        EXPECT_ANY_THROW(waitFor(h.client.testConnection(GoogleClientHarness::keyFileText())));
        EXPECT_EQ(h.errorLogger.apiErrors().size(), 1U);
    }
}

}  // namespace
}  // namespace ferrolin
