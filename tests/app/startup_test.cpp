/*
 * Tests runStartup's step order and failure handling, and the page shown when start-up fails.
 * RecordedStartup supplies StartupSteps whose steps add their names to a list and throw a
 * StateError when named in its failing set. Its root-error step reports through a
 * GlobalErrorHandler into a RecordingErrorLogger, and its failure step keeps the exception it is
 * handed. Tests read that order, the "Main" log lines and the logger's errors. The page tests
 * check the reason, folder and buttons shown for each kind of failure, as well as its theme, and
 * save screenshots at fixed widths and themes.
 */
#include "app/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "app/app_host.h"
#include "app/data_folder_lock_error.h"
#include "app/start_failure_page.h"
#include "data/local_db/local_database.h"
#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/global_error_handler.h"
#include "services/quentra/quentra_test_support.h"
#include "services/remote_config_service.h"
#include "state/state_test_support.h"
#include "support/time_scale.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"

namespace ferrolin {
namespace {

// Start-up steps that record their order; the ones named in `failing` throw.
class RecordedStartup {
public:
    // handler_ reports to logger_; logger_ is declared before it and so is built first.
    explicit RecordedStartup(std::set<std::string> failing = {})
        : failing_(std::move(failing))
        , handler_(logger_)
    {
        handler_.initialize(std::nullopt, std::nullopt);
    }

    // Every step captures this, so the returned steps must not outlive this object.
    // initializePlatform is recorded as "preferences", and the failure step as "failureLine".
    StartupSteps steps()
    {
        // The inner lambda copies the name, so it does not depend on the outer call's argument.
        auto step = [this](std::string name) { return [this, name] { run(name); }; };
        auto awaited = [this](std::string name) { return [this, name] { return runAwaited(name); }; };
        return {.initializeErrorReporting = step("errorReporting"),
                .logAppLaunch = awaited("appLaunch"),
                .initializePlatform = step("preferences"),
                .initializeUsageEvents = step("usageEvents"),
                .recordAppOpened = awaited("appOpened"),
                .loadRemoteConfig = [this] { return loadRemoteConfig(); },
                .startUpdates = step("updates"),
                .startLocalization = step("localization"),
                .showInterface = step("interface"),
                .reportRootError = [this](std::string error) { return reportRootError(std::move(error)); },
                .showStartFailure =
                    [this](std::exception_ptr failure) {
                        failure_ = std::move(failure);
                        run("failureLine");
                    }};
    }

    [[nodiscard]] const std::vector<std::string>& order() const { return order_; }
    [[nodiscard]] const RecordingErrorLogger& logger() const { return logger_; }
    // What the failure page was given.
    [[nodiscard]] const std::exception_ptr& failure() const { return failure_; }

private:
    void run(const std::string& name)
    {
        // The name is recorded before the throw, so a failing step still appears in the order.
        order_.push_back(name);
        if (failing_.contains(name)) {
            // Tests read this message with a "Bad state: " prefix, for example "Bad state:
            // remoteConfig failed".
            throw StateError(name + " failed");
        }
    }

    // The steps' coroutines are members: a lambda coroutine would reach `this` and the name through
    // its lambda, which the std::function holding it may move or drop while the step still runs.
    QCoro::Task<> runAwaited(std::string name)
    {
        run(name);
        co_return;
    }

    QCoro::Task<bool> loadRemoteConfig()
    {
        run("remoteConfig");
        // True tells start-up that the configuration loaded.
        co_return true;
    }

    QCoro::Task<> reportRootError(std::string error)
    {
        // The report carries the root-zone context, which the logger records as "Root Zone Error".
        co_await handler_.logError(std::move(error), std::nullopt, std::string(kRootZoneErrorContext));
    }

