/*
 * Checks MainWindow's part of the runner. It answers the title bar channel through the
 * BinaryMessenger it is built with, keeps the system appearance until asked, opens centred at a
 * fixed size, and registers the platform plugins, each answering its own channel. Title bar calls
 * are made the way the application makes them: encoded to bytes with MethodCodec, sent through the
 * messenger and decoded back.
 */
#include "runner/main_window.h"

#include <QCborMap>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTest>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "runner/binary_messenger.h"
#include "runner/method_channel.h"
#include "runner/method_codec.h"
#include "tests/runner/method_answer_printing.h"

namespace ferrolin {
namespace {

const QString titleBarChannel = u"app/title_bar_appearance"_qs;

// The application's side of the title-bar channel, spelt out in bytes.
MethodAnswer sendTitleBarCall(BinaryMessenger& messenger, const MethodCall& call)
{
    const MethodCodec codec;
    return codec.decodeAnswer(messenger.send(titleBarChannel, codec.encodeMethodCall(call)));
}

TEST(MainWindow, AnswersTheTitleBarChannel)
{
    const MethodAnswer success = MethodAnswer::success();
    const MethodAnswer invalid
        = MethodAnswer::error(u"invalid_arguments"_qs, u"Expected a title bar brightness value."_qs);
    struct Case {
        const char* name;
        MethodCall call;
        TitleBarAppearance before;
        MethodAnswer answer;
        TitleBarAppearance after;
    };
    // The argument is compared case-sensitively, so Dark gives light and still succeeds. A number
    // or a missing argument is refused with invalid_arguments and leaves the appearance as it was.
    // A method other than setTitleBarBrightness is not implemented.
    const std::vector<Case> cases{
        {"dark",
         {u"setTitleBarBrightness"_qs, u"dark"_qs},
         TitleBarAppearance::light,
         success,
         TitleBarAppearance::dark},
        {"light",
         {u"setTitleBarBrightness"_qs, u"light"_qs},
         TitleBarAppearance::dark,
         success,
         TitleBarAppearance::light},
        {"capital Dark is not dark",
         {u"setTitleBarBrightness"_qs, u"Dark"_qs},
         TitleBarAppearance::dark,
         success,
         TitleBarAppearance::light},
        {"a number", {u"setTitleBarBrightness"_qs, 42}, TitleBarAppearance::dark, invalid, TitleBarAppearance::dark},
        {"no argument", {u"setTitleBarBrightness"_qs}, TitleBarAppearance::dark, invalid, TitleBarAppearance::dark},
        {"another method",
         {u"setTitleBarColor"_qs, u"dark"_qs},
         TitleBarAppearance::light,
         MethodAnswer::notImplemented(),
         TitleBarAppearance::light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BinaryMessenger messenger;
        MainWindow window(messenger);
        // Setting a starting appearance makes it visible whether the call changed it or left it
        // alone.
        window.setTitleBarAppearance(c.before);

        const MethodAnswer answer = sendTitleBarCall(messenger, c.call);

        EXPECT_EQ(answer, c.answer);
        // Even the invalid-argument error carries no details.
        EXPECT_TRUE(answer.errorDetails.isNull());
        EXPECT_EQ(window.titleBarAppearance(), c.after);
    }
}

TEST(MainWindow, LeavesTheSystemAppearanceUntilTheApplicationAsks)
{
    BinaryMessenger messenger;
    MainWindow window(messenger);
    // No appearance is set on construction, and a refused call does not set one either.
    EXPECT_EQ(window.titleBarAppearance(), std::nullopt);
    (void)sendTitleBarCall(messenger, {u"setTitleBarBrightness"_qs, 42});
    EXPECT_EQ(window.titleBarAppearance(), std::nullopt);
}

TEST(MainWindow, TitleBarChannelOutlivesTheWindow)
{
    BinaryMessenger messenger;
    auto window = std::make_unique<MainWindow>(messenger);
    // The window is destroyed before the call, yet the channel still answers success, so the title
    // bar handler left on the messenger keeps answering after the window is gone.
    window.reset();

    EXPECT_EQ(sendTitleBarCall(messenger, {u"setTitleBarBrightness"_qs, u"dark"_qs}), MethodAnswer::success());
}

TEST(MainWindow, OpensCentredAtItsInitialSize)
{
    BinaryMessenger messenger;
    MainWindow window(messenger);
    EXPECT_EQ(window.property("titleBarAppearanceChannelName").toString(), titleBarChannel);
    window.show();
    // Sizes and geometry are checked only once the window is exposed on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.minimumSize(), QSize(980, 680));
    EXPECT_EQ(window.size(), QSize(1320, 860));
    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.centralWidget()->geometry(), window.rect());
    // The window is placed before its frame exists, so the frame may shift it by a few pixels.
    const QPoint offCentre = window.geometry().center() - window.screen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 8);

