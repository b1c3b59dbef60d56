#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "services/hosts.h"
#include "services/support/chat_bot_report_text.h"
#include "services/support/error_logger.h"
#include "services/support/report_platform.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class Clock;
class HttpClient;
class Sleeper;
struct HttpResponse;

// The ErrorLogger of the running application: each report becomes a message of a Telegram bot
// to one chat. Reports are off until initialize() gets both a bot token and a chat id.
//
// The chat stays quiet: a full report at most every 2 s (counted from the answer to the last
// one), none while the Bot API asks for a pause (429), and an error that repeats (same
// category and first 200 characters) is counted instead of sent, then summarised once it is a
// minute old by a timer that runs every 60 s. A report refused by the gate for time reasons is
// lost, not counted.
//
// Every text of a report is redacted first (redactSecrets), before anything cuts it, with the
// bot token, the chat id and the secrets given to addSecretToRedact as known secrets. The bot token never appears in a log line: the
// logger writes nothing locally, and the failures of its own requests, whose URL holds the
// token, are dropped. Nothing throws. Lives on the event thread; tasks still running when it is
// destroyed stop at their next step without touching it.
class ChatBotErrorLogger : public ErrorLogger {
public:
    static constexpr std::chrono::milliseconds kMinimumGap{2000};
    static constexpr std::chrono::seconds kFlushInterval{60};
    static constexpr std::chrono::seconds kReportTimeout{10};
    static constexpr std::chrono::seconds kPlainTextTimeout{5};
    static constexpr std::chrono::seconds kIpLookupTimeout{2};

    // The dependencies are not owned and must outlive the logger. Base URLs are scheme, host
    // and optional port without a trailing "/".
    ChatBotErrorLogger(HttpClient& http, const Clock& clock, Sleeper& sleeper,
                       ReportPlatform platform = systemReportPlatform(),
                       std::string botApiBaseUrl = std::string(kTelegramBotApiBaseUrl),
                       std::string ipLookupBaseUrl = std::string(kIpLookupBaseUrl));
    ~ChatBotErrorLogger() override;
    ChatBotErrorLogger(const ChatBotErrorLogger&) = delete;
    ChatBotErrorLogger& operator=(const ChatBotErrorLogger&) = delete;

    // Blank values count as absent. Reads the application information and (re)starts the
    // 60 s summary timer.
    void initialize(std::optional<std::string> botToken, std::optional<std::string> chatId) override;
    // Another configured secret (such as a service key) that no report may carry.
    void addSecretToRedact(std::string secret);

    // Each completes once the gate has decided; the report itself runs on its own.
    [[nodiscard]] QCoro::Task<> logError(std::string error, std::optional<std::string> stackTrace, std::string context,
                                         ErrorDetails additionalInfo, ErrorCategory category,
                                         ErrorSeverity severity) override;
    [[nodiscard]] QCoro::Task<> logApiError(std::string error, std::optional<std::string> stackTrace,
                                            std::string context, std::string endpoint, std::optional<int> statusCode,
                                            std::optional<std::string> responseBody) override;
    // With includeLocation, the first such report of the process carries the device and
    // location block (platform values and a public IP-geolocation lookup).
    [[nodiscard]] QCoro::Task<> logInfo(std::string message, ErrorDetails additionalInfo, std::string context,
                                        bool includeLocation) override;

private:
    struct Occurrence {
        std::string signature;
        DateTime firstSeen;
        int count = 1;
        std::string error;
        ErrorCategory category = ErrorCategory::general;
    };

    [[nodiscard]] bool reportsEnabled() const;
    [[nodiscard]] std::string redact(std::string_view text) const;
    [[nodiscard]] ChatBotReport redactedReport(std::string error, std::optional<std::string> stackTrace,
                                               std::string context, ErrorDetails additionalInfo, ErrorCategory category,
                                               ErrorSeverity severity) const;
    // Decided at the call, before anything waits; records the occurrence of a report it lets pass.
    [[nodiscard]] bool shouldSend(const std::string& error, ErrorCategory category);
    void report(ChatBotReport report, bool includeLocation);

    QCoro::Task<> sendReport(ChatBotReport report, bool includeLocation);
    QCoro::Task<ErrorDetails> deviceInfo();
    QCoro::Task<ErrorDetails> ipBasedLocation();
    // The Bot API's answer, or none when the request failed or could not be made.
    QCoro::Task<std::optional<HttpResponse>> postMessage(std::string text, bool markdown,
                                                         std::chrono::milliseconds timeout);
    void handleRateLimitResponse(const std::string& body);
    QCoro::Task<> runFlushTimer(std::uint64_t generation);
    QCoro::Task<> flushDuplicateErrors();

    HttpClient& http_;
    const Clock& clock_;
    Sleeper& sleeper_;
    ReportPlatform platform_;
    std::string botApiBaseUrl_;
    std::string ipLookupBaseUrl_;

    std::optional<std::string> botToken_;
    std::optional<std::string> chatId_;
    std::vector<std::string> extraSecrets_;
    std::optional<ApplicationInfo> application_;
    bool deviceBlockSent_ = false;
    std::optional<DateTime> lastSend_;
    std::optional<DateTime> rateLimitUntil_;
    std::vector<Occurrence> occurrences_;  // in the order they were first seen
    std::uint64_t flushGeneration_ = 0;
    Liveness liveness_{"ChatBotErrorLogger"};  // last, so that it dies first
};

}  // namespace ferrolin