    std::set<std::string> failing_;
    std::vector<std::string> order_;
    std::exception_ptr failure_;
    // Holds the errors the handler passes on; tests read them through logger().
    RecordingErrorLogger logger_;
    GlobalErrorHandler handler_;
};

TEST(Startup, RunsItsStepsInOrderAndOnlyTheUsageAndConfigStepsWriteMainLines)
{
    ScopedLogCapture capture;
    RecordedStartup startup;
    waitFor(runStartup(startup.steps()));
    // Without this turn the app-open step might not have run before the order is read.
    test::runOneTurn();  // the app-open event is not awaited

    // The app-open event starts right after the usage events and is not waited for.
    EXPECT_EQ(startup.order(),
              (std::vector<std::string>{"errorReporting", "appLaunch", "preferences", "usageEvents", "appOpened",
                                        "remoteConfig", "updates", "localization", "interface"}));
    // Start-up writes exactly these four Main lines: two around the usage events and two around
    // the configuration.
    EXPECT_EQ(
        capture.sink().messages("Main"),
        (std::vector<std::string>{"Initializing Quentra...", "Quentra initialization completed",
                                  "Fetching remote config at app startup...", "Remote config loaded successfully"}));
    EXPECT_TRUE(startup.logger().errors().empty());
}

TEST(Startup, AFailingRemoteConfigurationIsLoggedAndTheInterfaceStillOpens)
{
    ScopedLogCapture capture;
    // Only the remote-configuration step throws.
    RecordedStartup startup({"remoteConfig"});
    waitFor(runStartup(startup.steps()));

    const std::vector<std::string> main = capture.sink().messages("Main");
    ASSERT_FALSE(main.empty());
    // The failure is logged under Main with the thrown message, and it does not reach the error
    // logger.
    EXPECT_EQ(main.back(), "Failed to load remote config: Bad state: remoteConfig failed");
    // The interface step still ran after the failed load.
    EXPECT_NE(std::find(startup.order().begin(), startup.order().end(), "interface"), startup.order().end());
    EXPECT_TRUE(startup.logger().errors().empty());
}

void waitUntilLogged(ScopedLogCapture& capture, std::string_view text)
{
    // Polls the event loop in slices of up to 20 ms until a captured line contains the text or the
    // bound passes, then fails the test if the text never appeared.
    QElapsedTimer timer;
    timer.start();
    auto logged = [&] {
        const auto& lines = capture.sink().lines();
        return std::any_of(lines.begin(), lines.end(), [&](const CapturingLogSink::Line& line) {
            return line.message.find(text) != std::string::npos;
        });
    };
    // The 30-second bound is passed through test::scaledBound before it is used.
    const qint64 limit = test::scaledBound(std::chrono::seconds(30)).count();
    while (!logged() && timer.elapsed() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(logged()) << text;
}

// A host that takes the connection and never answers: the load never completes.
QCoro::Task<bool> neverAnsweredConfig(bool* started)
{
    *started = true;
    // A one-hour single-shot timer keeps the task suspended far beyond the test's wait, so the
    // load never completes within the test.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::hours(1));
    co_await qCoro(timer).waitForTimeout();
    co_return true;
}

TEST(Startup, AConfigurationThatNeverArrivesDoesNotHoldTheWindow)
{
    ScopedLogCapture capture;
    RecordedStartup startup;
    StartupSteps steps = startup.steps();
    bool started = false;
    // Only the configuration step is replaced; `started` shows that start-up did call it.
    steps.loadRemoteConfig = [&started] { return neverAnsweredConfig(&started); };
    // The configuration waits an hour; start-up ends long before on any machine.
    waitFor(runStartup(std::move(steps)), std::chrono::seconds(30));

    EXPECT_TRUE(started);
    // The interface step ran last even though the configuration never answered.
    EXPECT_EQ(startup.order().back(), "interface");
    // The fetch line is the last Main line, since no loaded or failed line follows a load that
    // never ends.
    EXPECT_EQ(capture.sink().messages("Main").back(), "Fetching remote config at app startup...");
}

QCoro::Task<bool> hasLoaded(RemoteConfigService* remote)
{
    // True only when loadConfig yields a value.
    co_return (co_await remote->loadConfig()).has_value();
}

TEST(Startup, FaultAConfigurationFallingBackToDefaultsIsNeverReportedAsLoaded)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    // A 500 status with a text body, and a 200 status whose body is HTML rather than JSON.
    for (const Case& c : {Case{"server error", 500, "oops"}, Case{"not JSON", 200, "<html>"}}) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture capture;
        QuentraHarness harness(std::nullopt);
        harness.server.setLegacyDocument(c.status, c.body);
        // The real service runs against the harness's server, HTTP client and clock, so its own
        // fallback path is exercised.
        RemoteConfigService remote(*harness.service, harness.http, harness.clock, kTestQuentraWeb);
        RecordedStartup startup;
        StartupSteps steps = startup.steps();
        steps.loadRemoteConfig = [&remote] { return hasLoaded(&remote); };
        waitFor(runStartup(std::move(steps)));
        // The configuration loads in the background; its last line ends the fallback.
        waitUntilLogged(capture, "using defaults");

        // Exactly one fallback line is expected, and no line anywhere may claim a successful load.
        int defaults = 0;
        for (const CapturingLogSink::Line& line : capture.sink().lines()) {
            defaults += line.message.find("using defaults") != std::string::npos ? 1 : 0;
            EXPECT_EQ(line.message.find("loaded successfully"), std::string::npos) << line.message;
        }
        EXPECT_EQ(defaults, 1);
        // Start-up writes no loaded line of its own after the fetch line.
        EXPECT_EQ(capture.sink().messages("Main").back(), "Fetching remote config at app startup...");
    }
}

TEST(Startup, AFailingAwaitedStepEndsStartUpWithOneRootZoneReportAndTheFailureLine)
{
    // Each case fails one step that start-up runs before the interface.
    for (const std::string failing : {"preferences", "appLaunch", "usageEvents"}) {
        SCOPED_TRACE(failing);
        RecordedStartup startup({failing});
        waitFor(runStartup(startup.steps()));
        test::runOneTurn();

        const auto& order = startup.order();
        // The interface step never ran, and the failure step was the last one called.
        EXPECT_EQ(std::find(order.begin(), order.end(), "interface"), order.end());
        EXPECT_EQ(order.back(), "failureLine");
        // One report with the root-zone context, whose message carries the "Bad state: " prefix
        // and the step's name.
        ASSERT_EQ(startup.logger().errors().size(), 1U);
        EXPECT_EQ(startup.logger().errors()[0].context, "Root Zone Error");
        EXPECT_EQ(startup.logger().errors()[0].error, "Bad state: " + failing + " failed");
    }
}

TEST(Startup, FaultADatabaseThatCannotBeOpenedEndsStartUpOnThePageThatSaysWhy)
{
    // A regular file where the data folder should be: the database can be neither opened nor
    // created in it, whoever runs the test.
    QTemporaryDir root;
    const QString notAFolder = root.filePath(QStringLiteral("data"));
    // Creates an empty regular file at the path where the data folder should be.
    QFile(notAFolder).open(QIODevice::WriteOnly);
    RecordedStartup startup;
    StartupSteps steps = startup.steps();
    // The interface step opens the database at that file path and discards the result; the failure
    // then goes to start-up.
    steps.showInterface = [&notAFolder] { static_cast<void>(openLocalDatabase(notAFolder, nullptr)); };
    waitFor(runStartup(std::move(steps)));

    EXPECT_EQ(startup.order().back(), "failureLine");
    ASSERT_EQ(startup.logger().errors().size(), 1U);
    // rfind from position 0 equal to 0 checks that the message starts with the prefix.
    EXPECT_EQ(startup.logger().errors()[0].error.rfind("Database unavailable: ", 0), 0U);
    const test::ShippedTexts texts;
    // Built from the exception that the failure step kept, the page should show the not-writable
    // reason.
    const std::unique_ptr<QWidget> page(startFailurePage(texts.localization(), startup.failure()));
    auto* reason = page->findChild<QLabel*>(QStringLiteral("start-failure-reason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), texts.localization().tr(LocalizationKeys::appStartFailedNotWritable));
    EXPECT_NE(page->findChild<QLabel*>(QStringLiteral("start-failure")), nullptr);
    page->resize(980, 680);
    page->show();
    // The screenshot folder comes from a build macro and is created if missing.
    const QDir screenshots(QStringLiteral(FERROLIN_SCREENSHOT_DIR));
    ASSERT_TRUE(screenshots.mkpath(QStringLiteral(".")));
    ASSERT_TRUE(page->grab().save(screenshots.filePath(QStringLiteral("start_failure_not_writable_980_light.png"))));
}

// Start-up may fail before the first screen applied a theme: the failure page takes the stored
// choice where it can still be read, else the system's appearance, and is drawn in it.
TEST(Startup, TheFailurePageIsDrawnInTheStoredThemeOrTheSystemsScreenshots)
{
    const test::ScopedTheme restore;
    struct Case {
        const char* name;
        std::function<ThemeMode()> stored;
        ThemeMode mode;
    };
    // A stored choice that throws stands for preferences that cannot be read, and it leads to the
    // system appearance.
    const Case cases[] = {
        {"dark", [] { return ThemeMode::dark; }, ThemeMode::dark},
        {"light", [] { return ThemeMode::light; }, ThemeMode::light},
        {"unreadable", []() -> ThemeMode { throw StateError("Preferences unavailable"); }, ThemeMode::system},
    };
    const test::ShippedTexts texts;
    const std::exception_ptr failure
        = std::make_exception_ptr(DatabaseUnavailableError(DatabaseFault::diskFull, "database or disk is full"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reads the stored choice through the given function and applies the resulting theme.
        applyStartFailureTheme(c.stored);
        EXPECT_EQ(AppTheme::instance().mode(), c.mode);
        const std::unique_ptr<QWidget> page(startFailurePage(texts.localization(), failure, QStringLiteral("/data")));
        page->resize(980, 680);
        page->show();
        const QImage shot = page->grab().toImage();
        // The corner pixel must be the theme's background colour: the page paints its own
        // background in the applied theme.
        EXPECT_EQ(shot.pixelColor(2, 2), AppTheme::instance().appColors().background);
        const QDir screenshots(QStringLiteral(FERROLIN_SCREENSHOT_DIR));
        ASSERT_TRUE(screenshots.mkpath(QStringLiteral(".")));
        ASSERT_TRUE(shot.save(screenshots.filePath(QStringLiteral("start_failure_themed_980_%1.png").arg(c.name))));
    }
}

// The page of `failure` at a narrow and a wide width in both themes, each drawn in its theme:
// start_failure_<state>_<width>_<theme>.png.
void saveStartFailureShots(const Localization& localization, const std::exception_ptr& failure, const QString& folder,
                           const char* state)
{
    // The theme is applied before each page is built, so each page is drawn in it. For example,
    // "disk_full" at 500 gives start_failure_disk_full_500_ followed by the theme's name and .png.
    const QDir screenshots(QStringLiteral(FERROLIN_SCREENSHOT_DIR));
    ASSERT_TRUE(screenshots.mkpath(QStringLiteral(".")));
    for (const int width : {500, 1300}) {
        for (const test::ThemeCase& mode : test::kScreenshotThemes) {
            test::applyThemeMode(mode.mode);
            const std::unique_ptr<QWidget> page(startFailurePage(localization, failure, folder, {}));
            page->resize(width, 700);
            page->show();
            const QImage shot = page->grab().toImage();
            EXPECT_EQ(shot.pixelColor(2, 2), AppTheme::instance().appColors().background);
            ASSERT_TRUE(shot.save(screenshots.filePath(
                QStringLiteral("start_failure_%1_%2_%3.png").arg(QLatin1String(state)).arg(width).arg(mode.name))));
        }
    }
}

TEST(StartFailurePage, ADataFailureNamesTheFolderAndOffersToOpenItAndToQuit)
{
    const test::ShippedTexts texts;
    QString opened;
    int quits = 0;
    // The actions record the folder they are asked to open and count each quit.
    const StartFailureActions actions{.openFolder = [&opened](const QString& folder) { opened = folder; },
                                      .quit = [&quits] { ++quits; }};
    const QString folder = QStringLiteral("/home/user/.local/share/Ferrolin");
    const std::exception_ptr diskFull
        = std::make_exception_ptr(DatabaseUnavailableError(DatabaseFault::diskFull, "cause"));
    saveStartFailureShots(texts.localization(), diskFull, folder, "disk_full");
    // The shots above leave the last screenshot theme applied; the checks below run in light.
    AppTheme::instance().setMode(ThemeMode::light);

    const std::unique_ptr<QWidget> page(startFailurePage(texts.localization(), diskFull, folder, actions));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("start-failure-title"))->text(),
              texts.localization().tr(LocalizationKeys::appStartFailedTitle));
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("start-failure-folder"))->text().contains(folder));
    // The open button passes on the folder the page names.
    page->findChild<QPushButton*>(QStringLiteral("start-failure-open-folder"))->click();
    EXPECT_EQ(opened, folder);
    page->findChild<QPushButton*>(QStringLiteral("start-failure-quit"))->click();
    EXPECT_EQ(quits, 1);