    // The screenshot folder comes from the FERROLIN_SCREENSHOT_DIR build definition. The grabbed
    // image must keep the window's 1320 by 860 size.
    const QString directory = QStringLiteral(FERROLIN_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(directory));
    const QString path = directory + u"/main_window.png"_qs;
    ASSERT_TRUE(window.grab().save(path));
    EXPECT_EQ(QImage(path).size(), QSize(1320, 860));
}

TEST(MainWindow, RegistersThePlatformPluginsInOrder)
{
    BinaryMessenger messenger;
    const MainWindow window(messenger);
    // The eight plugins must be registered in exactly this order, not merely all be present.
    EXPECT_EQ(window.pluginRegistry().pluginNames(),
              (QStringList{u"SoftwareUpdatePlugin"_qs, u"FileDialogPlugin"_qs, u"InAppReviewPlugin"_qs,
                           u"PackageInfoPlugin"_qs, u"PathProviderPlugin"_qs, u"PreferencesPlugin"_qs,
                           u"SqlitePlugin"_qs, u"UrlLauncherPlugin"_qs}));
}

TEST(MainWindow, PlatformPluginsAnswerTheirChannels)
{
    BinaryMessenger messenger;
    const MainWindow window(messenger);
    const auto notImplemented = MethodAnswer::notImplemented();
    struct Case {
        const char* channel;
        MethodCall call;
        MethodAnswer answer;
    };
    // package_info answers getAll with the application's name and version from QCoreApplication,
    // and path_provider gives Qt's writable documents location. url_launcher answers false for the
    // file and javascript URLs and refuses a non-string argument. The other methods listed are not
    // implemented.
    const std::vector<Case> cases{
        {"plugins/package_info",
         {u"getAll"_qs},
         MethodAnswer::success(QCborMap{{u"appName"_qs, QCoreApplication::applicationName()},
                                        {u"version"_qs, QCoreApplication::applicationVersion()}})},
        {"plugins/package_info", {u"getBuildNumber"_qs}, notImplemented},
        {"plugins/path_provider",
         {u"getApplicationDocumentsDirectory"_qs},
         MethodAnswer::success(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))},
        {"plugins/url_launcher", {u"launch"_qs, u"file:///etc/passwd"_qs}, MethodAnswer::success(false)},
        {"plugins/url_launcher", {u"launch"_qs, u"javascript:alert(1)"_qs}, MethodAnswer::success(false)},
        {"plugins/url_launcher",
         {u"launch"_qs, 42},
         MethodAnswer::error(u"invalid_arguments"_qs, u"Expected a URL."_qs)},
        {"plugins/software_update", {u"checkForUpdates"_qs}, notImplemented},
        {"plugins/file_dialog", {u"saveFile"_qs}, notImplemented},
        {"plugins/in_app_review", {u"requestReview"_qs}, notImplemented},
        {"plugins/preferences", {u"getAll"_qs}, notImplemented},
        {"plugins/sqlite", {u"openDatabase"_qs}, notImplemented},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " " + c.call.method.toStdString());
        // Each case opens its own channel on the shared messenger by name, so the call reaches
        // whichever plugin the window registered there.
        const MethodChannel channel(QString::fromUtf8(c.channel), messenger);
        EXPECT_EQ(channel.invokeMethod(c.call.method, c.call.arguments), c.answer);
    }
}

}  // namespace
}  // namespace ferrolin
