#pragma once

#include <QObject>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "services/app_distribution.h"
#include "services/app_update_snapshot.h"
#include "services/software_updater.h"
#include "services/support/completer.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class Clock;
class GlobalErrorHandler;
class Sleeper;

// What the update service needs to know of the build and the machine it runs on.
struct AppUpdateEnvironment {
    AppDistribution distribution = AppDistribution::store;
    // Only the macOS program updates itself in-app.
    bool isMacOS = false;
    // The update feed as built in, untrimmed; empty means none.
    std::string feedUrl{};
    std::optional<std::string> version{};
    std::optional<std::string> buildNumber{};

    // This build and the running application: the distribution flavour, the MACOS_APPCAST_URL
    // build setting, and the application's version and build number.
    [[nodiscard]] static AppUpdateEnvironment current();
};

// Lets a direct-download build update itself: configures the platform's updater with the
// feed, turns its events into an observable snapshot for the settings screen, runs the checks
// the user asks for with a time-out, and reports the updater's real failures through the
// global error handler. The updater never checks on a schedule. Other builds show the service
// as unsupported.
//
// Only a feed at an https address counts (any other address is treated as no feed), and only an
// updater that verifies update signatures; otherwise the service stays not configured, so
// nothing is ever downloaded from an unchecked source.
//
// One instance per process, owned by start-up; it listens to the updater until it is destroyed.
class AppUpdateService
    : public QObject
    , private SoftwareUpdaterListener {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kCheckTimeout{15};
    static constexpr std::string_view kLogName = "AppUpdateService";
    static constexpr std::string_view kFeedNotConfiguredMessage = "MACOS_APPCAST_URL is not configured.";
    static constexpr std::string_view kSigningKeyNotConfiguredMessage = "MACOS_UPDATE_PUBLIC_KEY is not configured.";
    static constexpr std::string_view kTimeoutMessage = "Update check timed out. Please try again in a few seconds.";
    static constexpr std::string_view kUnknownErrorMessage = "Unknown updater error";
    static constexpr std::string_view kReportContext = "macOS in-app updater failed";

    // None of the references is owned; each must outlive the service (the sleeper also every
    // check's time-out).
    AppUpdateService(SoftwareUpdater& updater, GlobalErrorHandler& errorHandler, const Clock& clock, Sleeper& sleeper,
                     AppUpdateEnvironment environment, QObject* parent = nullptr);
    ~AppUpdateService() override;

    [[nodiscard]] const AppUpdateSnapshot& snapshot() const { return snapshot_; }

    // Reads the build's settings, publishes the first snapshot and configures the updater.
    // Only the first call does anything; never throws.
    void initialize();

    // A check the user asked for. True when it ended with an update available or up to date, or
    // when a check is already running; false otherwise (no in-app updates, not configured, an
    // updater error, no answer within kCheckTimeout, the updater refusing to start).
    [[nodiscard]] QCoro::Task<bool> checkForUpdates();

    // Whether an updater error only says that there is no newer version.
    [[nodiscard]] static bool isNoUpdateMessage(std::string_view text);

signals:
    void snapshotChanged();

private:
    void onUpdaterCheckingForUpdate() override;
    void onUpdaterUpdateAvailable(const AppcastItem& item) override;
    void onUpdaterUpdateNotAvailable(const std::optional<std::string>& error) override;
    void onUpdaterUpdateDownloaded(const AppcastItem& item) override;
    void onUpdaterBeforeQuitForUpdate(const AppcastItem& item) override;
    void onUpdaterError(const std::optional<std::string>& error) override;

    // Direct download on macOS with a working updater: the only builds that check at all.
    [[nodiscard]] bool offersInAppUpdates() const;
    void configureUpdater();
    void logWhyNotConfigured(bool unsafeFeedGiven) const;
    // The current snapshot in the given phase, without its error message: an error belongs to
    // the event that gave it and is never carried into the next phase.
    [[nodiscard]] AppUpdateSnapshot inPhase(AppUpdatePhase phase) const;
    // Replaces the snapshot and notifies, unless nothing changed.
    void publish(AppUpdateSnapshot next);
    void publishError(std::string message);
    void markUpToDate();
    // Ends the running check, if any, with the result.
    void completeCheck(bool result);
    void finishTimedOutCheck();
    void reportFailure(const std::string& error);
    [[nodiscard]] DateTime now() const;
    // The item's display version, else its version, else the one known before.
    [[nodiscard]] std::optional<std::string> announcedVersion(const AppcastItem& item) const;

    SoftwareUpdater& updater_;
    GlobalErrorHandler& errorHandler_;
    const Clock& clock_;
    Sleeper& sleeper_;
    AppUpdateEnvironment environment_;
    AppUpdateSnapshot snapshot_;
    // Why a supported build is not configured; none when it is configured.
    std::optional<std::string> notConfiguredMessage_;
    bool initialized_ = false;
    bool registered_ = false;
    bool userInitiated_ = false;
    // Present while a check is in flight.
    std::optional<Completer<bool>> pendingCheck_;
    Liveness liveness_{"AppUpdateService"};
};

}  // namespace ferrolin
