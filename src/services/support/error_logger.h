#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/support/error_category.h"
#include "services/support/error_severity.h"

namespace ferrolin {

// Additional information of a report, in the order it is shown.
using ErrorDetails = std::vector<std::pair<std::string, std::string>>;

// The process-wide reporter of failures and notable events. Errors are passed in their text
// form (errorText()). Callers must never put a secret (token, key, Authorization header) into
// any argument. None of the operations ever fails.
class ErrorLogger {
public:
    virtual ~ErrorLogger() = default;

    // Takes the report channel's settings, a chat-bot token and chat id (either may be absent,
    // which turns reports off). Calling it again replaces them. A logger without such a channel
    // ignores them.
    virtual void initialize(std::optional<std::string> /*botToken*/, std::optional<std::string> /*chatId*/) { }

    [[nodiscard]] virtual QCoro::Task<> logError(std::string error, std::optional<std::string> stackTrace,
                                                 std::string context, ErrorDetails additionalInfo,
                                                 ErrorCategory category, ErrorSeverity severity)
        = 0;

    // A failed request: category api, severity error, with "Endpoint", "Status Code" (when
    // given) and "Response" (when given, cut to 200 characters and "...") as details.
    [[nodiscard]] virtual QCoro::Task<>
    logApiError(std::string error, std::optional<std::string> stackTrace, std::string context, std::string endpoint,
                std::optional<int> statusCode, std::optional<std::string> responseBody)
        = 0;

    [[nodiscard]] virtual QCoro::Task<> logInfo(std::string message, ErrorDetails additionalInfo, std::string context,
                                                bool includeLocation)
        = 0;
};

}  // namespace ferrolin
