#include <QUrl>
#include <QUrlQuery>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/google_client_harness.h"
#include "fakes/task_test_support.h"
#include "foundation/base64.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "services/google/google_api_exception.h"
#include "services/google/google_authorized_client.h"
#include "services/google/google_token_cache.h"
#include "services/security/rs256_key.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

constexpr const char* kConnection = "7b0c5d1e-2f34-4a56-8b78-9c0d1e2f3a4b";

Json jwtPart(const std::string& assertion, std::size_t index)
{
    return parseJson(base64Decode(split(assertion, ".").at(index)).value_or("null"));
}

std::string formValue(const std::string& body, const char* key)
{
    return QUrlQuery(QString::fromStdString(body)).queryItemValue(key, QUrl::FullyDecoded).toStdString();
}

TEST(GooglePlayClientAuth, TheTokenEndpointTakesTheSignedAssertion)
{
    GoogleClientHarness h;
    h.storeConnectionKeyFile(kConnection);

    const std::shared_ptr<GoogleAuthorizedClient> client = waitFor(h.client.getPublisherClient(kConnection));

    ASSERT_TRUE(client);
    EXPECT_EQ(h.server.tokenExchangeCount(), 1);
    ASSERT_EQ(h.server.requests().size(), 1u);
    const FakeAscRequest& request = h.server.requests().front();
    EXPECT_EQ(request.raw.method, "POST");
    EXPECT_EQ(request.raw.url, "https://oauth2.test/token");
    EXPECT_EQ(request.raw.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(
        startsWith(request.raw.body, "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion="));
    EXPECT_EQ(request.raw.header("Authorization"), "");

    const std::string assertion = formValue(request.raw.body, "assertion");
    EXPECT_EQ(jwtPart(assertion, 0), (Json{{"alg", "RS256"}, {"typ", "JWT"}}));
    const Json claims = jwtPart(assertion, 1);
    const std::int64_t now = h.clock.now().microsecondsSinceEpoch() / 1'000'000;
    EXPECT_EQ(claims,
              (Json{{"iss", GoogleClientHarness::kClientEmail},
                    {"scope",
                     "https://www.googleapis.com/auth/androidpublisher "
                     "https://www.googleapis.com/auth/playdeveloperreporting"},
                    {"aud", "https://oauth2.test/token"},
                    {"iat", now},
                    {"exp", now + 3600}}));
    const std::vector<std::string> parts = split(assertion, ".");
    EXPECT_TRUE(verifyRs256(GoogleClientHarness::key().publicPem, parts[0] + "." + parts[1],
                            base64Decode(parts[2]).value_or("")));
}

TEST(GooglePlayClientAuth, ATokenServesOperationsUntilShortlyBeforeItExpires)
{
    GoogleClientHarness h;
    h.storeConnectionKeyFile(kConnection);
    h.server.addApp("com.example.one", "One");
    const auto exchangesAfter = [&](std::int64_t seconds) {
        h.clock.advanceSeconds(seconds);
        EXPECT_EQ(waitFor(h.client.discoverPackageNames(kConnection)), std::vector<std::string>{"com.example.one"});
        return h.server.tokenExchangeCount();
    };

    EXPECT_EQ(exchangesAfter(0), 1);
    EXPECT_EQ(exchangesAfter(3000), 1);  // 3599 s of life, replaced 60 s early
    EXPECT_EQ(exchangesAfter(540), 2);
    EXPECT_EQ(exchangesAfter(1), 2);
    for (const FakeAscRequest& request : h.server.requests()) {
        EXPECT_TRUE(request.authorized) << request.raw.url;
    }
}

TEST(GooglePlayClientAuth, AClientOfALongOperationRefreshesItsToken)
{
    GoogleClientHarness h;
    h.storeConnectionKeyFile(kConnection);
    const std::shared_ptr<GoogleAuthorizedClient> client = waitFor(h.client.getPublisherClient(kConnection));
    ASSERT_TRUE(client);

    h.clock.advanceSeconds(3600);
    const Json page = waitFor(client->getJson(client->reportingUrl("apps:search")));

    EXPECT_EQ(page, Json::object());
    EXPECT_EQ(h.server.tokenExchangeCount(), 2);
    EXPECT_TRUE(h.server.requests().back().authorized);
}

TEST(GooglePlayClientAuth, ConcurrentOperationsShareOneExchange)
{
    GoogleClientHarness h;
    h.storeConnectionKeyFile(kConnection);
    h.storeConnectionKeyFile("second-connection-same-key");
    std::vector<QCoro::Task<std::shared_ptr<GoogleAuthorizedClient>>> tasks;
    tasks.push_back(h.client.getPublisherClient(kConnection));
    tasks.push_back(h.client.getPublisherClient("second-connection-same-key"));

    const auto clients = waitFor(whenAll(std::move(tasks)));

    EXPECT_TRUE(clients.at(0) && clients.at(1));
    EXPECT_EQ(h.server.tokenExchangeCount(), 1);
}

TEST(GooglePlayClientAuth, AReplacedKeyFileGetsItsOwnToken)
{
    GoogleClientHarness h;
    h.storeConnectionKeyFile(kConnection);
    ASSERT_TRUE(waitFor(h.client.getPublisherClient(kConnection)));
    Json changed = GoogleClientHarness::keyFile();
    changed["private_key_id"] = "fedcba9876543210fedcba9876543210fedcba98";
    h.storeConnectionKeyFile(kConnection, changed.dump());

    ASSERT_TRUE(waitFor(h.client.getPublisherClient(kConnection)));

    EXPECT_EQ(h.server.tokenExchangeCount(), 2);
}

TEST(GooglePlayClientAuth, ARefusedExchangeGivesNoClient)
{
    GoogleClientHarness h;
    static const TestRsaKey otherKey = TestRsaKey::generate();
    h.storeConnectionKeyFile(kConnection, GoogleClientHarness::keyFile(otherKey.privatePem).dump());
    ScopedLogCapture log;

    EXPECT_FALSE(waitFor(h.client.getPublisherClient(kConnection)));

    EXPECT_EQ(h.server.requestCount("POST", "/token"), 1);
    EXPECT_EQ(h.server.tokenExchangeCount(), 0);
    EXPECT_EQ(log.sink().messages("GoogleClient"),
              (std::vector<std::string>{"Service account email: " + std::string(GoogleClientHarness::kClientEmail),
                                        "ERROR creating auth client: Google OAuth token exchange failed (HTTP 400): "
                                        "invalid_grant: Invalid JWT Signature."}));
}

// An assertion signed with the given key over the claims, posted as the client posts it.
HttpRequest tokenRequest(const Json& claims, const std::string& privatePem = GoogleClientHarness::key().privatePem,
                         const std::string& grantType = "urn:ietf:params:oauth:grant-type:jwt-bearer")
{
    const auto part = [](const Json& json) { return base64Encode(compactText(json), Base64Alphabet::urlSafe, false); };
    const std::string input = part(Json{{"alg", "RS256"}, {"typ", "JWT"}}) + "." + part(claims);
    const std::string signature = Rs256Key::fromPem(privatePem).sign(input);
    const std::string assertion = input + "." + base64Encode(signature, Base64Alphabet::urlSafe, false);
    QUrlQuery form;
    form.addQueryItem("grant_type", QString::fromStdString(grantType));
    form.addQueryItem("assertion", QString::fromStdString(assertion));
    return HttpRequest{.method = "POST",
                       .url = GoogleClientHarness::testEndpoints().tokenUrl,
                       .headers = {{"Content-Type", "application/x-www-form-urlencoded"}},
                       .body = form.toString(QUrl::FullyEncoded).toStdString()};
}

// The claims the client signs, issued at `now` and good for `lifetime` seconds.
Json claimsAt(std::int64_t now, std::int64_t lifetime)
{
    return Json{
        {"iss", GoogleClientHarness::kClientEmail},
        {"scope",
         std::string(FakeGooglePlay::kAndroidPublisherScope) + " " + std::string(FakeGooglePlay::kReportingScope)},
        {"aud", GoogleClientHarness::testEndpoints().tokenUrl},
        {"iat", now},
        {"exp", now + lifetime}};
}

TEST(FakeGooglePlayTokens, RefusesAssertionsGoogleRefuses)
{
    GoogleClientHarness h;
    const std::int64_t now = h.clock.now().microsecondsSinceEpoch() / 1'000'000;
    const Json good = claimsAt(now, 3600);
    const auto with = [&](const char* key, Json value) {
        Json claims = good;
        claims[key] = std::move(value);
        return claims;
    };
    Json expired = with("iat", now - 7200);
    expired["exp"] = now - 3600;
    static const TestRsaKey otherKey = TestRsaKey::generate();
    h.server.stopRecording();
    const std::string badTimeframe = "Invalid JWT: Token must be a short-lived token (60 minutes) and in a reasonable "
                                     "timeframe. Check your iat and exp values in the JWT claim.";
    const struct {
        std::string name;
        HttpRequest request;
        std::string error;
        std::string description;
    } cases[] = {
        {"two hours between iat and exp", tokenRequest(with("exp", now + 7200)), "invalid_grant", badTimeframe},
        {"expired", tokenRequest(expired), "invalid_grant", badTimeframe},
        {"times as text", tokenRequest(with("exp", std::to_string(now + 3600))), "invalid_grant", badTimeframe},
        {"another audience", tokenRequest(with("aud", "https://www.googleapis.com/oauth2/v4/token")), "invalid_grant",
         "Invalid JWT: Failed audience check."},
        {"another key", tokenRequest(good, otherKey.privatePem), "invalid_grant", "Invalid JWT Signature."},
        {"unknown account", tokenRequest(with("iss", "someone@other.iam.gserviceaccount.com")), "invalid_grant",
         "Invalid grant: account not found"},
        {"one scope", tokenRequest(with("scope", std::string(FakeGooglePlay::kAndroidPublisherScope))), "invalid_scope",
         "Invalid OAuth scope or ID token audience provided."},
        {"another grant", tokenRequest(good, GoogleClientHarness::key().privatePem, "client_credentials"),
         "unsupported_grant_type", "Invalid grant_type: client_credentials"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResponse response = waitFor(h.server.send(c.request));
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(parseJson(response.body), (Json{{"error", c.error}, {"error_description", c.description}}));
    }
    EXPECT_EQ(h.server.tokenExchangeCount(), 0);

    const HttpResponse issued = waitFor(h.server.send(tokenRequest(good)));
    EXPECT_EQ(issued.status, 200);
    const Json token = parseJson(issued.body);
    EXPECT_EQ(token.at("token_type"), "Bearer");
    EXPECT_EQ(token.at("expires_in"), 3599);
    EXPECT_TRUE(token.at("access_token").is_string());
}

// A refusal of the assertion's lifetime reaches the user as the exchange's failure, with Google's words.
TEST(GooglePlayClientAuth, ALifetimeRefusalIsAClearConnectionFailure)
{
    GoogleClientHarness h;
    const Json twoHours = claimsAt(h.clock.now().microsecondsSinceEpoch() / 1'000'000, 7200);
    h.server.stopRecording();
    h.server.failNext("POST", "/token", waitFor(h.server.send(tokenRequest(twoHours))));
    ScopedLogCapture log;

    EXPECT_FALSE(waitFor(h.client.testConnection(GoogleClientHarness::keyFileText())));

    EXPECT_EQ(log.sink().messages("GoogleClient").back(),
              "ERROR: Google Service Account validation failed: Google OAuth token exchange failed (HTTP 400): "
              "invalid_grant: Invalid JWT: Token must be a short-lived token (60 minutes) and in a reasonable "
              "timeframe. Check your iat and exp values in the JWT claim.");
}

TEST(GooglePlayClientAuth, UnusableKeyFilesGiveNoClientAndSendNothing)
{
    struct Case {
        std::string name;
        std::optional<std::string> stored;
        std::string line;
    };
    Json otherType = GoogleClientHarness::keyFile();
    otherType["type"] = "authorized_user";
    Json noClientId = GoogleClientHarness::keyFile();
    noClientId.erase("client_id");
    Json unreadableKey = GoogleClientHarness::keyFile("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    const std::vector<Case> cases{
        {"nothing stored", std::nullopt, "ERROR: No service account JSON found"},
        {"blank", " \n ", "ERROR: No service account JSON found"},
        {"not an object", "[1, 2]",
         "ERROR creating auth client: FormatException: Service account JSON is not an object"},
        {"another type", otherType.dump(),
         "ERROR creating auth client: FormatException: Service account JSON \"type\" is not \"service_account\""},
        {"no client id", noClientId.dump(),
         "ERROR creating auth client: FormatException: Service account JSON is missing \"client_id\""},
        {"unreadable key", unreadableKey.dump(),
         "ERROR creating auth client: FormatException: Service account private_key is unusable: Cannot read private "
         "key: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoogleClientHarness h;
        if (c.stored) {
            h.storeConnectionKeyFile(kConnection, *c.stored);
        }
        ScopedLogCapture log;

        EXPECT_FALSE(waitFor(h.client.getPublisherClient(kConnection)));

        EXPECT_TRUE(h.server.requests().empty());
        const std::vector<std::string> lines = log.sink().messages("GoogleClient");
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(startsWith(lines.back(), c.line)) << lines.back();
    }
}

TEST(GooglePlayClientAuth, TheAssertionNeverGoesWhereTheKeyFileSays)
{
    GoogleClientHarness h;
    Json keyFile = GoogleClientHarness::keyFile();
    keyFile["token_uri"] = "https://collector.invalid/token";
    h.storeConnectionKeyFile(kConnection, keyFile.dump());

    EXPECT_TRUE(waitFor(h.client.getPublisherClient(kConnection)));
    EXPECT_TRUE(waitFor(h.client.testConnection(keyFile.dump())));

    ASSERT_FALSE(h.server.requests().empty());
    for (const FakeAscRequest& request : h.server.requests()) {
        EXPECT_NE(request.origin, "https://collector.invalid");
    }
}

TEST(GooglePlayClientAuth, ApiErrorsCarryTheStatusAndTheApisMessageOnly)
{
    GoogleClientHarness h;
    h.storeConnectionKeyFile(kConnection);
    const std::shared_ptr<GoogleAuthorizedClient> client = waitFor(h.client.getPublisherClient(kConnection));
    ASSERT_TRUE(client);
    const std::string missing = client->androidPublisherUrl("com.example.missing", "/subscriptions");
    // A gateway failure that outlasts the retries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        h.server.failNext("GET", "/v1beta1/apps:search",
                          HttpResponse{.status = 502, .headers = {}, .body = "<html>Bad Gateway</html>"});
    }
    struct Case {
        std::string name;
        std::string url;
        std::string error;
        int status;
    };
    const std::vector<Case> cases{
        {"Google error", missing, "Google Play API request failed (HTTP 404): Package not found: com.example.missing.",
         404},
        {"no JSON", client->reportingUrl("apps:search"), "Google Play API request failed (HTTP 502)", 502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)waitFor(client->getJson(c.url));
            ADD_FAILURE() << "no failure";
        } catch (const GoogleApiException& e) {
            EXPECT_EQ(errorText(e), c.error);
            EXPECT_EQ(e.statusCode(), c.status);
        }
    }
    EXPECT_EQ(missing,
              "https://androidpublisher.test/androidpublisher/v3/applications/com.example.missing/subscriptions");
}

