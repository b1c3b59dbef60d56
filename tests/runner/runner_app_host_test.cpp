/*
 * Checks RunnerAppHost, which stands between the application and the window. invokeMethod sends a
 * call on a named channel through the messenger and reduces the channel's answer to a HostAnswer,
 * and showRootView puts a view in the window. On builds without Apple platforms, the update
 * service it starts stays off.
 */
#include "runner/runner_app_host.h"

#include <QLabel>

#include <gtest/gtest.h>

#include "app/app_updates.h"
#include "app/title_bar_brightness.h"
#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "runner/binary_messenger.h"
#include "runner/main_window.h"
#include "runner/method_channel.h"
#include "services/global_error_handler.h"
#include "services/software_updater.h"
#include "services/support/sleeper.h"

namespace ferrolin {
namespace {

TEST(RunnerAppHost, TheApplicationsTitleBarMessagesReachTheWindow)
{
    BinaryMessenger messenger;
    MainWindow window(messenger);
    RunnerAppHost host(window, messenger);
    // The sender only gets a function that forwards each method and argument to the host on the
    // title bar channel, so each update travels through the host's channel path and never touches
    // the window directly.
    TitleBarBrightnessSender sender([&host](const QString& method, const QString& argument) {
        return host.invokeMethod(QString::fromLatin1(kTitleBarAppearanceChannel), method, argument);
    });

    sender.update(AppBrightness::dark);
    EXPECT_EQ(window.titleBarAppearance(), TitleBarAppearance::dark);
    sender.update(AppBrightness::light);
    EXPECT_EQ(window.titleBarAppearance(), TitleBarAppearance::light);
}

TEST(RunnerAppHost, AnswersAsTheChannelDoes)
{
    BinaryMessenger messenger;
    MainWindow window(messenger);
    RunnerAppHost host(window, messenger);
    // The handler is registered through a temporary channel. It stays on the messenger and answers
    // every call with an error.
    MethodChannel(QStringLiteral("test/refusing"), messenger).setMethodCallHandler([](const MethodCall&) {
        return MethodAnswer::error(QStringLiteral("refused"), QStringLiteral("No."));
    });
    struct Case {
        const char* channel;
        const char* method;
        HostAnswer answer;
    };
    // The host answers success, notImplemented for an unknown method or for a channel with no
    // handler, and error when the handler answers with one, following the channel's own answer.
    const std::vector<Case> cases{
        {kTitleBarAppearanceChannel, kSetTitleBarBrightnessMethod, HostAnswer::success},
        {kTitleBarAppearanceChannel, "somethingElse", HostAnswer::notImplemented},
        {"test/unanswered", kSetTitleBarBrightnessMethod, HostAnswer::notImplemented},
        {"test/refusing", kSetTitleBarBrightnessMethod, HostAnswer::error},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.channel) + " " + entry.method);
        EXPECT_EQ(host.invokeMethod(QString::fromLatin1(entry.channel), QString::fromLatin1(entry.method),
                                    QStringLiteral("dark")),
                  entry.answer);
    }
}

TEST(RunnerAppHost, PutsTheRootViewIntoTheWindow)
{
    BinaryMessenger messenger;
    MainWindow window(messenger);
    RunnerAppHost host(window, messenger);
    auto* view = new QLabel(QStringLiteral("root"));
    // The view given to the host becomes the window's central widget, the same pointer with
    // nothing wrapped around it.
    host.showRootView(view);
    EXPECT_EQ(window.centralWidget(), view);
}

#if !defined(__APPLE__)
// README: the Linux program never checks for updates.
TEST(RunnerAppHost, ThisProgramsUpdatesStayOff)
{
    BinaryMessenger messenger;
    MainWindow window(messenger);
    RunnerAppHost host(window, messenger);
    RecordingErrorLogger logger;
    GlobalErrorHandler handler(logger);
    FixedClock clock(DateTime::utc(2026, 12, 14));
    VirtualSleeper sleeper;
    ScopedLogCapture logs;

    // startAppUpdates builds the service from the host. On this build it is unsupported from the
    // start, before any check is made.
    const std::shared_ptr<AppUpdateService> service
        = startAppUpdates(host, handler, clock, sleeper, AppUpdateEnvironment::current());

    EXPECT_FALSE(service->snapshot().isSupported);
    EXPECT_EQ(service->snapshot().phase, AppUpdatePhase::unavailable);
    EXPECT_FALSE(waitFor(service->checkForUpdates()));
    EXPECT_FALSE(service->snapshot().errorMessage);
    EXPECT_TRUE(sleeper.waits().empty());
    EXPECT_TRUE(logger.errors().empty());
    // The service writes no log lines under its own component either.
    EXPECT_TRUE(logs.sink().messages("AppUpdateService").empty());
}
#endif

}  // namespace
}  // namespace ferrolin
