#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "models/app_preferences.h"
#include "services/service_hosts.h"
#include "utils/localization_keys.h"

namespace ferrolin {

class AppHost;
class LocalDatabase;
class TimeZoneDatabase;

// The context of a report about an error that ended start-up or escaped work it started.
inline constexpr std::string_view kRootZoneErrorContext = "Root Zone Error";

// The steps of start-up, each one call, in the order they run. Only the usage-event and the
// remote-configuration steps write "Main" lines.
struct StartupSteps {
    // Reads the reporting keys from the configuration file and installs the error hooks; no file
    // means no keys, and reports stay off.
    std::function<void()> initializeErrorReporting;
    std::function<QCoro::Task<>()> logAppLaunch;
    // The preferences store.
    std::function<void()> initializePlatform;
    std::function<void()> initializeUsageEvents;
    // Sent without waiting.
    std::function<QCoro::Task<>()> recordAppOpened;
    // The only step whose failure start-up passes over. True when a configuration was loaded;
    // false when the built-in default stands in, which the configuration service has logged.
    std::function<QCoro::Task<bool>()> loadRemoteConfig;
    // Started without waiting.
    std::function<void()> startUpdates;
    std::function<void()> startLocalization;
    std::function<void()> showInterface;
    // Where an error that ends start-up, or escapes the work it started, goes.
    std::function<QCoro::Task<>(std::string error)> reportRootError;
    // What the window shows when start-up ended before the interface, given the failure.
    std::function<void(std::exception_ptr failure)> showStartFailure;
};

// The folder of the database and of the lock that keeps one running copy per folder:
// QStandardPaths::AppDataLocation, created when missing. Call after the application's names are
// set.
[[nodiscard]] QString appDataDirectory();

// The database in `folder`, opened now: a file that cannot be opened or written ends start-up
// with a DatabaseUnavailableError that names the fault, rather than failing every later call.
[[nodiscard]] std::shared_ptr<LocalDatabase> openLocalDatabase(const QString& folder,
                                                               std::shared_ptr<const TimeZoneDatabase> timeZones);

// Applies the theme before the start-up failure page is built: start-up may fail before the
// application applied any (the database opens before the first screen), and an unthemed page
// would show the toolkit's own colours. The stored choice where it can still be read, else the
// system's appearance.
void applyStartFailureTheme(const std::function<ThemeMode()>& storedMode);

// Tells the user, in a message box, why this copy does not start (SingleInstance::startMessage):
// that the application already open on this data folder was brought forward. For a copy that
// handed over to the running one, before any window of its own opens; a copy that cannot start
// explains why on the start-up failure page (showEarlyStartFailure).
void showStartRefusedMessage(LocalizationKeys message);

// Shows in the host's window the page of a failed start-up, for a failure before the application
// is built (the data folder's lock could not be taken, or a running copy holds it but does not
// answer): in the stored theme and language, with the reason, the data folder and its "Open
// folder" button, as a failure of the database shows.
void showEarlyStartFailure(AppHost& host, const std::exception_ptr& failure, const QString& dataFolder);

// Runs the steps once, in order. An error in any step but the remote configuration ends the
// sequence: it is reported once and the interface is not started.
[[nodiscard]] QCoro::Task<> runStartup(StartupSteps steps);

// The running application with its real services. Lives as long as the process.
class Application {
public:
    // The host must outlive the application. The store clients, the exchange-rate service, the
    // usage events and the remote configuration talk to `hosts` (see serviceHostsFromEnvironment).
    explicit Application(AppHost& host, ServiceHosts hosts = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Starts the sequence on the event loop.
    void start();

private:
    // Builds a scope over the services and shows a root view over it.
    void showInterface();
    // After the local data was cleared: a fresh scope and root view, which find no onboarding
    // flag and start with onboarding.
    void startOver();

    struct Parts;
    std::unique_ptr<Parts> parts_;
    AppHost& host_;
};

}  // namespace ferrolin
