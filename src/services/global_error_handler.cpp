/*
 * Wires one ErrorLogger to the process-wide error hooks. initialize() configures the logger once,
 * then installs a framework hook and a platform hook; each hook forwards its error to the logger
 * without waiting and returns true, so the error counts as handled. The destructor clears both
 * hooks only if they were installed.
 */
#include "services/global_error_handler.h"

#include "foundation/text.h"

namespace ferrolin {

GlobalErrorHandler::GlobalErrorHandler(ErrorLogger& logger)
    : logger_(logger)
{ }

GlobalErrorHandler::~GlobalErrorHandler()
{
    // An uninitialized handler never set the hooks, so it leaves them as they are; an initialized
    // one must clear them because both lambdas capture this.
    if (initialized_) {
        setFrameworkErrorHook({});
        setPlatformErrorHook({});
    }
}

void GlobalErrorHandler::initialize(std::optional<std::string> botToken, std::optional<std::string> chatId)
{
    // Later calls return here, so their token and chat id are ignored and the hooks are not
    // installed twice.
    if (initialized_) {
        return;
    }
    logger_.initialize(std::move(botToken), std::move(chatId));
    setFrameworkErrorHook([this](const FrameworkError& error) { return handleFrameworkError(error); });
    setPlatformErrorHook([this](const std::string& error, const std::optional<std::string>& stackTrace) {
        return handlePlatformError(error, stackTrace);
    });
    initialized_ = true;
}

QCoro::Task<> GlobalErrorHandler::logError(std::string error, std::optional<std::string> stackTrace,
                                           std::string context, ErrorCategory category, ErrorDetails additionalInfo)
{
    co_await logger_.logError(std::move(error), std::move(stackTrace), std::move(context), std::move(additionalInfo),
                              category, ErrorSeverity::error);
}

bool GlobalErrorHandler::handleFrameworkError(const FrameworkError& error)
{
    // A known toolkit false alarm is swallowed: it is marked handled but never reaches the logger.
    if (isKnownFrameworkBug(error.exception)) {
        return true;
    }
    // Not awaited: the logger decides at once and sends on its own.
    static_cast<void>(logger_.logError(error.exception, error.stackTrace, std::string(kFrameworkErrorContext),
                                       {{"library", error.library}, {"context", error.context}}, ErrorCategory::ui,
                                       ErrorSeverity::error));
    return true;
}

bool GlobalErrorHandler::handlePlatformError(const std::string& error, const std::optional<std::string>& stackTrace)
{
    // Also not awaited. Unlike framework errors, these go out as critical, under the general
    // category, with no details.
    static_cast<void>(logger_.logError(error, stackTrace, std::string(kPlatformErrorContext), {},
                                       ErrorCategory::general, ErrorSeverity::critical));
    return true;
}

bool GlobalErrorHandler::isKnownFrameworkBug(std::string_view exceptionText)
{
    // Substring matching, so text around the assertion message in the exception still matches.
    return contains(exceptionText,
                    "KeyDownEvent is dispatched, but the state shows that the physical key is already "
                    "pressed")
        || contains(exceptionText,
                    "KeyUpEvent is dispatched, but the state shows that the physical key is not "
                    "pressed");
}

}  // namespace ferrolin
