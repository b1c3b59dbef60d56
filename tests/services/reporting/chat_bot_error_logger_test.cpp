#include "services/chat_bot_error_logger.h"

#include <QLocale>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/scoped_time_zone.h"
#include "fakes/fake_http_client.h"
#include "fakes/fake_telegram_bot_api.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "services/app_launch_logger.h"
#include "services/http/http_error.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/sleeper.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBotUrl = "http://bot.test";
constexpr const char* kIpUrl = "http://ip.test";
constexpr const char* kToken = "7012345678:AAH-secret_bot-token-value";
constexpr const char* kChat = "-100200300";

ReportPlatform fixedPlatform()
{
    return ReportPlatform{.applicationInfo =
                              [] {
                                  return std::optional<ApplicationInfo>(ApplicationInfo{"1.2.3", "45"});
                              },
                          .deviceDetails =
                              [] {
                                  return ErrorDetails{{"Platform", "macos"},  {"OS Version", "14.4"},
                                                      {"Locale", "pt_PT"},    {"Language", "pt"},
                                                      {"Country Code", "PT"}, {"Timezone", "Europe/Lisbon (UTC+0)"}};
                              }};
}

// A logger on virtual time in front of the fake Bot API and IP lookup.
struct Harness {
    FixedClock clock{DateTime::utc(2024, 3, 5, 5, 7, 9)};
    ManualSleeper sleeper;
    FakeHttpClient http;
    FakeTelegramBotApi bot{kBotUrl, kToken};
    FakeIpLookup ipLookup{kIpUrl};
    ChatBotErrorLogger logger{http, clock, sleeper, fixedPlatform(), kBotUrl, kIpUrl};

    explicit Harness(std::optional<std::string> token = kToken, std::optional<std::string> chat = kChat)
    {
        http.setHandler([this](const HttpRequest& request) {
            return bot.serves(request) ? bot.answer(request) : ipLookup.answer(request);
        });
        logger.initialize(std::move(token), std::move(chat));
    }

    // Lets the answers that are on their way arrive.
    void settle()
    {
        VirtualSleeper turns;
        for (int turn = 0; turn < 6; ++turn) {
            waitFor(turns.sleep(0ms));
        }
    }

    void error(const std::string& text, ErrorCategory category = ErrorCategory::general)
    {
        waitFor(logger.logError(text, std::nullopt, "Sync", {}, category, ErrorSeverity::error));
        settle();
    }

    // Moves the clock and the timers together, a second at a time.
    void advance(int seconds)
    {
        for (int second = 0; second < seconds; ++second) {
            clock.advanceSeconds(1);
            sleeper.advance(1s);
            settle();
        }
    }
};

TEST(ChatBotErrorLogger, RepeatsAreCountedAndSummarisedOnceAMinute)
{
    Harness h;
    h.error("Database is locked", ErrorCategory::database);
    h.advance(3);
    h.error("Database is locked", ErrorCategory::database);
    h.advance(3);
    h.error("Database is locked", ErrorCategory::database);
    ASSERT_EQ(h.bot.messages().size(), 1u);
    EXPECT_EQ(h.bot.messages()[0].parseMode, "MarkdownV2");

    h.advance(53);
    EXPECT_EQ(h.bot.messages().size(), 1u) << "an occurrence younger than 60 s stays";
    h.advance(1);
    ASSERT_EQ(h.bot.messages().size(), 2u);
    EXPECT_EQ(h.bot.messages()[1],
              (FakeTelegramBotApi::Message{.chatId = kChat,
                                           .text = "⚡ Ferrolin - Duplicate Error Summary\n"
                                                   "\n"
                                                   "Category: 🗄️ Database\n"
                                                   "Occurrences: 3 times in the last 60s\n"
                                                   "\n"
                                                   "Error: Database is locked\n",
                                           .parseMode = std::nullopt}));

    h.error("Database is locked", ErrorCategory::database);
    ASSERT_EQ(h.bot.messages().size(), 3u) << "after its summary the error is new again";
    EXPECT_EQ(h.bot.messages()[2].parseMode, "MarkdownV2");
}

