#include "runner/title_bar_appearance.h"

#import <AppKit/AppKit.h>

#include <QWidget>

namespace ferrolin {
namespace {

NSWindow* nativeWindow(QWidget& window)
{
    // winId() creates the native window when it does not exist yet; on this platform it is
    // the NSView that Qt places in the NSWindow.
    NSView* view = reinterpret_cast<NSView*>(window.winId());
    return view.window;
}

} // namespace

void applyNativeTitleBarStyle(QWidget& window)
{
    NSWindow* native = nativeWindow(window);
    native.titleVisibility = NSWindowTitleHidden;
    native.titlebarAppearsTransparent = NO;
    native.styleMask &= ~NSWindowStyleMaskFullSizeContentView;
    if (@available(macOS 11.0, *)) {
        native.toolbarStyle = NSWindowToolbarStyleUnified;
    }
}

void applyNativeTitleBarAppearance(QWidget& window, TitleBarAppearance appearance)
{
    NSAppearanceName name =
        appearance == TitleBarAppearance::dark ? NSAppearanceNameDarkAqua : NSAppearanceNameAqua;
    nativeWindow(window).appearance = [NSAppearance appearanceNamed:name];
}

} // namespace ferrolin
