#include "app/error_reporting.h"

#include <QNetworkAccessManager>
#include <QStandardPaths>

#include "foundation/clock.h"
#include "services/app_launch_logger.h"
#include "services/chat_bot_error_logger.h"
#include "services/global_error_handler.h"
#include "services/http/qt_http_client.h"
#include "services/support/dot_env.h"
#include "services/support/sleeper.h"

namespace ferrolin {

struct ErrorReporting::Parts {
    QNetworkAccessManager network;
    QtHttpClient http{&network};
    SystemClock clock;
    TimerSleeper sleeper;
    ChatBotErrorLogger logger{http, clock, sleeper};
    GlobalErrorHandler handler{logger};
};

std::string reportingConfigPath()
{
    return (QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/" + kReportingConfigFileName)
        .toStdString();
}

ErrorReporting::ErrorReporting(KeyValueStore& preferences)
    : parts_(std::make_unique<Parts>())
    , preferences_(preferences)
{ }

ErrorReporting::~ErrorReporting() = default;

void ErrorReporting::initialize(const std::string& configPath)
{
    const DotEnv config = readDotEnvFile(configPath).value_or(DotEnv{});
    if (const std::optional<std::string> serviceKey = dotEnvValue(config, "QUENTRA_API_KEY")) {
        parts_->logger.addSecretToRedact(*serviceKey);
    }
    parts_->handler.initialize(dotEnvValue(config, "TELEGRAM_BOT_TOKEN"), dotEnvValue(config, "TELEGRAM_CHAT_ID"));
}

QCoro::Task<> ErrorReporting::logAppLaunch()
{
    return AppLaunchLogger::logAppLaunch(preferences_, parts_->logger, parts_->clock);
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
