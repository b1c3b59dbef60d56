#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/date_time.h"
#include "services/support/error_logger.h"
#include "services/support/report_platform.h"

namespace ferrolin {

// One report as the chat-bot messages show it; every text has already passed redaction.
struct ChatBotReport {
    DateTime eventTime;  // shown in its own zone (the logger passes local time)
    std::string error;
    std::optional<std::string> stackTrace;
    std::string context;
    ErrorDetails additionalInfo;
    ErrorCategory category = ErrorCategory::general;
    ErrorSeverity severity = ErrorSeverity::error;

    bool operator==(const ChatBotReport&) const = default;
};

// Backslashes doubled, then a backslash before each of _ * [ ] ( ) ~ ` > # + - = | { } . !
[[nodiscard]] std::string escapeMarkdownV2(std::string_view text);

// The MarkdownV2 report. The month name of its date follows the default QLocale. The version
// line appears only with application information, the device block only when not empty.
[[nodiscard]] std::string fullReportText(const ChatBotReport& report, const std::optional<ApplicationInfo>& application,
                                         const ErrorDetails& deviceBlock);

// The same report as plain text, for when the Bot API refuses the MarkdownV2 one.
[[nodiscard]] std::string plainReportText(const ChatBotReport& report);

// The once-a-minute summary of an error that was reported in full and then repeated.
[[nodiscard]] std::string duplicateSummaryText(ErrorCategory category, int count, std::int64_t ageSeconds,
                                               std::string_view error);

}  // namespace ferrolin