    // A failure that is not the data's: nothing to open, but the user can still quit.
    const std::unique_ptr<QWidget> other(
        startFailurePage(texts.localization(), std::make_exception_ptr(StateError("x")), folder, actions));
    // A non-data failure gets neither a folder label nor an open button, yet the quit button
    // stays.
    EXPECT_EQ(other->findChild<QPushButton*>(QStringLiteral("start-failure-open-folder")), nullptr);
    EXPECT_EQ(other->findChild<QLabel*>(QStringLiteral("start-failure-folder")), nullptr);
    EXPECT_NE(other->findChild<QPushButton*>(QStringLiteral("start-failure-quit")), nullptr);
}

// The host's window as start-up leaves it: the view it was given last.
class RecordingHost : public AppHost {
public:
    HostAnswer invokeMethod(const QString&, const QString&, const QString&) override
    {
        // Answers every method call as not implemented.
        return HostAnswer::notImplemented;
    }
    // Takes ownership of the view; reset deletes any view shown earlier.
    void showRootView(QWidget* view) override { shown.reset(view); }

    std::unique_ptr<QWidget> shown;
};

// A data folder whose lock cannot be taken, or whose lock a running copy holds without answering,
// ends on the themed page a database failure gets, with the reason in words and the folder to
// open, not in a message box.
TEST(StartFailurePage, ALockThisCopyCannotHaveShowsTheThemedPageWithItsReasonAndFolderScreenshots)
{
    const test::ScopedTheme restore;
    const test::ShippedTexts texts;
    const QString folder = QStringLiteral("/home/user/.local/share/Ferrolin");
    struct Case {
        const char* state;
        DataFolderLockFault fault;
        LocalizationKeys reason;
    };
    // A lock fault of another kind gets the general lock reason, and a copy that holds the lock
    // without answering gets its own reason.
    for (const Case& c : {Case{"lock", DataFolderLockFault::other, LocalizationKeys::appStartFailedLock},
                          Case{"held_by_another_copy", DataFolderLockFault::heldByUnansweringCopy,
                               LocalizationKeys::appAlreadyRunningNotAnswering}}) {
        SCOPED_TRACE(c.state);
        const std::exception_ptr lock = std::make_exception_ptr(DataFolderLockError(c.fault, "No locks available"));
        QString opened;
        const StartFailureActions actions{.openFolder = [&opened](const QString& shown) { opened = shown; },
                                          .quit = [] {}};
        saveStartFailureShots(texts.localization(), lock, folder, c.state);
        const std::unique_ptr<QWidget> page(startFailurePage(texts.localization(), lock, folder, actions));
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("start-failure-reason"))->text(),
                  texts.localization().tr(c.reason));
        EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("start-failure-folder"))->text().contains(folder));
        page->findChild<QPushButton*>(QStringLiteral("start-failure-open-folder"))->click();
        EXPECT_EQ(opened, folder);

        // Before the application is built: the same page goes to the host's window.
        RecordingHost host;
        // With no application built, the same page is handed to the host's window.
        showEarlyStartFailure(host, lock, folder);
        ASSERT_NE(host.shown, nullptr);
        EXPECT_EQ(host.shown->objectName(), QStringLiteral("start-failure-page"));
        EXPECT_NE(host.shown->findChild<QLabel*>(QStringLiteral("start-failure-reason")), nullptr);
        EXPECT_NE(host.shown->findChild<QPushButton*>(QStringLiteral("start-failure-open-folder")), nullptr);
    }
}

