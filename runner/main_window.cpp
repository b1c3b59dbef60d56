/*
 * Builds the program's main window. The constructor installs the root view, fixes the minimum and
 * initial sizes, centres the window and styles the native title bar. It then registers the
 * platform plugins and the title-bar channel on the shared messenger. A setTitleBarBrightness call
 * becomes a TitleBarAppearance, which setTitleBarAppearance both records and applies natively.
 */
#include "runner/main_window.h"

#include <QPointer>
#include <QScreen>

#include "app/root_view.h"
#include "runner/method_channel.h"
#include "runner/platform_plugins.h"

namespace ferrolin {
namespace {

constexpr QSize minimumClientSize{980, 680};
constexpr QSize initialClientSize{1320, 860};

// The window is held through a QPointer because this handler stays on the messenger after the
// window may be gone; a call then still succeeds but changes nothing.
MethodAnswer answerTitleBarCall(const QPointer<MainWindow>& window, const MethodCall& call)
{
    if (call.method != u"setTitleBarBrightness") {
        return MethodAnswer::notImplemented();
    }
    // Any non-string, null included, is refused rather than read as light.
    if (!call.arguments.isString()) {
        return MethodAnswer::error(u"invalid_arguments"_qs, u"Expected a title bar brightness value."_qs);
    }
    if (window) {
        // Exact and case-sensitive: only "dark" is dark.
        window->setTitleBarAppearance(call.arguments.toString() == u"dark" ? TitleBarAppearance::dark
                                                                           : TitleBarAppearance::light);
    }
    return MethodAnswer::success();
}

}  // namespace

MainWindow::MainWindow(BinaryMessenger& messenger, QWidget* parent)
    : QMainWindow(parent)
    , titleBarAppearanceChannelName_(u"app/title_bar_appearance"_qs)
    , pluginRegistry_(messenger)
{
    // The order matters: the size is set before centring, and the native title bar is styled
    // before the plugins and the channel can reach the window.
    setCentralWidget(createRootView());
    setMinimumSize(minimumClientSize);
    resize(initialClientSize);
    centreOnScreen();
    applyNativeTitleBarStyle(*this);
    registerPlatformPlugins(pluginRegistry_);
    installTitleBarAppearanceChannel(messenger);
}

void MainWindow::setTitleBarAppearance(TitleBarAppearance appearance)
{
    titleBarAppearance_ = appearance;
    applyNativeTitleBarAppearance(*this, appearance);
}

void MainWindow::bringForward()
{
    // Only the minimised flag is cleared, so a maximised or full-screen state survives the
    // restore.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::centreOnScreen()
{
    const QScreen* display = screen();
    if (display == nullptr) {
        return;
    }
    // Aligns the window's centre with the centre of the screen's available area: for 1920×1080 at
    // the origin that centre is (959,539), and the 1320×860 rect's centre is (659,429), so the
    // window moves to (300,110).
    move(display->availableGeometry().center() - rect().center());
}

void MainWindow::installTitleBarAppearanceChannel(BinaryMessenger& messenger)
{
    // The channel object is a temporary; the handler it installs stays on the messenger.
    MethodChannel(titleBarAppearanceChannelName_, messenger)
        .setMethodCallHandler(
            [window = QPointer<MainWindow>(this)](const MethodCall& call) { return answerTitleBarCall(window, call); });
}

}  // namespace ferrolin
