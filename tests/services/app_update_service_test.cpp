/*
 * Drives AppUpdateService against a fake updater, a manual sleeper and a fixed clock, and checks
 * its published snapshot, its log lines and its error reports. The fixture creates the service
 * lazily, so a test can set updater failures or change the environment before first use. A check
 * is a coroutine task: the test starts it, feeds updater events through the fake, and then waits
 * for its boolean answer. The cases cover unsupported and unconfigured builds, overlapping checks,
 * time-outs, no-update texts and events that arrive after a failure.
 */
#include "services/app_update_service.h"

#include <QCoreApplication>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "fakes/fake_software_updater.h"
#include "fakes/manual_sleeper.h"
#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "services/global_error_handler.h"
#include "services/support/report_platform.h"

namespace ferrolin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kFeed = "https://ferrolin.app/downloads/appcast.xml";
// This uses a typographic right single quote. The same text with a plain apostrophe is not
// recognised, so the exact character matters.
const std::string kDomainUpToDate = "You\u2019re up to date! (domain=SUSparkleErrorDomain, code=1002)";

// Returns a fully configured direct macOS build. The feed is padded with spaces, and the
// expectations show that the service trims them before publishing or passing it on.
AppUpdateEnvironment directMacBuild()
{
    return AppUpdateEnvironment{.distribution = AppDistribution::direct,
                                .isMacOS = true,
                                .feedUrl = std::string(" ") + kFeed + " ",
                                .version = "2.3.0",
                                .buildNumber = "41"};
}

class AppUpdateServiceTest : public ::testing::Test {
protected:
    // Ends the time-outs still running, so that no waiting coroutine outlives the test.
    ~AppUpdateServiceTest() override { sleeper.advance(AppUpdateService::kCheckTimeout); }

    // Creates the service on the first call, so anything a test sets earlier on the fixture's
    // fields takes effect. Later calls return the same instance.
    AppUpdateService& service()
    {
        if (!service_) {
            service_ = std::make_unique<AppUpdateService>(updater, handler, clock, sleeper, environment);
        }
        return *service_;
    }
    // Lets a test end the service while one of its check tasks is still waiting.
    void destroyService() { service_.reset(); }
    [[nodiscard]] DateTime nowLocal() const { return clock.now().toLocal(); }

    FakeSoftwareUpdater updater;
    RecordingErrorLogger logger;
    // The handler is built from logger, so logger must stay declared above it for member
    // initialisation order.
    GlobalErrorHandler handler{logger};
    // Time moves only when a test advances it, so lastCheckedAt can be compared exactly with
    // nowLocal.
    FixedClock clock{DateTime::utc(2026, 12, 14, 9, 30)};
    ManualSleeper sleeper;
    AppUpdateEnvironment environment = directMacBuild();
    // Captures log lines, so tests can read what the service logged under its own name.
    ScopedLogCapture logs;

private:
    std::unique_ptr<AppUpdateService> service_;
};

