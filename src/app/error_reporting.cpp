/*
 * Builds the error-reporting chain behind a pimpl. initialize() configures the logger and handler
 * from the .env reporting file, and logAppLaunch() and the accessors use that one shared logger.
 */
#include "app/error_reporting.h"

#include <QStandardPaths>

#include "services/app_launch_logger.h"
#include "services/chat_bot_error_logger.h"
#include "services/global_error_handler.h"
#include "services/support/dot_env.h"

namespace ferrolin {

struct ErrorReporting::Parts {
    Parts(HttpClient& http, const Clock& clock, Sleeper& sleeper)
        : logger(http, clock, sleeper)
    { }

    ChatBotErrorLogger logger;
    // Declared after logger, so it is built with an existing logger and destroyed before it.
    GlobalErrorHandler handler{logger};
};

std::string reportingConfigPath()
{
    return (QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/" + kReportingConfigFileName)
        .toStdString();
}

ErrorReporting::ErrorReporting(KeyValueStore& preferences, HttpClient& http, const Clock& clock, Sleeper& sleeper)
    : parts_(std::make_unique<Parts>(http, clock, sleeper))
    , preferences_(preferences)
    , clock_(clock)
{ }

ErrorReporting::~ErrorReporting() = default;

void ErrorReporting::initialize(const std::string& configPath)
{
    // When the file gives no result, an empty DotEnv stands in, so each lookup below finds
    // nothing.
    const DotEnv config = readDotEnvFile(configPath).value_or(DotEnv{});
    if (const std::optional<std::string> serviceKey = dotEnvValue(config, "QUENTRA_API_KEY")) {
        // The service key is not used here; it is only given to the logger to redact.
        parts_->logger.addSecretToRedact(*serviceKey);
    }
    parts_->handler.initialize(dotEnvValue(config, "TELEGRAM_BOT_TOKEN"), dotEnvValue(config, "TELEGRAM_CHAT_ID"));
}

QCoro::Task<> ErrorReporting::logAppLaunch()
{
    return AppLaunchLogger::logAppLaunch(preferences_, parts_->logger, clock_);
}

ErrorLogger& ErrorReporting::logger()
{
    return parts_->logger;
}

GlobalErrorHandler& ErrorReporting::handler()
{
    return parts_->handler;
}

}  // namespace ferrolin
