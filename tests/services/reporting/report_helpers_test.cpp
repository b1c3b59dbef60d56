#include <QByteArray>
#include <QUrl>
#include <array>
#include <cstdint>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "fakes/test_ec_key.h"
#include "foundation/json.h"
#include "foundation/text.h"
#include "services/support/chat_bot_report_text.h"
#include "services/support/dot_env.h"
#include "services/support/report_platform.h"
#include "services/support/secret_redactor.h"

namespace ferrolin {
namespace {

TEST(EscapeMarkdownV2, DoublesBackslashesThenEscapesEveryReservedCharacter)
{
    EXPECT_EQ(escapeMarkdownV2(R"(a\b _*[]()~`>#+-=|{}.! ✓)"), R"(a\\b \_\*\[\]\(\)\~\`\>\#\+\-\=\|\{\}\.\! ✓)");
}

TEST(ReportLooks, LabelsAndEmojiCarryTheVariationSelectorWhereNeeded)
{
    EXPECT_EQ(look(ErrorSeverity::info).emoji, "ℹ️");
    EXPECT_EQ(look(ErrorSeverity::warning).emoji, "⚠️");
    EXPECT_EQ(look(ErrorSeverity::critical).label, "CRITICAL");
    EXPECT_EQ(look(ErrorCategory::database).emoji, "🗄️");
    EXPECT_EQ(look(ErrorCategory::dataExport).label, "Export");
}

TEST(TimeZoneLabel, WholeHoursTowardZeroWithASign)
{
    EXPECT_EQ(timeZoneLabel("America/St_Johns", -5 * 3600 - 1800), "America/St_Johns (UTC-5)");
    EXPECT_EQ(timeZoneLabel("Europe/London", 0), "Europe/London (UTC+0)");
    EXPECT_EQ(timeZoneLabel("Asia/Kolkata", 5 * 3600 + 1800), "Asia/Kolkata (UTC+5)");
}

TEST(LocaleDetails, CountryCodeOnlyWhenKnown)
{
    EXPECT_EQ(localeDetails("de", "AT"),
              (ErrorDetails{{"Locale", "de_AT"}, {"Language", "de"}, {"Country Code", "AT"}}));
    EXPECT_EQ(localeDetails("eo", ""), (ErrorDetails{{"Locale", "eo_Unknown"}, {"Language", "eo"}}));
}

TEST(RedactSecrets, RemovesSecretsAndKeepsOrdinaryText)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"HTTP 401 for /v1/apps", "HTTP 401 for /v1/apps"},
        {"A bearer of bad news", "A bearer of bad news"},
        {"Authorization: Bearer abc.def-ghi", "Authorization: [REDACTED]"},
        {R"({"Authorization": "Basic dXNlcjpwYXNz"})", R"({"Authorization": "[REDACTED]"})"},
        {"token=Bearer abc123def456 end", "token=Bearer [REDACTED] end"},
        {"jwt eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxIn0.sig-_x here", "jwt [REDACTED] here"},
        {"key -----BEGIN EC PRIVATE KEY-----\nAAAA\n-----END EC PRIVATE KEY----- done", "key [REDACTED] done"},
        {"cut -----BEGIN PRIVATE KEY-----\nAAAA", "cut [REDACTED]"},
        {R"({"private_key": "abc\"def", "client_email": "x@y"})",
         R"({"private_key": "[REDACTED]", "client_email": "x@y"})"},
        {"token 123:XYZ in url", "token [REDACTED] in url"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(redactSecrets(c.text, {"123:XYZ", ""}), c.expected);
    }
}

std::string percentEncoded(const std::string& text)
{
    return QUrl::toPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

std::string jsonString(const std::string& text)
{
    return Json(text).dump();
}

std::string replaced(std::string text, std::string_view from, std::string_view to)
{
    return join(split(text, from), to);
}

// The keys these tests draw come from a generator with a fixed seed, printed with the results, so
// that a key shape the redactor misses fails every run, and the same way.
constexpr std::uint64_t kKeySeed = 1120009;

std::mt19937_64 seededKeys()
{
    testing::Test::RecordProperty("key_seed", std::to_string(kKeySeed));
    std::cout << "Keys drawn with seed " << kKeySeed << "\n";
    return std::mt19937_64(kKeySeed);
}

std::array<unsigned char, 32> drawnSecret(std::mt19937_64& random)
{
    std::array<unsigned char, 32> secret{};
    for (unsigned char& byte : secret) {
        byte = static_cast<unsigned char>(random() & 0xFFU);
    }
    return secret;
}

std::string ed25519PrivatePem(const std::array<unsigned char, 32>& secret)
{
    const std::shared_ptr<EVP_PKEY> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, secret.data(), secret.size()), EVP_PKEY_free);
    return keyPairPems(key.get()).first;
}