TEST_F(AppUpdateServiceTest, InitializeConfiguresTheUpdaterOnceWithoutScheduledChecks)
{
    int changes = 0;
    QObject::connect(&service(), &AppUpdateService::snapshotChanged, [&changes] { ++changes; });
    service().initialize();
    // The second initialize must do nothing: only one snapshot change and one updater listener are
    // expected.
    service().initialize();

    EXPECT_EQ(service().snapshot(),
              (AppUpdateSnapshot{.phase = AppUpdatePhase::ready,
                                 .isSupported = true,
                                 .isConfigured = true,
                                 .currentVersion = "2.3.0",
                                 .currentBuildNumber = "41",
                                 .feedUrl = kFeed}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(updater.listenerCount(), 1u);
    EXPECT_EQ(updater.feedUrls(), std::vector<std::string>{kFeed});
    // The single interval of zero seconds is how the service turns off scheduled checks.
    EXPECT_EQ(updater.checkIntervals(), std::vector<seconds>{seconds(0)});
    EXPECT_TRUE(logs.sink().messages("AppUpdateService").empty());
}

TEST_F(AppUpdateServiceTest, AFailingUpdaterSettingIsPublishedAndLogged)
{
    // Making the feed setting fail leaves the service configured, but it publishes the error phase
    // with the updater's text and logs it.
    updater.feedUrlFailure = "Feed refused";
    service().initialize();

    EXPECT_EQ(service().snapshot().phase, AppUpdatePhase::error);
    EXPECT_EQ(service().snapshot().errorMessage, "Feed refused");
    EXPECT_TRUE(service().snapshot().isConfigured);
    EXPECT_EQ(logs.sink().messages("AppUpdateService"),
              std::vector<std::string>{"Failed to initialize auto updater: Feed refused"});
}

TEST_F(AppUpdateServiceTest, BuildsWithoutInAppUpdatesNeverTouchTheUpdater)
{
    const struct {
        const char* label;
        AppDistribution distribution;
        bool isMacOS;
        bool updaterAvailable;
        AppUpdateSnapshot expectedAfterCheck;
    } cases[] = {
        {"store build", AppDistribution::store, true, true, {.phase = AppUpdatePhase::unavailable}},
        {"Linux", AppDistribution::direct, false, false, {.phase = AppUpdatePhase::unavailable}},
        // The Linux logic with an updater injected: the build supports updates, but checks none.
        {"not macOS",
         AppDistribution::direct,
         false,
         true,
         {.phase = AppUpdatePhase::ready, .isSupported = true, .isConfigured = true}},
    };
    // Store builds and non-macOS builds never start a check and answer false. The non-macOS build
    // with an updater present still reaches ready and configured.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeSoftwareUpdater quiet;
        quiet.available = c.updaterAvailable;
        AppUpdateEnvironment build = directMacBuild();
        build.distribution = c.distribution;
        build.isMacOS = c.isMacOS;
        AppUpdateService unsupported(quiet, handler, clock, sleeper, build);

        EXPECT_FALSE(waitFor(unsupported.checkForUpdates()));

        AppUpdateSnapshot expected = c.expectedAfterCheck;
        expected.currentVersion = "2.3.0";
        expected.currentBuildNumber = "41";
        expected.feedUrl = kFeed;
        EXPECT_EQ(unsupported.snapshot(), expected);
        EXPECT_EQ(quiet.checkCount(), 0);
        // Only the non-macOS build with an available updater calls into it at all. The store build
        // on macOS leaves the updater untouched.
        EXPECT_EQ(quiet.wasCalled(), c.isMacOS ? false : c.updaterAvailable);
    }
    EXPECT_TRUE(logs.sink().messages("AppUpdateService").empty());
}

TEST_F(AppUpdateServiceTest, AMissingOrUnsafeFeedOrSigningKeyLeavesTheServiceNotConfigured)
{
    const std::string feedMissing = "MACOS_APPCAST_URL is not configured.";
    const struct {
        const char* label;
        std::string feed;
        bool verifiesSignatures;
        std::string expectedMessage;
    } cases[] = {
        {"no feed", "", true, feedMissing},
        {"blank feed", "   ", true, feedMissing},
        {"http feed", "http://ferrolin.app/downloads/appcast.xml", true, feedMissing},
        {"file feed", "file:///tmp/appcast.xml", true, feedMissing},
        {"no signing key", kFeed, false, "MACOS_UPDATE_PUBLIC_KEY is not configured."},
    };
    // Blank, plain-http and file feeds all give the same missing-feed message as an absent feed,
    // so each of them leaves the service not configured before any updater call.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeSoftwareUpdater unused;
        unused.verifiesSignatures = c.verifiesSignatures;
        AppUpdateEnvironment build = directMacBuild();
        build.feedUrl = c.feed;
        AppUpdateService notConfigured(unused, handler, clock, sleeper, build);
        notConfigured.initialize();
        EXPECT_EQ(notConfigured.snapshot().phase, AppUpdatePhase::unavailable);
        EXPECT_FALSE(notConfigured.snapshot().errorMessage);

        EXPECT_FALSE(waitFor(notConfigured.checkForUpdates()));

        const AppUpdateSnapshot& snapshot = notConfigured.snapshot();
        EXPECT_EQ(snapshot.phase, AppUpdatePhase::unavailable);
        EXPECT_TRUE(snapshot.isSupported);
        EXPECT_FALSE(snapshot.isConfigured);
        EXPECT_EQ(snapshot.errorMessage, c.expectedMessage);
        // The feed is published only when it was accepted. A missing signing key therefore still
        // shows the valid feed.
        EXPECT_EQ(snapshot.feedUrl, c.verifiesSignatures ? std::nullopt : std::optional<std::string>(kFeed));
        EXPECT_FALSE(unused.wasCalled());
    }
    const std::vector<std::string> lines = logs.sink().messages("AppUpdateService");
    // Each of the five builds logs once, and the http and file feeds each add one more line, which
    // makes seven.
    EXPECT_EQ(lines.size(), 7u) << "one line per build, two for the unsafe addresses";
    EXPECT_EQ(lines.front(),
              "In-app macOS updates are available for this distribution, but MACOS_APPCAST_URL is not configured.");
}

