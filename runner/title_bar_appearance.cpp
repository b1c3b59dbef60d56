#include "runner/title_bar_appearance.h"

// Every runner source is built on every platform; Apple builds take the AppKit versions from
// title_bar_appearance_mac.mm instead.
#if !defined(__APPLE__)

namespace ferrolin {

// Elsewhere the window manager draws the title bar and offers no per-window appearance, so the
// main window's own record of the appearance is all there is.
void applyNativeTitleBarStyle(QWidget&) { }

void applyNativeTitleBarAppearance(QWidget&, TitleBarAppearance) { }

}  // namespace ferrolin

#endif
