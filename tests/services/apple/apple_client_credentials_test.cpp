#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/task_test_support.h"
#include "foundation/base64.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

const std::string kInvalidKeyPrefix
    = "Exception: Invalid Apple .p8 private key format. Ensure it includes the full PEM header and footer "
      "(-----BEGIN PRIVATE KEY----- / -----END PRIVATE KEY-----) and try again. Details: ";
const std::string kCredentialsMissing
    = "Exception: Apple credentials not found. Please open Connections and save your API Key ID, Issuer ID, and "
      "Private Key.";

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string decodedPart(const std::string& token, std::size_t index)
{
    return base64Decode(split(token, ".").at(index)).value_or("<undecodable>");
}

TEST(AppleClientCredentials, PastedKeyFormsBecomeTheSamePemAndSign)
{
    AppleClientHarness h;
    const std::string pem = h.key.privatePem;
    const std::string body = h.key.privateKeyBody();
    struct Case {
        std::string name;
        std::string pasted;
    };
    const std::vector<Case> cases{
        {"as written", pem},
        {"bare base64 body", body},
        {"bare body in lines with CR LF", replaceAll(AppStoreConnectClient::wrapBase64(body), "\n", "\r\n")},
        {"PEM lines with CR LF", replaceAll(pem, "\n", "\r\n")},
        {"PEM lines with lone CR", replaceAll(pem, "\n", "\r")},
        {"PEM with blanks around and inside", "  \n" + replaceAll(pem, "\n", " \n\t") + "\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppStoreConnectClient::normalizePem(c.pasted), pem);
        EXPECT_TRUE(
            waitFor(h.client.testConnection(AppleClientHarness::kKeyId, AppleClientHarness::kIssuerId, c.pasted)));
        EXPECT_TRUE(h.server.requests().back().authorized);
    }
}

TEST(AppleClientCredentials, TokenHasTheHeaderAndClaimsInOrder)
{
    AppleClientHarness h;
    const std::string token = h.token();
    const std::int64_t iat = h.clock.now().microsecondsSinceEpoch() / 1000000;

    const std::vector<std::string> parts = split(token, ".");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_FALSE(contains(token, "=") || contains(token, "+") || contains(token, "/"));
    EXPECT_EQ(decodedPart(token, 0),
              std::string(R"({"alg":"ES256","kid":")") + AppleClientHarness::kKeyId + R"(","typ":"JWT"})");
    EXPECT_EQ(decodedPart(token, 1),
              std::string(R"({"iss":")") + AppleClientHarness::kIssuerId + R"(","iat":)" + std::to_string(iat)
                  + R"(,"exp":)" + std::to_string(iat + 600) + R"(,"aud":"appstoreconnect-v1"})");
    const Json claims = parseJson(decodedPart(token, 1));
    EXPECT_EQ(requireInt(claims, "exp") - requireInt(claims, "iat"), 600);
    EXPECT_TRUE(verifyEs256(h.key.publicPem, parts[0] + "." + parts[1], decodedPart(token, 2)));
}

TEST(AppleClientCredentials, UnreadableKeysFailWithTheInvalidKeyMessage)
{
    AppleClientHarness h;
    const TestEcKey p384 = TestEcKey::generate("P-384");
    const std::string unterminated = "-----BEGIN PRIVATE KEY-----\n" + h.key.privateKeyBody();
    EXPECT_EQ(AppStoreConnectClient::normalizePem(unterminated),
              "-----BEGIN PRIVATE KEY-----\n"
                  + AppStoreConnectClient::wrapBase64("-----BEGINPRIVATEKEY-----" + h.key.privateKeyBody())
                  + "-----END PRIVATE KEY-----\n");
    struct Case {
        std::string name;
        std::string key;
        std::optional<std::string> wholeText;
    };
    const std::vector<Case> cases{
        {"garbage", "not a key", std::nullopt},
        {"a begin boundary without an end", unterminated, std::nullopt},
        {"a label of 26,000 letters",
         "-----BEGIN " + std::string(26000, 'K') + "-----\n" + h.key.privateKeyBody() + "\n-----END "
             + std::string(26000, 'K') + "-----",
         std::nullopt},
        {"a label of 26,000 letters without its dashes", "-----BEGIN " + std::string(26000, 'K'), std::nullopt},
        {"a key on P-384", p384.privatePem,
         kInvalidKeyPrefix + R"(FormatException: Private key is not on the curve P-256 (found "secp384r1"))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)waitFor(h.client.testConnection(AppleClientHarness::kKeyId, AppleClientHarness::kIssuerId, c.key));
            ADD_FAILURE() << "expected the invalid-key failure";
        } catch (const Exception& e) {
            if (c.wholeText) {
                EXPECT_EQ(errorText(e), *c.wholeText);
            } else {
                EXPECT_TRUE(startsWith(errorText(e), kInvalidKeyPrefix + "FormatException: Cannot read private key: "))
                    << errorText(e);
            }
            EXPECT_FALSE(contains(errorText(e), h.key.privateKeyBody().substr(0, 20)));
        }
    }
    EXPECT_TRUE(h.server.requests().empty());
}

TEST(AppleClientCredentials, AWrongKeyNeverPassesByJoiningATestOfTheRightOne)
{
    AppleClientHarness h;
    const TestEcKey wrongKey = TestEcKey::generateP256();

    QCoro::Task<bool> right
        = h.client.testConnection(AppleClientHarness::kKeyId, AppleClientHarness::kIssuerId, h.key.privatePem);
    QCoro::Task<bool> wrong
        = h.client.testConnection(AppleClientHarness::kKeyId, AppleClientHarness::kIssuerId, wrongKey.privatePem);

    EXPECT_TRUE(waitFor(std::move(right)));
    EXPECT_FALSE(waitFor(std::move(wrong)));
    EXPECT_EQ(h.server.requestCount("GET", "/v1/apps"), 2);
}

TEST(AppleClientCredentials, ConnectionTestAnswersByTheApiVerdict)
{
    struct Case {
        std::string name;
        std::string keyId;
        std::string issuerId;
        bool otherKey;
        std::optional<int> scriptedStatus;
        bool expected;
        int requests;
    };
    const std::vector<Case> cases{
        {"the registered key", AppleClientHarness::kKeyId, AppleClientHarness::kIssuerId, false, std::nullopt, true, 1},
        {"a key the API does not know", AppleClientHarness::kKeyId, AppleClientHarness::kIssuerId, true, std::nullopt,
         false, 1},
        {"another issuer", AppleClientHarness::kKeyId, "b1a2c3d4-0000-0000-0000-000000000000", false, std::nullopt,
         false, 1},
        {"blank ids", " ", " ", false, std::nullopt, false, 1},
        {"a forbidden key", AppleClientHarness::kKeyId, AppleClientHarness::kIssuerId, false, 403, false, 1},
        {"an empty key id", "", AppleClientHarness::kIssuerId, false, std::nullopt, false, 0},
        {"an empty issuer id", AppleClientHarness::kKeyId, "", false, std::nullopt, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleClientHarness h;
        if (c.scriptedStatus) {
            h.server.enqueue(
                "GET", "/v1/apps",
                FakeAppStoreConnect::errorResponse(*c.scriptedStatus, "FORBIDDEN_ERROR", "Forbidden", "No."));
        }
        const std::string key = c.otherKey ? TestEcKey::generateP256().privatePem : h.key.privatePem;
        EXPECT_EQ(waitFor(h.client.testConnection(c.keyId, c.issuerId, key)), c.expected);
        ASSERT_EQ(static_cast<int>(h.server.requests().size()), c.requests);
        if (c.requests > 0) {
            EXPECT_EQ(h.server.requests()[0].raw.url, "https://api.appstoreconnect.apple.com/v1/apps?limit=1");
        }
    }
}

TEST(AppleClientCredentials, ConnectionTestPassesOtherFailuresOn)
{
    AppleClientHarness h;
    for (int i = 0; i < 3; ++i) {
        h.server.enqueueTransportError(
            "GET", "/v1/apps", HttpError::Kind::connection,
            "Could not open a connection to https://api.appstoreconnect.apple.com/v1/apps: refused");
    }
    try {
        (void)waitFor(
            h.client.testConnection(AppleClientHarness::kKeyId, AppleClientHarness::kIssuerId, h.key.privatePem));
        FAIL() << "expected the connection failure";
    } catch (const HttpError& e) {
        EXPECT_EQ(errorText(e),
                  "Could not open a connection to https://api.appstoreconnect.apple.com/v1/apps: refused");
    }
    EXPECT_EQ(h.clientSleeper.waits(), (std::vector<std::chrono::milliseconds>{2s, 5s}));
}

TEST(AppleClientCredentials, NormalizePemKeepsOtherLabelsAndWrapsAt64)
{
    EXPECT_EQ(AppStoreConnectClient::normalizePem(
                  "-----BEGIN EC PRIVATE KEY-----\r\nAB CD\r\nEF\r\n-----END EC PRIVATE KEY-----"),
              "-----BEGIN EC PRIVATE KEY-----\nABCDEF\n-----END EC PRIVATE KEY-----\n");
    EXPECT_EQ(AppStoreConnectClient::wrapBase64(""), "");
    EXPECT_EQ(AppStoreConnectClient::wrapBase64(std::string(64, 'a')), std::string(64, 'a') + "\n");
    EXPECT_EQ(AppStoreConnectClient::wrapBase64(std::string(65, 'a')), std::string(64, 'a') + "\na\n");
}

TEST(AppleClientCredentials, LegacyKeysServeOnlyAConnectionWithoutValuesOfItsOwn)
{
    const auto connectionKey = [](const std::string& name) {
        return SecureTokenStore::connectionTokenKey("conn-1", name, StorePlatform::apple);
    };
    struct Case {
        std::string name;
        std::string connectionId;
        std::map<std::string, std::string> stored;
        std::optional<AppleCredentials> expected;
    };
    const std::map<std::string, std::string> legacy{
        {"apple_key_id", "LEGACYKEY"}, {"apple_issuer_id", "legacy-issuer"}, {"apple_private_key", "legacy-pem"}};
    std::map<std::string, std::string> mixed = legacy;
    mixed[connectionKey("key_id")] = " OWNKEY ";
    mixed[connectionKey("issuer_id")] = "   ";
    std::map<std::string, std::string> blankOwn = legacy;
    blankOwn[connectionKey("key_id")] = " ";
    blankOwn[connectionKey("private_key")] = "";
    std::map<std::string, std::string> own{{connectionKey("key_id"), "OWNKEY"},
                                           {connectionKey("issuer_id"), "own-issuer"},
                                           {connectionKey("private_key"), "own-pem"}};
    std::map<std::string, std::string> incomplete = own;
    incomplete.erase(connectionKey("issuer_id"));
    const std::vector<Case> cases{
        {"the connection's own values", "conn-1", own, AppleCredentials{"OWNKEY", "own-issuer", "own-pem"}},
        {"legacy values when the connection has none", "conn-1", legacy,
         AppleCredentials{"LEGACYKEY", "legacy-issuer", "legacy-pem"}},
        {"one value of its own: never mixed with another account's key", " conn-1 ", mixed, std::nullopt},
        {"blank values of its own count as none", " conn-1 ", blankOwn,
         AppleCredentials{"LEGACYKEY", "legacy-issuer", "legacy-pem"}},
        {"an empty connection id reads the legacy keys alone", "  ", own, std::nullopt},
        {"a missing value", "conn-1", incomplete, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleClientHarness h;
        for (const auto& [key, value] : c.stored) {
            h.tokenStore.put(key, value);
        }
        std::optional<AppleCredentials> loaded;
        std::string failure;
        try {
            loaded = waitFor(h.client.loadCredentials(c.connectionId));
        } catch (const Exception& e) {
            failure = errorText(e);
        }
        EXPECT_EQ(loaded, c.expected);
        EXPECT_EQ(failure, c.expected ? "" : kCredentialsMissing);
        if (isBlank(c.connectionId)) {
            EXPECT_EQ(h.tokenStore.readKeys(),
                      (std::vector<std::string>{"apple_key_id", "apple_issuer_id", "apple_private_key"}));
        }
    }
}

TEST(AppleClientCredentials, StoredCredentialsSignTokensTheApiAccepts)
{
    AppleClientHarness h;
    h.storeConnectionCredentials("conn-1");
    const AppleCredentials credentials = waitFor(h.client.loadCredentials("conn-1"));
    const std::string token = h.client.generateJwt(credentials.issuerId, credentials.keyId, credentials.privateKey);

    waitFor(h.transport().getJson(token, "/v1/apps"));

    ASSERT_EQ(h.server.requests().size(), 1u);
    EXPECT_TRUE(h.server.requests()[0].authorized);
}

}  // namespace
}  // namespace ferrolin