TEST_F(AppUpdateServiceTest, ASecondCheckWhileOneRunsAnswersAtOnceWithoutAskingAgain)
{
    // The fake stays silent until told to answer, so this first check keeps running. The phase is
    // checking, and the start time is stamped at once.
    QCoro::Task<bool> first = service().checkForUpdates();
    EXPECT_EQ(service().snapshot().phase, AppUpdatePhase::checking);
    EXPECT_EQ(service().snapshot().lastCheckedAt, nowLocal());

    clock.advanceSeconds(1);
    // A second check during the first one returns true immediately and never asks the updater
    // again.
    EXPECT_TRUE(waitFor(service().checkForUpdates()));
    EXPECT_EQ(updater.checkCount(), 1);

    updater.sendUpdateAvailable({.displayVersion = "2.4.0", .version = "52"});
    EXPECT_TRUE(waitFor(std::move(first)));
    EXPECT_EQ(service().snapshot().phase, AppUpdatePhase::updateAvailable);
    EXPECT_EQ(service().snapshot().availableVersion, "2.4.0");
    // The available event restamps lastCheckedAt with the advanced clock, so the value is not the
    // first check's start time.
    EXPECT_EQ(service().snapshot().lastCheckedAt, nowLocal());
    EXPECT_TRUE(logger.errors().empty());
}

TEST_F(AppUpdateServiceTest, ErrorsThatOnlyMeanNoUpdateCountAsUpToDate)
{
    const struct {
        std::optional<std::string> error;
        bool upToDate;
    } cases[] = {
        {"No update (domain=SUSparkleErrorDomain, code=1001)", true},
        {kDomainUpToDate, true},
        {"Ferrolin 2.3.0 is currently the newest version available.", true},
        {"You're up to date! (domain=SUSparkleErrorDomain, code=1002)", false},  // a plain apostrophe
        {"An error occurred in retrieving update information. (domain=SUSparkleErrorDomain, code=2001)", false},
        {std::nullopt, false},
    };
    // Each case that is not a no-update text adds one error report. A missing error text falls
    // back to a fixed unknown-error message in both the snapshot and the report.
    std::size_t expectedReports = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.value_or("<none>"));
        QCoro::Task<bool> check = service().checkForUpdates();
        updater.sendError(c.error);

        EXPECT_EQ(waitFor(std::move(check)), c.upToDate);
        EXPECT_EQ(service().snapshot().phase, c.upToDate ? AppUpdatePhase::upToDate : AppUpdatePhase::error);
        expectedReports += c.upToDate ? 0 : 1;
        ASSERT_EQ(logger.errors().size(), expectedReports);
        if (!c.upToDate) {
            EXPECT_EQ(service().snapshot().errorMessage, c.error.value_or("Unknown updater error"));
            EXPECT_EQ(logger.errors().back().error, c.error.value_or("Unknown updater error"));
        }
    }
    // Every case finished its check before the next one began, so each case started a fresh
    // updater check.
    EXPECT_EQ(updater.checkCount(), 6);
}

