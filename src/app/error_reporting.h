#pragma once

#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

namespace ferrolin {

class Clock;
class ErrorLogger;
class GlobalErrorHandler;
class HttpClient;
class KeyValueStore;
class Sleeper;

// The name of the file, in the user's application configuration directory, that holds the
// reporting settings TELEGRAM_BOT_TOKEN and TELEGRAM_CHAT_ID (and QUENTRA_API_KEY) in ".env"
// form. It is never part of the application bundle.
inline constexpr const char* kReportingConfigFileName = ".env";

// The full path of that file for the running application.
[[nodiscard]] std::string reportingConfigPath();

// The error-reporting chain of the running application: the chat-bot logger, configured from
// the reporting file, the global error hooks, and the first-launch report. Lives as long as the
// process's event loop.
class ErrorReporting {
public:
    // None of the references is owned; each must outlive this object.
    ErrorReporting(KeyValueStore& preferences, HttpClient& http, const Clock& clock, Sleeper& sleeper);
    ~ErrorReporting();
    ErrorReporting(const ErrorReporting&) = delete;
    ErrorReporting& operator=(const ErrorReporting&) = delete;

    // Reads the reporting file and installs the hooks. Without the file or one of its two
    // values, reports stay off and nothing leaves the machine.
    void initialize(const std::string& configPath);
    // The first-launch report.
    [[nodiscard]] QCoro::Task<> logAppLaunch();

    [[nodiscard]] ErrorLogger& logger();
    [[nodiscard]] GlobalErrorHandler& handler();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    KeyValueStore& preferences_;
    const Clock& clock_;
};

}  // namespace ferrolin