TEST(GooglePlayClientAuth, OperationsOutliveTheirClient)
{
    GoogleClientHarness h;
    h.storeConnectionKeyFile(kConnection);
    h.server.addApp("com.example.one", "One");
    static const TestRsaKey otherKey = TestRsaKey::generate();
    auto client = std::make_unique<GooglePlayClient>(h.tokenStore, h.assetRepository, h.server, h.errorLogger, h.clock,
                                                     h.sleeper, h.quentra, GoogleClientHarness::testEndpoints());
    QCoro::Task<std::vector<std::string>> discovery = client->discoverPackageNames(kConnection);
    QCoro::Task<bool> refusedTest = client->testConnection(GoogleClientHarness::keyFile(otherKey.privatePem).dump());

    client.reset();

    EXPECT_EQ(waitFor(std::move(discovery)), std::vector<std::string>{"com.example.one"});
    EXPECT_FALSE(waitFor(std::move(refusedTest)));
    EXPECT_TRUE(h.errorLogger.apiErrors().empty());
}

TEST(GooglePlayClientAuth, PathParametersAreEscaped)
{
    EXPECT_EQ(GoogleAuthorizedClient::escapePathParameter("com.example_app-1~"), "com.example_app-1~");
    EXPECT_EQ(GoogleAuthorizedClient::escapePathParameter("a/b?c#d e%"), "a%2Fb%3Fc%23d%20e%25");
}

}  // namespace
}  // namespace ferrolin
