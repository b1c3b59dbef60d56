#pragma once

class QWidget;

namespace ferrolin {

// The look of the window's title bar, as the application's effective theme asks for it.
enum class TitleBarAppearance { light, dark };

// The native title bar of the main window: title hidden, title bar not transparent, content
// kept below the title bar, unified toolbar style where the system has it. Call once, before
// the window is first shown.
void applyNativeTitleBarStyle(QWidget& window);

// Gives the native title bar the light or dark system appearance.
void applyNativeTitleBarAppearance(QWidget& window, TitleBarAppearance appearance);

}  // namespace ferrolin
