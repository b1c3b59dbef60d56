#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "services/support/error_hooks.h"
#include "services/support/error_logger.h"

namespace ferrolin {

// Connects the error logger to the process: initialize() configures the logger and installs the
// framework hook (exceptions escaping event handlers, category ui) and the platform hook
// (errors escaping spawned work, "Platform Error", critical). One instance per process, owned by
// start-up; its destructor removes the hooks it installed.
class GlobalErrorHandler {
public:
    // The context of framework-error reports.
    static constexpr std::string_view kFrameworkErrorContext = "Qt Framework Error";
    static constexpr std::string_view kPlatformErrorContext = "Platform Error";

    // The logger is not owned and must outlive the handler.
    explicit GlobalErrorHandler(ErrorLogger& logger);
    ~GlobalErrorHandler();
    GlobalErrorHandler(const GlobalErrorHandler&) = delete;
    GlobalErrorHandler& operator=(const GlobalErrorHandler&) = delete;

    // Only the first call counts; later ones keep the first values.
    void initialize(std::optional<std::string> botToken, std::optional<std::string> chatId);
    [[nodiscard]] bool isInitialized() const { return initialized_; }

    // An uncaught error of start-up or the update service, reported with severity error.
    [[nodiscard]] QCoro::Task<> logError(std::string error, std::optional<std::string> stackTrace, std::string context,
                                         ErrorCategory category = ErrorCategory::general,
                                         ErrorDetails additionalInfo = {});

    // Reports the error unless it is a known toolkit false alarm; always handled.
    bool handleFrameworkError(const FrameworkError& error);
    // Reports the error as critical; always handled, so nothing reports it further.
    bool handlePlatformError(const std::string& error, const std::optional<std::string>& stackTrace);

    // Key-state assertions of the toolkit that are no fault of the application.
    [[nodiscard]] static bool isKnownFrameworkBug(std::string_view exceptionText);

private:
    ErrorLogger& logger_;
    bool initialized_ = false;
};

}  // namespace ferrolin
