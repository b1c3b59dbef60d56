/*
 * Turns the platform updater's events into a series of AppUpdateSnapshot values and runs checks
 * the user asks for, each bounded by kCheckTimeout. initialize decides once whether the build is
 * supported and configured and publishes the first snapshot. Only when the build is configured
 * does it register as the updater's listener and hand over the feed. checkForUpdates stores a
 * Completer in pendingCheck_, starts the updater and waits on it. The listener callbacks first
 * publish a new snapshot and then resolve that completer through completeCheck, so an awaiting
 * caller already finds the outcome in snapshot(). Every change goes through publish, which emits
 * snapshotChanged only when the snapshot really differs.
 */
#include "services/app_update_service.h"

#include <QCoreApplication>
#include <QUrl>
#include <QVariant>
#include <exception>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "services/app_update_feed.h"
#include "services/global_error_handler.h"
#include "services/support/deadline.h"
#include "services/support/report_platform.h"

namespace ferrolin {
namespace {

// Maps an empty string to none, so a missing version or build number reads as absent rather than
// blank. Text made only of whitespace is kept as it is.
std::optional<std::string> nonEmpty(std::string text)
{
    return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
}

// The updater verifies what it downloads, but the feed decides what is offered: one fetched over
// plain http could be swapped on the way.
bool isSecureFeedUrl(const std::string& text)
{
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 && !url.host().isEmpty();
}

}  // namespace

AppUpdateEnvironment AppUpdateEnvironment::current()
{
    AppUpdateEnvironment environment{
        .distribution = AppDistributionConfig::current,
#ifdef __APPLE__
        .isMacOS = true,
#else
        .isMacOS = false,
#endif
        .feedUrl = FERROLIN_MACOS_APPCAST_URL,
    };
    // The version and build number are read only when a QCoreApplication exists; otherwise both
    // stay none.
    if (const QCoreApplication* application = QCoreApplication::instance()) {
        environment.version = nonEmpty(QCoreApplication::applicationVersion().toStdString());
        // An unset property converts to an empty string, which nonEmpty turns into none.
        environment.buildNumber = nonEmpty(application->property(kBuildNumberProperty).toString().toStdString());
    }
    return environment;
}

AppUpdateService::AppUpdateService(SoftwareUpdater& updater, GlobalErrorHandler& errorHandler, const Clock& clock,
                                   Sleeper& sleeper, AppUpdateEnvironment environment, QObject* parent)
    : QObject(parent)
    , updater_(updater)
    , errorHandler_(errorHandler)
    , clock_(clock)
    , sleeper_(sleeper)
    , environment_(std::move(environment))
{ }

AppUpdateService::~AppUpdateService()
{
    // The listener is removed before the pending check is resolved, so no updater callback reaches
    // the object while it is being destroyed.
    if (registered_) {
        updater_.removeListener(*this);
    }
    // The waiting check answers false at once and touches nothing of this object afterwards.
    completeCheck(false);
}

bool AppUpdateService::offersInAppUpdates() const
{
    return environment_.isMacOS && snapshot_.isSupported;
}

void AppUpdateService::initialize()
{
    // A second call returns before anything else, so the listener is never added twice and the
    // first snapshot is published once.
    if (initialized_) {
        return;
    }
    const std::string feed = trim(environment_.feedUrl);
    const bool secureFeed = isSecureFeedUrl(feed);
    const bool supported = environment_.distribution == AppDistribution::direct && updater_.isAvailable();
    // The feed message wins: without a usable feed the signature check is not consulted, so a
    // build that lacks both reports only the missing feed.
    if (!secureFeed) {
        notConfiguredMessage_ = std::string(kFeedNotConfiguredMessage);
    } else if (!updater_.verifiesUpdateSignatures()) {
        notConfiguredMessage_ = std::string(kSigningKeyNotConfiguredMessage);
    }
    // Both conditions are needed. For example, a store build with a good feed and key gets no
    // message but is unsupported, so its phase is unavailable and isConfigured is false.
    const bool configured = supported && !notConfiguredMessage_;
    snapshot_ = AppUpdateSnapshot{
        .phase = configured ? AppUpdatePhase::ready : AppUpdatePhase::unavailable,
        .isSupported = supported,
        .isConfigured = configured,
        .currentVersion = environment_.version,
        .currentBuildNumber = environment_.buildNumber,
        .feedUrl = secureFeed ? std::optional<std::string>(feed) : std::nullopt,
    };
    // The flag is set before emitting, so a slot that calls initialize or checkForUpdates from
    // snapshotChanged does not run this body again.
    initialized_ = true;
    emit snapshotChanged();

    // Only a configured build talks to the updater. A supported macOS build that is not configured
    // logs why, and any other build stays silent.
    if (configured) {
        configureUpdater();
    } else if (offersInAppUpdates()) {
        // The flag is true only when some feed text was given and then rejected, so an empty feed
        // logs just the missing-feed line.
        logWhyNotConfigured(!feed.empty() && !secureFeed);
    }
}

void AppUpdateService::logWhyNotConfigured(bool unsafeFeedGiven) const
{
    if (unsafeFeedGiven) {
        logWarning(kLogName, "MACOS_APPCAST_URL must be an https address; it is ignored.");
    }
    // A rejected feed also leaves feedUrl none, so the https warning is followed by the
    // missing-feed line, not by the signing-key one.
    if (!snapshot_.feedUrl) {
        logInfo(kLogName,
                "In-app macOS updates are available for this distribution, but MACOS_APPCAST_URL is not "
                "configured.");
    } else {
        logWarning(kLogName,
                   "In-app macOS updates stay off: MACOS_UPDATE_PUBLIC_KEY is not configured, so downloaded "
                   "updates could not be verified.");
    }
}

void AppUpdateService::configureUpdater()
{
    // registered_ also tells the destructor whether removeListener is needed.
    if (!registered_) {
        updater_.addListener(*this);
        registered_ = true;
    }
    try {
        // The dereference holds because configured implies that a secure feed was stored.
        updater_.setFeedUrl(*snapshot_.feedUrl);
        updater_.setScheduledCheckInterval(std::chrono::seconds(0));
    } catch (const std::exception& error) {
        // An exception here shows up as the error phase and is logged; it is not rethrown, so
        // initialize never throws, and the service stays registered.
        publishError(errorText(error));
        logError(kLogName, "Failed to initialize auto updater: " + errorText(error));
    }
}

QCoro::Task<bool> AppUpdateService::checkForUpdates()
{
    // Calling initialize first lets a check work even if start-up never initialized the service.
    initialize();
    if (!offersInAppUpdates()) {
        co_return false;
    }
    if (!snapshot_.isConfigured) {
        AppUpdateSnapshot unavailable = inPhase(AppUpdatePhase::unavailable);
        unavailable.errorMessage = notConfiguredMessage_;
        publish(std::move(unavailable));
        co_return false;
    }
    // A call made while a check is running answers true at once; it neither waits for that check
    // nor starts another.
    if (pendingCheck_) {
        co_return true;
    }
    // Nothing shown resets this flag, so once any check has been asked for, every later failure
    // report says userInitiated is true.
    userInitiated_ = true;
    const Completer<bool> pending;
    // The completer is stored before the updater starts, so a callback that arrives during
    // updater_.checkForUpdates already finds a check to resolve.
    pendingCheck_ = pending;
    AppUpdateSnapshot checking = inPhase(AppUpdatePhase::checking);
    // Clears the previously announced version so that no stale value is shown while the check
    // runs.
    checking.availableVersion = std::nullopt;
    checking.lastCheckedAt = now();
    publish(std::move(checking));
    try {
        updater_.checkForUpdates();
    } catch (const std::exception& error) {
        // Emptying pendingCheck_ before publishing lets a slot reacting to the error start a fresh
        // check.
        completeCheck(false);
        publishError(errorText(error));
        logError(kLogName, "Failed to start update check: " + errorText(error));
        co_return false;
    }
    const Liveness::Token alive = liveness_.token();
    // answer is none only when kCheckTimeout passes before any callback resolves the completer.
    const std::optional<bool> answer = co_await withinDeadline(pending.result(), sleeper_, kCheckTimeout);
    if (answer) {
        co_return *answer;
    }
    // Throws instead of going on if the service was destroyed while waiting; the destructor has
    // already answered false.
    alive.check();
    finishTimedOutCheck();
    co_return false;
}

void AppUpdateService::finishTimedOutCheck()
{
    // An event that arrives later still updates the snapshot, but this check's answer is given.
    completeCheck(false);
    publishError(std::string(kTimeoutMessage));
}

void AppUpdateService::completeCheck(bool result)
{
    if (pendingCheck_) {
        // std::exchange empties pendingCheck_ before complete runs, so code resumed by complete
        // that calls back in sees no running check and cannot complete it twice.
        std::exchange(pendingCheck_, std::nullopt)->complete(result);
    }
}

void AppUpdateService::onUpdaterCheckingForUpdate()
{
    // Unlike checkForUpdates, this keeps availableVersion and leaves pendingCheck_ alone.
    AppUpdateSnapshot checking = inPhase(AppUpdatePhase::checking);
    checking.lastCheckedAt = now();
    publish(std::move(checking));
}

void AppUpdateService::onUpdaterUpdateAvailable(const AppcastItem& item)
{
    // Published before the check completes, so that whoever awaited the check reads the
    // outcome in the snapshot.
    AppUpdateSnapshot available = inPhase(AppUpdatePhase::updateAvailable);
    available.availableVersion = announcedVersion(item);
    available.lastCheckedAt = now();
    publish(std::move(available));
    completeCheck(true);
}

void AppUpdateService::onUpdaterUpdateNotAvailable(const std::optional<std::string>& error)
{
    // A not-available event always ends the check with true. Any message that comes with it is
    // logged only when it is not the usual no-update text.
    markUpToDate();
    if (error && !error->empty() && !isNoUpdateMessage(*error)) {
        logInfo(kLogName, *error);
    }
}

void AppUpdateService::onUpdaterUpdateDownloaded(const AppcastItem& item)
{
    // Neither downloaded nor restarting resolves a pending check; only the available,
    // not-available and error events do.
    AppUpdateSnapshot downloaded = inPhase(AppUpdatePhase::downloaded);
    downloaded.availableVersion = announcedVersion(item);
    publish(std::move(downloaded));
}

void AppUpdateService::onUpdaterBeforeQuitForUpdate(const AppcastItem& item)
{
    AppUpdateSnapshot restarting = inPhase(AppUpdatePhase::restarting);
    restarting.availableVersion = announcedVersion(item);
    publish(std::move(restarting));
}

void AppUpdateService::onUpdaterError(const std::optional<std::string>& error)
{
    // An absent or empty message becomes kUnknownErrorMessage.
    const std::string text = error && !error->empty() ? *error : std::string(kUnknownErrorMessage);
    // An error that only says there is no newer version counts as up to date: the check ends with
    // true, and nothing is logged or reported.
    if (isNoUpdateMessage(text)) {
        markUpToDate();
        return;
    }
    // The error phase is published before the check completes, so an awaiting caller reads the
    // message in the snapshot.
    publishError(text);
    completeCheck(false);
    logWarning(kLogName, text);
    reportFailure(text);
}

void AppUpdateService::markUpToDate()
{
    AppUpdateSnapshot upToDate = inPhase(AppUpdatePhase::upToDate);
    upToDate.availableVersion = std::nullopt;
    upToDate.lastCheckedAt = now();
    publish(std::move(upToDate));
    completeCheck(true);
}

void AppUpdateService::reportFailure(const std::string& error)
{
    // Only onUpdaterError calls this, after publishError, so the phase field reads "error" in
    // every report; availableVersion still holds the last announced version, because inPhase keeps
    // it.
    ErrorDetails details{
        {"userInitiated", userInitiated_ ? "true" : "false"},
        {"feedUrl", snapshot_.feedUrl.value_or("unset")},
        {"currentVersion", snapshot_.currentVersionLabel().value_or("unknown")},
        {"phase", std::string(name(snapshot_.phase))},
    };
    if (snapshot_.availableVersion && !snapshot_.availableVersion->empty()) {
        details.emplace_back("availableVersion", *snapshot_.availableVersion);
    }
    // The handler outlives every service of the process; its logger never fails.
    spawn(this,
          errorHandler_.logError(error, std::nullopt, std::string(kReportContext), ErrorCategory::initialization,
                                 std::move(details)),
          "reporting an updater failure");
}

AppUpdateSnapshot AppUpdateService::inPhase(AppUpdatePhase phase) const
{
    AppUpdateSnapshot next = snapshot_;
    next.phase = phase;
    next.errorMessage = std::nullopt;
    return next;
}

void AppUpdateService::publishError(std::string message)
{
    AppUpdateSnapshot failed = inPhase(AppUpdatePhase::error);
    failed.errorMessage = std::move(message);
    publish(std::move(failed));
}

void AppUpdateService::publish(AppUpdateSnapshot next)
{
    // Uses the defaulted field-by-field ==. For example, the same error twice in a row emits only
    // once.
    if (next == snapshot_) {
        return;
    }
    snapshot_ = std::move(next);
    emit snapshotChanged();
}

DateTime AppUpdateService::now() const
{
    // Snapshots keep local time, as lastCheckedAt documents.
    return clock_.now().toLocal();
}

std::optional<std::string> AppUpdateService::announcedVersion(const AppcastItem& item) const
{
    // A blank displayVersion such as "  " falls through to version. If both are blank or absent,
    // the version announced earlier is kept, so a downloaded event without versions goes on
    // showing the one from updateAvailable.
    for (const std::optional<std::string>& candidate : {item.displayVersion, item.version}) {
        if (candidate && !isBlank(*candidate)) {
            return candidate;
        }
    }
    return snapshot_.availableVersion;
}

bool AppUpdateService::isNoUpdateMessage(std::string_view text)
{
    // Empty text is never a no-update message. Otherwise any one of three markers matches, and the
    // middle one needs both the domain and the phrase in the same text.
    if (text.empty()) {
        return false;
    }
    return contains(text, "code=1001")
        || (contains(text, "domain=SUSparkleErrorDomain") && contains(text, "You\u2019re up to date"))
        || contains(text, "currently the newest version available");
}

}  // namespace ferrolin