TEST_F(AppUpdateServiceTest, AnUpdaterErrorIsReportedOnceWithItsContextInOrder)
{
    QCoro::Task<bool> check = service().checkForUpdates();
    updater.sendUpdateAvailable({.version = "2.4.0"});
    EXPECT_TRUE(waitFor(std::move(check)));

    // This error arrives after the check has finished. It keeps the available version, and the
    // report marks userInitiated true because a check was requested through checkForUpdates.
    updater.sendError("The update is improperly signed. (domain=SUSparkleErrorDomain, code=3001)");

    EXPECT_EQ(service().snapshot().phase, AppUpdatePhase::error);
    EXPECT_EQ(service().snapshot().availableVersion, "2.4.0");
    // currentVersion joins the version and the build number. The phase reported is the one after
    // the error was applied.
    EXPECT_EQ(logger.errors(),
              (std::vector<RecordingErrorLogger::ErrorCall>{
                  {.error = "The update is improperly signed. (domain=SUSparkleErrorDomain, code=3001)",
                   .stackTrace = std::nullopt,
                   .context = "macOS in-app updater failed",
                   .additionalInfo = {{"userInitiated", "true"},
                                      {"feedUrl", kFeed},
                                      {"currentVersion", "2.3.0 (41)"},
                                      {"phase", "error"},
                                      {"availableVersion", "2.4.0"}},
                   .category = ErrorCategory::initialization,
                   .severity = ErrorSeverity::error}}));
}

TEST_F(AppUpdateServiceTest, AReportWithoutAUserCheckOrVersionSaysSo)
{
    // A blank version is reported as unknown. Without a user check, userInitiated is false, and
    // availableVersion is left out because no update was announced.
    environment.version = "  ";
    service().initialize();
    updater.sendError("Installer failed");

    ASSERT_EQ(logger.errors().size(), 1u);
    EXPECT_EQ(logger.errors()[0].additionalInfo,
              (ErrorDetails{
                  {"userInitiated", "false"}, {"feedUrl", kFeed}, {"currentVersion", "unknown"}, {"phase", "error"}}));
}

TEST_F(AppUpdateServiceTest, AnEventAfterAFailureKeepsTheSnapshotButNeverTheOldError)
{
    using Send = std::function<void(FakeSoftwareUpdater&)>;
    const struct {
        const char* label;
        Send send;
        AppUpdatePhase phase;
        std::optional<std::string> availableVersion;
        bool checkedNow;
        std::optional<std::string> errorMessage;
    } cases[] = {
        {"checking", [](FakeSoftwareUpdater& u) { u.sendCheckingForUpdate(); }, AppUpdatePhase::checking, "2.4.0", true,
         std::nullopt},
        {"update available", [](FakeSoftwareUpdater& u) { u.sendUpdateAvailable({.displayVersion = "2.5.0"}); },
         AppUpdatePhase::updateAvailable, "2.5.0", true, std::nullopt},
        {"downloaded", [](FakeSoftwareUpdater& u) { u.sendUpdateDownloaded({}); }, AppUpdatePhase::downloaded, "2.4.0",
         false, std::nullopt},
        {"restarting", [](FakeSoftwareUpdater& u) { u.sendBeforeQuitForUpdate({}); }, AppUpdatePhase::restarting,
         "2.4.0", false, std::nullopt},
        {"up to date", [](FakeSoftwareUpdater& u) { u.sendUpdateNotAvailable(); }, AppUpdatePhase::upToDate,
         std::nullopt, true, std::nullopt},
        {"another error", [](FakeSoftwareUpdater& u) { u.sendError("Installer failed"); }, AppUpdatePhase::error,
         "2.4.0", false, "Installer failed"},
    };
    // Each case starts from an announced update followed by a failure. Every following event
    // clears the old error, and only another error sets a new one. Only up-to-date clears the
    // version, and only the checking, available and up-to-date events restamp the check time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeSoftwareUpdater events;
        AppUpdateService updates(events, handler, clock, sleeper, environment);
        updates.initialize();
        events.sendUpdateAvailable({.displayVersion = "2.4.0"});
        // Downloaded, restarting and error events must keep this announcement time.
        const DateTime announcedAt = nowLocal();
        events.sendError("Download failed");
        AppUpdateSnapshot expected = updates.snapshot();
        ASSERT_EQ(expected.errorMessage, "Download failed");
        // Moving the clock sixty seconds makes a fresh stamp distinguishable from the announcement
        // time.
        clock.advanceSeconds(60);

        c.send(events);

        expected.phase = c.phase;
        expected.availableVersion = c.availableVersion;
        expected.lastCheckedAt = c.checkedNow ? nowLocal() : announcedAt;
        expected.errorMessage = c.errorMessage;
        EXPECT_EQ(updates.snapshot(), expected);
    }
}

