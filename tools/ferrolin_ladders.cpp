// ferrolin-ladders: reads the App Store price-point ladders of every territory from the user's own
// App Store Connect account into the application's data folder (see runAppleLadderCommand).
// FERROLIN_APPSTORE_API_BASE points it at a store simulator on this machine instead.

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "services/app_data_folder.h"
#include "services/apple/apple_ladder_command.h"
#include "services/http/qt_http_client.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "services/support/sleeper.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The application's own names, so that the default folder is the one the application reads.
    QCoreApplication::setApplicationName(QString::fromUtf8(ferrolin::kApplicationName));
    QCoreApplication::setOrganizationName(QString::fromUtf8(ferrolin::kOrganizationName));

    QNetworkAccessManager network;
    ferrolin::QtHttpClient http(&network);
    ferrolin::TimerSleeper sleeper;
    ferrolin::SystemClock clock;
    ferrolin::LogLineErrorLogger errorLogger;
    ferrolin::QtResourceAssetBundle assets;
    ferrolin::AppleLadderCommandEnvironment environment{.http = http,
                                                        .sleeper = sleeper,
                                                        .clock = clock,
                                                        .errorLogger = errorLogger,
                                                        .assets = assets,
                                                        .defaultOutputFolder = ferrolin::applicationDataFolder(),
                                                        .out = std::cout,
                                                        .err = std::cerr,
                                                        .variables = [](std::string_view name) {
                                                            const char* value = std::getenv(std::string(name).c_str());
                                                            return value == nullptr ? std::nullopt
                                                                                    : std::optional<std::string>(value);
                                                        }};
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The command reports every failure itself and never throws.
    return QCoro::waitFor(ferrolin::runAppleLadderCommand(std::move(arguments), environment));
}
