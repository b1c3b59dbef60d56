#include <QByteArray>
#include <QUrl>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

TEST(RedactSecretsFault, NoSecretSurvivesInAnyCommonForm)
{
    const TestEcKey key = TestEcKey::generateP256();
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
              R"({"privateKeyId": "k1", "access token": "t"})");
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