TEST_F(AppUpdateServiceTest, ACheckWithoutAnswerTimesOutAfterFifteenSeconds)
{
    QCoro::Task<bool> check = service().checkForUpdates();
    // The time-out is fifteen seconds, so one millisecond short of it the check is still running.
    sleeper.advance(milliseconds(14'999));
    EXPECT_EQ(service().snapshot().phase, AppUpdatePhase::checking);

    sleeper.advance(milliseconds(1));
    EXPECT_FALSE(waitFor(std::move(check)));
    EXPECT_EQ(service().snapshot().phase, AppUpdatePhase::error);
    EXPECT_EQ(service().snapshot().errorMessage, "Update check timed out. Please try again in a few seconds.");

    // An answer that comes late still updates the snapshot, even though the timed-out check
    // already returned false.
    updater.sendUpdateAvailable({.displayVersion = "2.4.0"});
    EXPECT_EQ(service().snapshot().phase, AppUpdatePhase::updateAvailable);
    EXPECT_EQ(service().snapshot().availableVersion, "2.4.0");

    QCoro::Task<bool> next = service().checkForUpdates();
    EXPECT_EQ(updater.checkCount(), 2) << "the timed-out check is no longer in flight";
    updater.sendUpdateNotAvailable();
    EXPECT_TRUE(waitFor(std::move(next)));
    // Up-to-date clears the version learned from the late event.
    EXPECT_FALSE(service().snapshot().availableVersion);
}

TEST_F(AppUpdateServiceTest, AnAnswerGivenInsideTheCheckCallEndsTheCheckAtOnce)
{
    // The fake answers synchronously inside the check call. The service must see that result
    // before it would wait, so no sleep is ever scheduled.
    updater.onCheck
        = [this] { updater.sendUpdateNotAvailable("Ferrolin 2.3.0 is currently the newest version available."); };
    EXPECT_TRUE(waitFor(service().checkForUpdates()));
    EXPECT_EQ(service().snapshot().phase, AppUpdatePhase::upToDate);
    EXPECT_EQ(sleeper.pendingCount(), 0u) << "no time-out was started";
    EXPECT_TRUE(logs.sink().messages("AppUpdateService").empty()) << "a no-update text is not logged";
}

TEST_F(AppUpdateServiceTest, AnUpdaterThatRefusesTheCheckFailsIt)
{
    // A refused check fails at once with the updater's text and is logged. Clearing the refusal
    // shows that the service can start a new check afterwards.
    updater.checkFailure = "Updater not started";
    EXPECT_FALSE(waitFor(service().checkForUpdates()));
    EXPECT_EQ(service().snapshot().phase, AppUpdatePhase::error);
    EXPECT_EQ(service().snapshot().errorMessage, "Updater not started");
    EXPECT_EQ(logs.sink().messages("AppUpdateService"),
              std::vector<std::string>{"Failed to start update check: Updater not started"});

    updater.checkFailure.reset();
    QCoro::Task<bool> retry = service().checkForUpdates();
    EXPECT_EQ(updater.checkCount(), 2);
    updater.sendUpdateAvailable({});
    EXPECT_TRUE(waitFor(std::move(retry)));
}

TEST_F(AppUpdateServiceTest, LaterEventsFollowTheUpdateThroughDownloadAndRestart)
{
    service().initialize();
    updater.sendUpdateAvailable({.displayVersion = "2.4.0"});
    // Not-available with a text that is not a no-update message still sets upToDate, but the text
    // is logged, unlike the silent no-update texts.
    updater.sendUpdateNotAvailable("The network connection was lost.");
    EXPECT_EQ(service().snapshot().phase, AppUpdatePhase::upToDate);
    EXPECT_EQ(logs.sink().messages("AppUpdateService"), std::vector<std::string>{"The network connection was lost."});

    const struct {
        const char* label;
        AppcastItem item;
        std::optional<std::string> expected;
    } cases[] = {
        {"display version", {.displayVersion = "2.4.0", .version = "52"}, "2.4.0"},
        {"version only", {.displayVersion = " ", .version = "52"}, "52"},
        {"neither", {}, "52"},
    };
    // The display version falls back to the item's version when it is blank. An item with neither
    // keeps the version already shown, which here is the 52 left by the previous case, so the case
    // order matters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        updater.sendUpdateDownloaded(c.item);
        EXPECT_EQ(service().snapshot().phase, AppUpdatePhase::downloaded);
        EXPECT_EQ(service().snapshot().availableVersion, c.expected);
        updater.sendBeforeQuitForUpdate(c.item);
        EXPECT_EQ(service().snapshot().phase, AppUpdatePhase::restarting);
        EXPECT_EQ(service().snapshot().availableVersion, c.expected);
    }
    EXPECT_TRUE(logger.errors().empty());
}

TEST_F(AppUpdateServiceTest, ARunningCheckAnswersFalseWhenTheServiceGoes)
{
    QCoro::Task<bool> check = service().checkForUpdates();
    // Destroying the service removes its updater listener, and the pending check then answers
    // false.
    destroyService();
    EXPECT_EQ(updater.listenerCount(), 0u);
    EXPECT_FALSE(waitFor(std::move(check)));
}

TEST(AppUpdateEnvironment, CurrentReadsTheBuildAndTheRunningApplication)
{
    QCoreApplication* application = QCoreApplication::instance();
    const QString previousVersion = QCoreApplication::applicationVersion();
    // Saves the application version and build property, and restores them before any expectation,
    // so the later tests see the old values.
    const QVariant previousBuild = application->property(kBuildNumberProperty);
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3.0"));
    application->setProperty(kBuildNumberProperty, QStringLiteral("41"));

    const AppUpdateEnvironment current = AppUpdateEnvironment::current();

    QCoreApplication::setApplicationVersion(previousVersion);
    application->setProperty(kBuildNumberProperty, previousBuild);
    EXPECT_EQ(current.distribution, AppDistributionConfig::current);
    EXPECT_EQ(current.isMacOS, AppDistributionConfig::isDirectDownloadMacOS) << "the test build is a direct download";
    EXPECT_EQ(current.feedUrl, "") << "the test build is configured without a feed";
    EXPECT_EQ(current.version, "2.3.0");
    EXPECT_EQ(current.buildNumber, "41");
}

TEST(AppUpdateServiceNoUpdateMessage, RecognisesOnlyTheNoUpdateTexts)
{
    const struct {
        std::string text;
        bool expected;
    } cases[] = {
        {"", false},
        {"code=1001", true},
        {kDomainUpToDate, true},
        {"You\u2019re up to date", false},
        {"domain=SUSparkleErrorDomain", false},
        {"2.3.0 is currently the newest version available", true},
        {"Currently the newest version available", false},
    };
    // The cases show that some fragments are enough, such as the bare code text or the version
    // sentence with a leading version. The greeting without its suffix, the domain alone and the
    // capitalised sentence without a version are rejected, and empty text never counts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AppUpdateService::isNoUpdateMessage(c.text), c.expected);
    }
}

}  // namespace
}  // namespace ferrolin
