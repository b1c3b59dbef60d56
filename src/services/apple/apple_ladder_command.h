#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/service_hosts.h"
#include "services/support/error_logger.h"

namespace ferrolin {

class AssetBundle;
class Clock;
class HttpClient;
class Sleeper;

// What the ferrolin-ladders program works with; tests give fakes.
struct AppleLadderCommandEnvironment {
    HttpClient& http;
    Sleeper& sleeper;
    const Clock& clock;
    ErrorLogger& errorLogger;
    // Holds "assets/data/apple_territories.json", the territories to export.
    const AssetBundle& assets;
    // Where the ladders go without --out: the application's data folder.
    std::filesystem::path defaultOutputFolder;
    std::ostream& out;
    std::ostream& err;
    // The program's environment variables; of them only FERROLIN_APPSTORE_API_BASE is read, which
    // points the export at a store simulator on this machine. None by default: Apple's host.
    EnvironmentLookup variables = [](std::string_view) { return std::optional<std::string>(); };
};

// ferrolin-ladders export --issuer-id I --key-id K --private-key FILE [--out DIR]
//                         [--subscription-id ID] [--in-app-purchase-id ID]
// Reads the price-point ladders of every territory from the user's App Store Connect account
// (AppleLadderExporter), with one progress line per territory on `err` ("37/175 DEU"), and
// writes apple_subscription_price_points.json and apple_non_renewing_price_points.json into the
// folder: each to a temporary name first, both renamed only once both are written, and nothing
// at all when any territory is missing or odd. The private key is read from the file and goes
// into no output, log line or file. FERROLIN_APPSTORE_API_BASE, when set, must be plain http to a
// loopback address with a port (serviceHostsFromEnvironment); any other value is refused before a
// request is sent. Gives the exit status: 0 done, 1 failed, 2 bad usage or a refused API base.
[[nodiscard]] QCoro::Task<int> runAppleLadderCommand(std::vector<std::string> arguments,
                                                     AppleLadderCommandEnvironment environment);

// Writes each report as one warning line of the log: a command-line program has no one to send
// reports to. Callers keep secrets out of the reports, as for every ErrorLogger.
class LogLineErrorLogger : public ErrorLogger {
public:
    [[nodiscard]] QCoro::Task<> logError(std::string error, std::optional<std::string> stackTrace, std::string context,
                                         ErrorDetails additionalInfo, ErrorCategory category,
                                         ErrorSeverity severity) override;
    [[nodiscard]] QCoro::Task<> logApiError(std::string error, std::optional<std::string> stackTrace,
                                            std::string context, std::string endpoint, std::optional<int> statusCode,
                                            std::optional<std::string> responseBody) override;
    [[nodiscard]] QCoro::Task<> logInfo(std::string message, ErrorDetails additionalInfo, std::string context,
                                        bool includeLocation) override;
};

}  // namespace ferrolin
