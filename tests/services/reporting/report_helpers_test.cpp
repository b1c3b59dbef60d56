#include <string>
#include <vector>

#include <gtest/gtest.h>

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