TEST(ChatBotErrorLogger, AnErrorSeenOnceLeavesNoSummary)
{
    Harness h;
    h.error("Timeout");
    h.advance(60);
    h.error("Timeout");
    EXPECT_EQ(h.bot.messages().size(), 2u);
    EXPECT_TRUE(h.bot.messages()[1].parseMode.has_value());
}

TEST(ChatBotErrorLogger, AnErrorWithin2SecondsOfAnAnswerIsDroppedNotCounted)
{
    Harness h;
    h.error("First failure");
    h.advance(1);
    h.error("Second failure");
    EXPECT_EQ(h.bot.messages().size(), 1u);
    h.advance(1);
    h.error("Second failure");
    EXPECT_EQ(h.bot.messages().size(), 2u) << "the dropped one was not recorded";
    h.advance(60);
    EXPECT_EQ(h.bot.messages().size(), 2u) << "nothing to summarise";
}

TEST(ChatBotErrorLogger, ARateLimitAnswerPausesEveryReport)
{
    struct Case {
        const char* name;
        std::function<void(FakeTelegramBotApi&)> script;
        int pauseSeconds;
    };
    const std::vector<Case> cases{
        {"retry_after 30", [](FakeTelegramBotApi& bot) { bot.limitNext(30); }, 31},
        {"no parameters", [](FakeTelegramBotApi& bot) { bot.limitNext(30, false); }, 6},
        {"not JSON", [](FakeTelegramBotApi& bot) { bot.answerNext({.status = 429, .headers = {}, .body = "<html>"}); },
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        c.script(h.bot);
        h.error("Refused");
        h.advance(c.pauseSeconds - 1);
        h.error("During the pause");
        EXPECT_EQ(h.bot.messages().size(), 1u);
        h.advance(1);
        h.error("After the pause");
        ASSERT_EQ(h.bot.messages().size(), 2u);
        EXPECT_NE(h.bot.messages()[1].text.find("After the pause"), std::string::npos);
    }
}

TEST(ChatBotErrorLoggerFault, RateLimitPausesStayWithinADay)
{
    struct Case {
        std::string retryAfter;
        std::int64_t pauseSeconds;
    };
    // Below the logger's two-second gap between reports a pause cannot be seen from outside.
    const std::vector<Case> cases{
        {"86398", 86399}, {"86399", 86400}, {"86400", 86400}, {"10000000000000", 86400}, {"9223372036854775807", 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retryAfter);
        Harness h;
        h.bot.answerNext({.status = 429,
                          .headers = {},
                          .body = R"({"ok":false,"error_code":429,"description":"Too Many Requests",)"
                                  R"("parameters":{"retry_after":)"
                              + c.retryAfter + "}}"});
        h.error("Refused");
        h.clock.advanceSeconds(c.pauseSeconds - 1);
        h.error("During the pause");
        EXPECT_EQ(h.bot.messages().size(), 1u);
        h.clock.advanceSeconds(1);
        h.error("After the pause");
        ASSERT_EQ(h.bot.messages().size(), 2u);
        EXPECT_NE(h.bot.messages()[1].text.find("After the pause"), std::string::npos);
    }
}

TEST(ChatBotErrorLogger, AReportTheBotApiCannotParseIsSentAsPlainText)
{
    // Reports give the time of the machine's zone.
    const test::ScopedTimeZone zone("Asia/Tokyo");
    Harness h;
    waitFor(h.logger.logError("Unexpected ` in JSON", "at parse (#3)", "Google Play - Fetch Subscriptions Failed",
                              {{"Package", "com.example.app"}}, ErrorCategory::api, ErrorSeverity::warning));
    h.settle();
    ASSERT_EQ(h.bot.messages().size(), 2u);
    EXPECT_EQ(h.bot.messages()[0].parseMode, "MarkdownV2");
    EXPECT_EQ(h.bot.messages()[1],
              (FakeTelegramBotApi::Message{.chatId = kChat,
                                           .text = "⚠️ Ferrolin - WARNING\n"
                                                   "\n"
                                                   "Category: 🔌 API\n"
                                                   "Time: 2024-03-05 14:07:09\n"
                                                   "Context: Google Play - Fetch Subscriptions "
                                                   "Failed\n"
                                                   "\n"
                                                   "Error: Unexpected ` in JSON\n"
                                                   "\n"
                                                   "Stack: at parse (#3)\n"
                                                   "\n"
                                                   "Info:\n"
                                                   "  Package: com.example.app\n",
                                           .parseMode = std::nullopt}));
}

TEST(ChatBotErrorLogger, FullReportMatchesTheAgreedText)
{
    const test::ScopedTimeZone zone("Asia/Tokyo");
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Harness h;
    const std::string error = std::string(796, 'e') + "a.b_c";
    const std::string trace = "frame alpha\n" + std::string(600, 'f');
    waitFor(h.logger.logError(error, trace, "Apple - Fetch Apps",
                              {{"Endpoint", "/v1/apps"}, {"Note", std::string(101, 'v')}}, ErrorCategory::api,
                              ErrorSeverity::error));
    h.settle();
    QLocale::setDefault(previous);

    const std::string expected = "🚨 *Ferrolin \\- Error Report*\n"
                                 "\n"
                                 "┌─────────────────────────────────\n"
                                 "│ ❌ *Severity:* `ERROR`\n"
                                 "│ 🔌 *Category:* `API`\n"
                                 "│ 📅 *Date:* `05 Mar 2024`\n"
                                 "│ ⏰ *Time:* `2024\\-03\\-05 14:07:09`\n"
                                 "│ 📱 *Version:* `1\\.2\\.3\\+45`\n"
                                 "└─────────────────────────────────\n"
                                 "\n"
                                 "📍 *Context:*\n"
                                 "`Apple \\- Fetch Apps`\n"
                                 "\n"
                                 "❌ *Error:*\n"
                                 "```\n"
        + std::string(796, 'e') + "a.b_...\n[truncated]\n"
        + "```\n"
          "\n"
          "📚 *Stack Trace \\(relevant frames\\):*\n"
          "```\n"
          "frame alpha\n"
        + std::string(488, 'f') + "\n"
        + "```\n"
          "\n"
          "📋 *Additional Info:*\n"
          "┌─────────────────────────────────\n"
          "│ 🔹 *Endpoint:* `/v1/apps`\n"
          "│ 🔹 *Note:* `"
        + std::string(100, 'v') + "\\.\\.\\.`\n"
        + "└─────────────────────────────────\n"
          "\n"
          "─────────────────────────────────\n"
          "_Ferrolin App_\n";
    ASSERT_EQ(h.bot.messages().size(), 1u) << "the Bot API accepted the MarkdownV2 text";
    EXPECT_EQ(h.bot.messages()[0].text, expected);
    EXPECT_EQ(h.http.requests()[0].timeout, 10s);
}

TEST(ChatBotErrorLogger, WithoutBothValuesNothingLeavesTheMachine)
{
    struct Case {
        const char* name;
        std::optional<std::string> token;
        std::optional<std::string> chat;
    };
    const std::vector<Case> cases{{"neither", std::nullopt, std::nullopt},
                                  {"no chat", kToken, std::nullopt},
                                  {"no token", std::nullopt, kChat},
                                  {"blank token", "  ", kChat}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.token, c.chat);
        h.error("Lost");
        waitFor(h.logger.logApiError("Lost", std::nullopt, "Fetch", "/v1/apps", 500, "oops"));
        waitFor(h.logger.logInfo("Hello", {}, "Launch", true));
        h.advance(61);
        h.error("Lost");
        EXPECT_TRUE(h.http.requests().empty());
    }
}

