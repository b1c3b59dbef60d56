/*
 * Declares an ErrorLogger fake. It turns each call into a value record kept in one vector per kind
 * of call. Tests read the records back through the const accessors and can compare a whole record
 * with the defaulted ==.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "services/support/error_logger.h"

namespace ferrolin {

// An ErrorLogger that keeps every call, for tests.
class RecordingErrorLogger : public ErrorLogger {
public:
    // One logError call with its arguments as given. The defaulted == compares every field, so a
    // test can match a whole expected record at once.
    struct ErrorCall {
        std::string error;
        std::optional<std::string> stackTrace;
        std::string context;
        ErrorDetails additionalInfo;
        ErrorCategory category;
        ErrorSeverity severity;
        bool operator==(const ErrorCall&) const = default;
    };
    // One logApiError call; the optionals keep the difference between an absent value and an empty
    // or zero one.
    struct ApiErrorCall {
        std::string error;
        std::optional<std::string> stackTrace;
        std::string context;
        std::string endpoint;
        std::optional<int> statusCode;
        std::optional<std::string> responseBody;
        bool operator==(const ApiErrorCall&) const = default;
    };
    // One logInfo call, with includeLocation kept exactly as the caller passed it.
    struct InfoCall {
        std::string message;
        ErrorDetails additionalInfo;
        std::string context;
        bool includeLocation;
        bool operator==(const InfoCall&) const = default;
    };

    // One initialize call; each optional is empty when the caller passed none.
    struct InitializeCall {
        std::optional<std::string> botToken;
        std::optional<std::string> chatId;
        bool operator==(const InitializeCall&) const = default;
    };

    void initialize(std::optional<std::string> botToken, std::optional<std::string> chatId) override;
    [[nodiscard]] QCoro::Task<> logError(std::string error, std::optional<std::string> stackTrace, std::string context,
                                         ErrorDetails additionalInfo, ErrorCategory category,
                                         ErrorSeverity severity) override;
    [[nodiscard]] QCoro::Task<> logApiError(std::string error, std::optional<std::string> stackTrace,
                                            std::string context, std::string endpoint, std::optional<int> statusCode,
                                            std::optional<std::string> responseBody) override;
    [[nodiscard]] QCoro::Task<> logInfo(std::string message, ErrorDetails additionalInfo, std::string context,
                                        bool includeLocation) override;

    // These return references to the live vectors, which later calls keep appending to.
    [[nodiscard]] const std::vector<InitializeCall>& initializations() const { return initializations_; }
    [[nodiscard]] const std::vector<ErrorCall>& errors() const { return errors_; }
    [[nodiscard]] const std::vector<ApiErrorCall>& apiErrors() const { return apiErrors_; }
    [[nodiscard]] const std::vector<InfoCall>& infos() const { return infos_; }

private:
    std::vector<InitializeCall> initializations_;
    std::vector<ErrorCall> errors_;
    std::vector<ApiErrorCall> apiErrors_;
    std::vector<InfoCall> infos_;
};

}  // namespace ferrolin