TEST(RedactSecretsFault, NoSecretSurvivesInAnyCommonForm)
{
    std::mt19937_64 random = seededKeys();
    const TestEcKey key = TestEcKey::p256FromSecret(drawnSecret(random));
    const std::string& pem = key.privatePem;
    const std::string body = key.privateKeyBody();
    const std::string bodyLines = pem.substr(pem.find('\n') + 1, pem.find("-----END") - pem.find('\n') - 2);
    // A piece from the middle of the key, which no redaction may leave behind.
    const std::string keyPiece = body.substr(70, 24);
    struct Case {
        const char* name;
        std::string text;
        std::string secret;
    };
    const std::vector<Case> cases{
        {"body without armour", "key:\n" + bodyLines + "\n(done)", keyPiece},
        {"body on one line", "key " + body + " (done)", keyPiece},
        {"lower-case label", replaced(pem, "PRIVATE KEY", "private key") + " (done)", keyPiece},
        {"label split over lines", replaced(pem, "PRIVATE KEY", "PRIVATE\nKEY") + " (done)", keyPiece},
        {"privateKey member", "{\"privateKey\": " + jsonString(pem) + ", \"keyId\": \"(done)\"}", keyPiece},
        {"URL-encoded PEM", "GET /upload?key=" + percentEncoded(pem) + "&x=(done)", keyPiece},
        {"JSON inside JSON",
         "{\"body\": " + jsonString("{\"private_key\": " + jsonString(pem) + "}") + ", \"status\": \"(done)\"}",
         keyPiece},
        {"bearer token inside a URL", "GET https://host/cb?auth=Bearer%20ya29SecretBearer0042&x=1 (done)",
         "ya29SecretBearer0042"},
        {"bot token inside a URL", "POST https://api.example.org/bot123456%3AAAHsecretBotToken/sendMessage (done)",
         "AAHsecretBotToken"},
        {"access_token member", R"({"access_token":"ya29.a0SecretAccess","expires_in":3599} [done])",
         "ya29.a0SecretAccess"},
        {"refresh_token member", R"({"Refresh_Token": "1//0gSecretRefresh"} [done])", "1//0gSecretRefresh"},
        {"access_token parameter", "GET /v3/apps?access_token=ya29.SecretParam&alt=json (done)", "ya29.SecretParam"},
        {"refresh_token parameter", "grant_type=refresh_token&refresh_token=1%2F%2F0gSecretForm&x=1 (done)",
         "0gSecretForm"},
        {"JWT written with %2E", "token eyJhbGciOiJFUzI1NiJ9%2EeyJpc3MiOiJ4In0%2EsigSecretJwt (done)", "sigSecretJwt"},
        {"JSON-escaped Authorization with another scheme",
         R"({\"headers\":{\"Authorization\":\"Token tkSecretScheme42\"}} [done])", "tkSecretScheme42"},
        {"known secret in another case", "upload failed for ABCDSECRETKEY42 (done)", "ABCDSECRETKEY42"},
        {"known secret JSON-escaped", R"({"password":"p@ss\/word+1"} [done])", "word+1"},
        {"known secret percent-encoded", "GET /login?p=p%40ss%2Fword%2B1 (done)", "word+1"},
    };
    const std::vector<std::string> known{"123456:AAHsecretBotToken", "abcdSecretKEY42", "p@ss/word+1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string result = redactSecrets(c.text, known);
        EXPECT_FALSE(contains(toLowerAscii(result), toLowerAscii(c.secret))) << result;
        EXPECT_TRUE(contains(result, "[REDACTED]")) << result;
        EXPECT_TRUE(contains(result, "(done)") || contains(result, "[done]")) << result;
    }
}

// The first piece of `secret` at least `length` characters long that `text` still holds, in any
// case; empty when none does.
std::string survivingPiece(const std::string& text, const std::string& secret, std::size_t length = 8)
{
    const std::string haystack = toLowerAscii(text);
    const std::string needle = toLowerAscii(secret);
    if (needle.size() < length) {
        return contains(haystack, needle) ? secret : std::string();
    }
    for (std::size_t at = 0; at + length <= needle.size(); ++at) {
        if (contains(haystack, needle.substr(at, length))) {
            return secret.substr(at, length);
        }
    }
    return {};
}

// The lines of a PEM document's body, as a key file holds them.
std::string bodyLinesOf(const std::string& pem)
{
    const std::size_t start = pem.find('\n') + 1;
    return pem.substr(start, pem.find("-----END") - start - 1);
}

struct SecretShape {
    const char* name;
    std::string text;
    std::vector<std::string> secrets;
};

void expectNoPieceSurvives(const SecretShape& shape, const std::vector<std::string>& known)
{
    SCOPED_TRACE(shape.name);
    const std::string result = redactSecrets(shape.text, known);
    for (const std::string& secret : shape.secrets) {
        EXPECT_EQ(survivingPiece(result, secret), "") << result;
    }
    EXPECT_TRUE(contains(result, "[REDACTED]")) << result;
    if (contains(shape.text, "(done)")) {
        EXPECT_TRUE(contains(result, "(done)")) << result;
    }
}

// Keys in the shapes a log or a paste leaves them, over many drawn keys: a rule that matches most
// random key bytes but not all passes a single key most of the time. A P-256 key pair's shapes:
std::vector<SecretShape> ecKeyShapes(std::mt19937_64& random)
{
    const TestEcKey key = TestEcKey::p256FromSecret(drawnSecret(random));
    const std::string ecBody = key.privateKeyBody();
    const std::string ecLines = bodyLinesOf(key.privatePem);
    const std::string publicBody = pemBody(key.publicPem);
    return {
        {"EC key body lines without the first",
         "key:\n" + ecLines.substr(ecLines.find('\n') + 1) + "\n(done)",
         {ecBody.substr(64)}},
        {"EC key body from the middle of a line", "key " + ecBody.substr(7) + " (done)", {ecBody.substr(7)}},
        {"EC key body", "key " + ecBody + " (done)", {ecBody}},
        {"public key body",
         "key\n" + publicBody.substr(0, 64) + "\n" + publicBody.substr(64) + "\n(done)",
         {publicBody}},
        {"indented key body lines",
         "key:\n    " + ecBody.substr(3, 64) + "\n    " + ecBody.substr(67, 64) + "\n(done)",
         {ecBody.substr(3, 128)}},
    };
}

// An Ed25519 private key's: 16 bytes of its DER are the same in every key, 32 are random.
std::vector<SecretShape> ed25519KeyShapes(std::mt19937_64& random)
{
    const std::string edBody = pemBody(ed25519PrivatePem(drawnSecret(random)));
    return {
        {"Ed25519 key body", "key " + edBody + " (done)", {edBody}},
        {"Ed25519 key body on a line of its own", "key:\n" + edBody + "\n(done)", {edBody}},
    };
}

TEST(RedactSecretsFault, NoPieceOfASecretSurvivesInAnyShape)
{
    const std::string jwt = "eyJhbGciOiJFUzI1NiIsImtpZCI6IkZBS0VLRVkxMjMifQ.eyJpc3MiOiJmYWtlLWlzc3VlciIsImV4cCI6"
                            "MTcwMDAwMDAwMH0.ZmFrZS1zaWduYXR1cmUtZm9yLXRlc3RzLW9ubHktMDEyMzQ1Njc4OQ";
    const std::string refresh = "1//0gFakeRefreshTokenForTests-0123456789_abcdefABCDEF";
    const std::vector<SecretShape> shapes{
        {"JWT wrapped inside its payload", "jwt " + jwt.substr(0, 70) + "\n" + jwt.substr(70) + "\n(done)", {jwt}},
        {"JWT wrapped inside its signature",
         "jwt " + jwt.substr(0, 130) + "\r\n    " + jwt.substr(130) + " (done)",
         {jwt}},
        {"JWT wrapped before a dot", "jwt " + jwt.substr(0, 45) + "\n" + jwt.substr(45) + " (done)", {jwt}},
        {"bearer JWT wrapped after a header",
         "Authorization: Bearer " + jwt.substr(0, 60) + "\n" + jwt.substr(60) + "\n(done)",
         {jwt}},
        {"bearer token on the next line",
         "Authorization: Bearer\n    opaqueNextLineToken42\n(done)",
         {"opaqueNextLineToken42"}},
        {"bearer token on the next line after CRLF",
         "authorization: bearer\r\nopaqueCrlfToken4242\r\n(done)",
         {"opaqueCrlfToken4242"}},
        {"header value on the next line",
         "Authorization:\n  Bearer opaqueAfterColon99\n(done)",
         {"opaqueAfterColon99"}},
        {"header pair in a list of tuples", R"~([("Authorization", "Bearer x")] (done))~", {"Bearer x"}},
        {"header pair in a list of lists",
         R"~([["Authorization", "Basic ZmFrZTpwYXNzd29yZA=="]] (done))~",
         {"ZmFrZTpwYXNzd29yZA=="}},
        {"header value in a list", R"~({"authorization": ["Bearer x"]} (done))~", {"Bearer x"}},
        {"header value in a Python list",
         R"~({'Authorization': ['Token tkFakeListed77']} (done))~",
         {"tkFakeListed77"}},
        {"header as a name and value",
         R"~({"name": "Authorization", "value": "Bearer fakeHarValue12"} (done))~",
         {"fakeHarValue12"}},
        {"bare refresh token", "refresh failed with " + refresh + " (done)", {refresh}},
        {"refresh token wrapped",
         "refresh " + refresh.substr(0, 20) + "\n" + refresh.substr(20) + " (done)",
         {refresh}},
        {"refresh token percent-encoded",
         "grant=1%2F%2F0gFakeRefreshEncoded-42&x=1 (done)",
         {"0gFakeRefreshEncoded-42"}},
        {"private_key_id member",
         R"~({"type": "service_account", "private_key_id": "0123456789abcdef0123456789abcdef01234567", "x": "(done)"})~",
         {"0123456789abcdef0123456789abcdef01234567"}},
        {"private_key_id parameter", "private_key_id=fedcba9876543210fedcba&x=1 (done)", {"fedcba9876543210fedcba"}},
        {"token query value", "GET /v1/hooks?token=opaqueQueryToken42&alt=json (done)", {"opaqueQueryToken42"}},
        {"token as a later query value", "GET /v1/hooks?a=1&token=opaqueLaterToken77 (done)", {"opaqueLaterToken77"}},
        {"api_key query value", "GET /v2/rates?api_key=fakeApiKeyValue9901&base=USD (done)", {"fakeApiKeyValue9901"}},
        {"apikey query value", "GET /v2/rates?apikey=fakeApiKeyValue9902 (done)", {"fakeApiKeyValue9902"}},
        {"x-api-key header", "x-api-key: xak_fakeHeaderValue0001\n(done)", {"xak_fakeHeaderValue0001"}},
        {"X-Api-Key header as JSON",
         R"~({"X-API-KEY": "xak_fakeHeaderValue0002"} (done))~",
         {"xak_fakeHeaderValue0002"}},
        {"X-Api-Key header in a list",
         R"~([("x-api-key", "xak_fakeHeaderValue0003")] (done))~",
         {"xak_fakeHeaderValue0003"}},
        {"api_key member", R"~({"api_key": "fakeMemberKey0004"} (done))~", {"fakeMemberKey0004"}},
        {"known secret over two lines", "upload failed for abcdSecret\nKEY42 (done)", {"abcdSecretKEY42"}},
        {"known secret over two lines with indentation",
         "token 7012345678:AAH-fake\r\n    _bot-token-value (done)",
         {"7012345678:AAH-fake_bot-token-value"}},
        {"known secret cut at the end", "upload failed for ABCDSECRETK", {"abcdSecretKEY42"}},
        {"known secret cut before an ellipsis", "upload failed for abcdSecre...", {"abcdSecretKEY42"}},
        {"known secret cut at the start", "retKEY42 was refused (done)", {"abcdSecretKEY42"}},
    };
    const std::vector<std::string> known{"7012345678:AAH-fake_bot-token-value", "abcdSecretKEY42"};
    for (const SecretShape& shape : shapes) {
        expectNoPieceSurvives(shape, known);
    }
    std::mt19937_64 random = seededKeys();
    for (int draw = 0; draw < 100; ++draw) {
        SCOPED_TRACE("P-256 key " + std::to_string(draw) + " of seed " + std::to_string(kKeySeed));
        for (const SecretShape& shape : ecKeyShapes(random)) {
            expectNoPieceSurvives(shape, known);
        }
    }
    // A rule that misses one key in 200 misses one of these all but surely.
    for (int draw = 0; draw < 2000; ++draw) {
        SCOPED_TRACE("Ed25519 key " + std::to_string(draw) + " of seed " + std::to_string(kKeySeed));
        for (const SecretShape& shape : ed25519KeyShapes(random)) {
            expectNoPieceSurvives(shape, known);
        }
    }
}

TEST(RedactSecretsFault, AKnownSecretCutOrWrappedAtAnyPointLeavesNoPiece)
{
    const std::vector<std::string> known{"7012345678:AAH-fake_bot-token-value", "-100200300400",
                                         "qk_live_0123456789abcdef"};
    for (const std::string& secret : known) {
        for (std::size_t at = 1; at < secret.size(); ++at) {
            SCOPED_TRACE(secret + " at " + std::to_string(at));
            // Cut there, with and without the cut's mark; wrapped there.
            for (const std::string& text :
                 {"Response: {\"x\": \"" + secret.substr(0, at), "Response: " + secret.substr(0, at) + "...",
                  "Response: " + secret.substr(0, at) + "\n" + secret.substr(at) + " (done)",
                  secret.substr(at) + " was refused"}) {
                const std::string result = redactSecrets(text, known);
                EXPECT_EQ(survivingPiece(result, secret), "") << result;
            }
        }
    }
}

TEST(RedactSecrets, OrdinaryTextOverLinesIsKept)
{
    const std::vector<std::string> texts{
        "GET /v1/subscriptionGroups/20512345/subscriptions?limit=200&sort=name failed\nRetrying in 2 s",
        "GET /v1/inAppPurchases/6444444444/relationships/iapPriceSchedule?include=manualPrices",
        "digest 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08 did not match",
        "DIGEST 9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08",
        "#3 ferrolin::AppleTransport::fetchCollection(std::string, std::string)\n#4 main",
        "Authorization failed for the account; the token expired.\nSign in again.",
        "com.example.subscriptionMonthlyPremiumWithIntroductoryOfferForStudents",
        "id 8f14e45f-ceea-467f-a0e6-1e2b5bd6b7c1 not found",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(redactSecrets(text, {"abcdSecretKEY42"}), text);
    }
}

TEST(RedactSecrets, RemovesTokensAndKeysThatNoOneConfigured)
{
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::string pemBase64
        = QByteArray("-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg\n-----END PRIVATE "
                     "KEY-----\n")
              .toBase64()
              .toStdString();
    const std::string shiftedPemBase64
        = QByteArray("k=-----BEGIN EC PRIVATE KEY-----\nMHcCAQEEIBb\n-----END EC PRIVATE KEY-----")
              .toBase64()
              .toStdString();
    const std::string botToken = "987654321:AAEx9fSecretOtherBot_token-0123456";
    const std::vector<Case> cases{
        {"another bot's token in its API path", "POST https://api.example.org/bot" + botToken + "/getUpdates (done)",
         "POST https://api.example.org/bot[REDACTED]/getUpdates (done)"},
        {"another bot's token percent-encoded", "GET /bot987654321%3AAAEx9fSecretOtherBot/getMe (done)",
         "GET /bot[REDACTED]/getMe (done)"},
        {"a bot token standing alone", "token " + botToken + " (done)", "token [REDACTED] (done)"},
        {"access token after a word", "using ya29.a0AfB_byCSecretBare-token (done)", "using [REDACTED] (done)"},
        {"access token after a colon", "Token:ya29.c.SecretColon (done)", "Token:[REDACTED] (done)"},
        {"access token in a token parameter", "GET /v1/x?token=ya29.SecretQuery&alt=json (done)",
         "GET /v1/x?token=[REDACTED]&alt=json (done)"},
        {"token member", R"~({"token": "ya29.SecretMember", "expiry": "(done)"})~",
         R"~({"token": "[REDACTED]", "expiry": "(done)"})~"},
        {"token member of another shape", R"~({"token":"opaqueSecret42","scopes":["(done)"]})~",
         R"~({"token":"[REDACTED]","scopes":["(done)"]})~"},
        {"client_secret member", R"~({"client_id": "1.apps", "client_secret": "GOCSPX-Secret"} (done))~",
         R"~({"client_id": "1.apps", "client_secret": "[REDACTED]"} (done))~"},
        {"client_secret form field", "client_id=1.apps&client_secret=GOCSPX-Secret&grant_type=x (done)",
         "client_id=1.apps&client_secret=[REDACTED]&grant_type=x (done)"},
        {"Google key header", "X-Goog-Api-Key: AIzaSyDSecretHeaderKey\n(done)", "X-Goog-Api-Key: [REDACTED]\n(done)"},
        {"Google key header as JSON", R"~({"x-goog-api-key": "plainSecret"} (done))~",
         R"~({"x-goog-api-key": "[REDACTED]"} (done))~"},
        {"Google key in a parameter", "GET /v1/x?key=AIzaSyD0123456789abcdefSecretKey_-xyz&a=1 (done)",
         "GET /v1/x?key=[REDACTED]&a=1 (done)"},
        {"PEM file in base64", "upload " + pemBase64 + " (done)", "upload [REDACTED] (done)"},
        {"PEM file in base64 over lines",
         "upload " + pemBase64.substr(0, 64) + "\r\n" + pemBase64.substr(64) + " (done)", "upload [REDACTED] (done)"},
        {"PEM in base64 after other bytes", "blob " + shiftedPemBase64 + " (done)",
         "blob " + shiftedPemBase64.substr(0, 4) + "[REDACTED] (done)"},
        {"ordinary text stays", "at 12:30 the bot replied to token holders (done)",
         "at 12:30 the bot replied to token holders (done)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redactSecrets(c.text, {}), c.expected);
    }
}

TEST(RedactSecrets, EscapesAreRemovedAndOrdinaryTextKept)
{
    EXPECT_EQ(redactSecrets(R"(path%20%2Fv1 said \"no\" at 100%)", {}), R"(path /v1 said "no" at 100%)");
    EXPECT_EQ(redactSecrets(R"({"privateKeyId": "k1", "access token": "t"})", {}),
              R"({"privateKeyId": "[REDACTED]", "access token": "t"})");
    EXPECT_EQ(redactSecrets(std::string(256, '\\') + "n", {}), "[REDACTED]");
}

TEST(DotEnv, ReadsKeysValuesQuotesAndComments)
{
    const DotEnv values = parseDotEnv("# reports\n"
                                      "TELEGRAM_BOT_TOKEN = 123:abc # from the bot father\n"
                                      "export TELEGRAM_CHAT_ID=\"-100 200\"\n"
                                      "QUENTRA_API_KEY=\n"
                                      "not a pair\n"
                                      "QUOTED='a # b'\r\n");
    EXPECT_EQ(values,
              (DotEnv{{"TELEGRAM_BOT_TOKEN", "123:abc"},
                      {"TELEGRAM_CHAT_ID", "-100 200"},
                      {"QUENTRA_API_KEY", ""},
                      {"QUOTED", "a # b"}}));
    EXPECT_EQ(dotEnvValue(values, "TELEGRAM_BOT_TOKEN"), "123:abc");
    EXPECT_EQ(dotEnvValue(values, "QUENTRA_API_KEY"), std::nullopt);
    EXPECT_EQ(dotEnvValue(values, "MISSING"), std::nullopt);
    EXPECT_EQ(readDotEnvFile("/nonexistent/ferrolin/.env"), std::nullopt);
}

}  // namespace
}  // namespace ferrolin