TEST(ChatBotErrorLogger, SecretsInAReportAreRemovedBeforeSending)
{
    const std::string pem = "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg\n"
                            "-----END PRIVATE KEY-----";
    struct Case {
        const char* name;
        std::string error;
        std::string secret;
    };
    const std::vector<Case> cases{
        {"PEM key", "Cannot read key " + pem + " from file", "MIGHAgEAMBMGByqGSM49"},
        {"bearer header", "Request failed: Authorization: Bearer eyJhbGciOiJFUzI1NiJ9.eyJpc3MiOiJ4In0.c2lnbmF0dXJl",
         "eyJhbGciOiJFUzI1NiJ9"},
        {"key file",
         R"(Bad key file {"type": "service_account", "private_key": "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADAN\n-----END PRIVATE KEY-----\n"})",
         "MIIEvQIBADAN"},
        {"bot token", std::string("POST https://api.telegram.org/bot") + kToken + "/sendMessage failed", kToken},
        {"service key", "x-api-key qk_live_0123456789abcdef rejected", "qk_live_0123456789abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.logger.addSecretToRedact("qk_live_0123456789abcdef");
        // A refused first text makes the plain-text fallback carry the same texts too.
        h.bot.answerNext({.status = 400, .headers = {}, .body = R"({"ok":false,"error_code":400,"description":"x"})"});
        waitFor(h.logger.logError(c.error, c.error, c.error, {{"Detail", c.error}}, ErrorCategory::auth,
                                  ErrorSeverity::error));
        h.settle();
        ASSERT_EQ(h.bot.messages().size(), 2u);
        for (const auto& message : h.bot.messages()) {
            EXPECT_EQ(message.text.find(c.secret), std::string::npos) << message.text;
            EXPECT_NE(message.text.find("REDACTED"), std::string::npos);
        }
    }
}

TEST(ChatBotErrorLogger, AConfiguredSecretCutByTheResponseLimitLeavesNoPiece)
{
    constexpr std::size_t kShownBody = 200;
    constexpr std::size_t kPiece = 8;
    const std::string extra = "qk_live_0123456789abcdef";
    for (const std::string& secret : {std::string(kToken), std::string(kChat), extra}) {
        // The cut falls after each of the secret's characters in turn.
        for (std::size_t inside = 1; inside < secret.size(); ++inside) {
            SCOPED_TRACE(secret + " cut after " + std::to_string(inside));
            Harness h;
            h.logger.addSecretToRedact(extra);
            h.bot.answerNext({.status = 400, .headers = {}, .body = "{}"});
            const std::string body = std::string(kShownBody - inside, 'r') + secret + " and more";
            waitFor(h.logger.logApiError("HTTP 500", std::nullopt, "Fetch", "/v1/apps", 500, body));
            h.settle();
            ASSERT_EQ(h.bot.messages().size(), 2u);
            for (const auto& message : h.bot.messages()) {
                for (std::size_t at = 0; at + std::min(kPiece, secret.size()) <= secret.size(); ++at) {
                    EXPECT_EQ(message.text.find(secret.substr(at, kPiece)), std::string::npos) << message.text;
                }
            }
        }
    }
}

TEST(ChatBotErrorLogger, AFailingSendIsNeitherLoggedNorRetried)
{
    ScopedLogCapture capture;
    Harness h;
    h.http.enqueueError(
        HttpError::connectionFailed(std::string(kBotUrl) + "/bot" + kToken + "/sendMessage", "refused"));
    h.error("First");
    h.advance(1);
    h.error("Second");
    EXPECT_EQ(h.http.requests().size(), 2u) << "a failed send leaves the last-send time alone";
    h.http.enqueue({.status = 500, .headers = {}, .body = "oops"});
    h.http.enqueueError(HttpError::timedOut(std::string(kBotUrl) + "/bot" + kToken + "/sendMessage", 5s));
    h.advance(2);
    h.error("Third");
    EXPECT_EQ(h.http.requests().size(), 4u) << "the fallback after the 500 was tried once";
    EXPECT_TRUE(capture.sink().lines().empty());
}

TEST(ChatBotErrorLogger, ApiErrorsCarryEndpointStatusAndAShortenedResponse)
{
    Harness h;
    h.bot.answerNext({.status = 400, .headers = {}, .body = "{}"});
    waitFor(
        h.logger.logApiError("HTTP 500", std::nullopt, "Apple - Fetch Apps", "/v1/apps", 500, std::string(201, 'r')));
    h.settle();
    ASSERT_EQ(h.bot.messages().size(), 2u);
    EXPECT_NE(h.bot.messages()[1].text.find(
                  "Info:\n  Endpoint: /v1/apps\n  Status Code: 500\n  Response: " + std::string(200, 'r') + "...\n"),
              std::string::npos)
        << h.bot.messages()[1].text;
    EXPECT_NE(h.bot.messages()[1].text.find("Category: 🔌 API"), std::string::npos);
}

TEST(ChatBotErrorLogger, OnlyTheFirstLocatedInfoCarriesTheDeviceBlock)
{
    Harness h;
    waitFor(h.logger.logInfo("First launch", {{"user_id", "1709615229000"}}, "App First Launch", true));
    h.settle();
    h.advance(3);
    waitFor(h.logger.logInfo("Second info", {}, "App First Launch", true));
    h.settle();
    ASSERT_EQ(h.bot.messages().size(), 2u);
    const std::string& first = h.bot.messages()[0].text;
    EXPECT_NE(first.find("ℹ️ *Ferrolin \\- Info*\n"), std::string::npos);
    EXPECT_NE(first.find("📝 *Message:*\n```\nFirst launch\n```\n"), std::string::npos);
    EXPECT_NE(first.find("📱 *Device & Location Info:*\n"
                         "┌─────────────────────────────────\n"
                         "│ • Platform: `macos`\n"
                         "│ • OS Version: `14\\.4`\n"
                         "│ • Locale: `pt\\_PT`\n"
                         "│ • Language: `pt`\n"
                         "│ • Country Code: `PT`\n"
                         "│ • Timezone: `Europe/Lisbon \\(UTC\\+0\\)`\n"
                         "│ • IP: `203\\.0\\.113\\.7`\n"
                         "│ • City: `Lisbon`\n"
                         "│ • Region: `Lisbon`\n"
                         "│ • Country: `Portugal`\n"
                         "└─────────────────────────────────\n"),
              std::string::npos)
        << first;
    EXPECT_EQ(h.bot.messages()[1].text.find("Device & Location"), std::string::npos);
    EXPECT_EQ(h.ipLookup.requestCount(), 1);
}

TEST(ChatBotErrorLogger, TheFirstLaunchSendsOneLocatedInfoReport)
{
    Harness h;
    InMemoryKeyValueStore store;
    waitFor(AppLaunchLogger::logAppLaunch(store, h.logger, h.clock));
    h.settle();
    h.advance(5);
    waitFor(AppLaunchLogger::logAppLaunch(store, h.logger, h.clock));
    h.settle();
    ASSERT_EQ(h.bot.messages().size(), 1u);
    const std::string& text = h.bot.messages()[0].text;
    EXPECT_NE(text.find("`App First Launch`"), std::string::npos);
    EXPECT_NE(text.find("│ • Country: `Portugal`"), std::string::npos);
    EXPECT_NE(text.find("│ 🔹 *user\\_id:* `" + *store.getString("user_id") + "`"), std::string::npos) << text;
}

TEST(ChatBotErrorLogger, AFailedIpLookupLeavesOnlyThePlatformEntries)
{
    Harness h;
    h.ipLookup.failWith(503);
    waitFor(h.logger.logInfo("First launch", {}, "App First Launch", true));
    h.settle();
    ASSERT_EQ(h.bot.messages().size(), 1u);
    EXPECT_NE(h.bot.messages()[0].text.find("│ • Platform: `macos`"), std::string::npos);
    EXPECT_EQ(h.bot.messages()[0].text.find("│ • IP:"), std::string::npos);
}

TEST(ChatBotErrorLogger, ASecondInitializeRestartsTheSummaryTimer)
{
    Harness h;
    h.error("Repeated");
    h.advance(3);
    h.error("Repeated");
    h.advance(30);
    h.logger.initialize(kToken, kChat);
    h.advance(30);
    EXPECT_EQ(h.bot.messages().size(), 1u) << "the first timer ended";
    h.advance(30);
    EXPECT_EQ(h.bot.messages().size(), 2u);
    EXPECT_NE(h.bot.messages()[1].text.find("Occurrences: 2 times in the last 93s"), std::string::npos);
}

}  // namespace
}  // namespace ferrolin
