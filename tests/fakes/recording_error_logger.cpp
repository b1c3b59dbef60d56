/*
 * Implements the recording fakes. Each call's arguments are moved into a record and appended, in
 * call order, to the vector for that kind of call; nothing is sent anywhere.
 */
#include "fakes/recording_error_logger.h"

namespace ferrolin {

// Every call is kept, repeats included, so a test can check how often initialize ran and with
// which optional values.
void RecordingErrorLogger::initialize(std::optional<std::string> botToken, std::optional<std::string> chatId)
{
    initializations_.push_back(InitializeCall{.botToken = std::move(botToken), .chatId = std::move(chatId)});
}

// The by-value parameters belong to the coroutine frame, so the strings and details move into the
// record.
QCoro::Task<> RecordingErrorLogger::logError(std::string error, std::optional<std::string> stackTrace,
                                             std::string context, ErrorDetails additionalInfo, ErrorCategory category,
                                             ErrorSeverity severity)
{
    errors_.push_back(ErrorCall{.error = std::move(error),
                                .stackTrace = std::move(stackTrace),
                                .context = std::move(context),
                                .additionalInfo = std::move(additionalInfo),
                                .category = category,
                                .severity = severity});
    // Nothing is awaited, so the task finishes without suspending once it runs.
    co_return;
}

QCoro::Task<> RecordingErrorLogger::logApiError(std::string error, std::optional<std::string> stackTrace,
                                                std::string context, std::string endpoint,
                                                std::optional<int> statusCode, std::optional<std::string> responseBody)
{
    // statusCode and responseBody stay empty optionals when the caller gave none, so a test can
    // tell a missing status from any number.
    apiErrors_.push_back(ApiErrorCall{.error = std::move(error),
                                      .stackTrace = std::move(stackTrace),
                                      .context = std::move(context),
                                      .endpoint = std::move(endpoint),
                                      .statusCode = statusCode,
                                      .responseBody = std::move(responseBody)});
    co_return;
}

QCoro::Task<> RecordingErrorLogger::logInfo(std::string message, ErrorDetails additionalInfo, std::string context,
                                            bool includeLocation)
{
    // includeLocation is stored as passed and has no other effect here.
    infos_.push_back(InfoCall{.message = std::move(message),
                              .additionalInfo = std::move(additionalInfo),
                              .context = std::move(context),
                              .includeLocation = includeLocation});
    co_return;
}

}  // namespace ferrolin
