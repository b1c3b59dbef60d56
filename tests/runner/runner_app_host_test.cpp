#include "runner/runner_app_host.h"

#include <QLabel>

#include <gtest/gtest.h>

#include "app/title_bar_brightness.h"
#include "runner/binary_messenger.h"
#include "runner/main_window.h"
#include "runner/method_channel.h"

namespace ferrolin {
namespace {

TEST(RunnerAppHost, TheApplicationsTitleBarMessagesReachTheWindow)
{
    BinaryMessenger messenger;
    MainWindow window(messenger);
    RunnerAppHost host(window, messenger);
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
    MethodChannel(QStringLiteral("test/refusing"), messenger).setMethodCallHandler([](const MethodCall&) {
        return MethodAnswer::error(QStringLiteral("refused"), QStringLiteral("No."));
    });
    struct Case {
        const char* channel;
        const char* method;
        HostAnswer answer;
    };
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
    host.showRootView(view);
    EXPECT_EQ(window.centralWidget(), view);
}

}  // namespace
}  // namespace ferrolin