TEST(StartFailurePage, NamesTheReasonsTheUserCanActOn)
{
    struct Case {
        const char* name;
        std::exception_ptr failure;
        std::optional<LocalizationKeys> reason;
    };
    // Wraps a database fault in the exception start-up would hand to the page.
    const auto unavailable
        = [](DatabaseFault fault) { return std::make_exception_ptr(DatabaseUnavailableError(fault, "cause")); };
    // A database fault of another kind, a failure that is not the data's, and a null failure all
    // give no reason.
    const std::vector<Case> cases{
        {"disk full", unavailable(DatabaseFault::diskFull), LocalizationKeys::appStartFailedDiskFull},
        {"not writable", unavailable(DatabaseFault::notWritable), LocalizationKeys::appStartFailedNotWritable},
        {"locked", unavailable(DatabaseFault::locked), LocalizationKeys::appStartFailedLocked},
        {"damaged", unavailable(DatabaseFault::unreadable), LocalizationKeys::appStartFailedUnreadable},
        {"later version", unavailable(DatabaseFault::newerVersion), LocalizationKeys::appStartFailedNewerVersion},
        {"another database fault", unavailable(DatabaseFault::other), std::nullopt},
        {"lock: disk full",
         std::make_exception_ptr(DataFolderLockError(DataFolderLockFault::diskFull, "No space left on device")),
         LocalizationKeys::appStartFailedDiskFull},
        {"lock: not writable",
         std::make_exception_ptr(DataFolderLockError(DataFolderLockFault::notWritable, "Permission denied")),
         LocalizationKeys::appStartFailedNotWritable},
        {"lock: another cause",
         std::make_exception_ptr(DataFolderLockError(DataFolderLockFault::other, "No locks available")),
         LocalizationKeys::appStartFailedLock},
        {"lock: held by a copy that does not answer",
         std::make_exception_ptr(DataFolderLockError(DataFolderLockFault::heldByUnansweringCopy, "held")),
         LocalizationKeys::appAlreadyRunningNotAnswering},
        {"not the database", std::make_exception_ptr(StateError("preferences failed")), std::nullopt},
        {"nothing", nullptr, std::nullopt},
    };
    const test::ShippedTexts texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(startFailureReason(c.failure), c.reason);
        const std::unique_ptr<QWidget> page(startFailurePage(texts.localization(), c.failure));
        auto* reason = page->findChild<QLabel*>(QStringLiteral("start-failure-reason"));
        // The reason label exists exactly when startFailureReason finds a reason.
        EXPECT_EQ(reason != nullptr, c.reason.has_value());
        if (reason != nullptr && c.reason) {
            EXPECT_EQ(reason->text(), texts.localization().tr(*c.reason));
            EXPECT_FALSE(reason->text().isEmpty());
        }
        // Every page, whatever the failure, carries the general failure line.
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("start-failure"))->text(),
                  texts.localization().tr(LocalizationKeys::appStartFailed));
    }
    // Held from here, before the screenshots below apply their themes.
    const test::ScopedTheme restore;
    saveStartFailureShots(texts.localization(), unavailable(DatabaseFault::locked), QStringLiteral("/data"), "locked");
}

TEST(Startup, AFailingAppOpenEventIsReportedWithoutStoppingStartUp)
{
    RecordedStartup startup({"appOpened"});
    waitFor(runStartup(startup.steps()));
    // The app-open step is not awaited, so one turn lets its failure be reported.
    test::runOneTurn();

    const auto& order = startup.order();
    // Start-up still reaches the interface and never calls the failure step, yet the app-open
    // failure is reported once in the root zone.
    EXPECT_NE(std::find(order.begin(), order.end(), "interface"), order.end());
    EXPECT_EQ(std::find(order.begin(), order.end(), "failureLine"), order.end());
    ASSERT_EQ(startup.logger().errors().size(), 1U);
    EXPECT_EQ(startup.logger().errors()[0].context, "Root Zone Error");
}

}  // namespace
}  // namespace ferrolin
