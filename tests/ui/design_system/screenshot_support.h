#pragma once

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <algorithm>

#include "ui/design_system/app_theme.h"

namespace ferrolin::test {

struct ThemeCase {
    ThemeMode mode;
    const char* name;
};
inline constexpr ThemeCase kScreenshotThemes[] = {{ThemeMode::light, "light"}, {ThemeMode::dark, "dark"}};

// Sets the mode and applies its sheet and palette, even when the theme already has that
// brightness (an earlier test may have taken the sheet off the application).
inline void applyThemeMode(ThemeMode mode)
{
    AppTheme& theme = AppTheme::instance();
    theme.setMode(mode == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
    theme.setMode(mode);
}

// Puts the process's theme back as the test found it.
class ScopedTheme {
public:
    ScopedTheme() = default;
    ScopedTheme(const ScopedTheme&) = delete;
    ScopedTheme& operator=(const ScopedTheme&) = delete;
    ~ScopedTheme()
    {
        AppTheme::instance().setMode(previous_);
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
    }

private:
    ThemeMode previous_ = AppTheme::instance().mode();
};

// Lays a widget out at a width until its height stops changing (responsive parts build
// themselves on their first resize), under a bound of rounds rather than a clock.
inline void settleAtWidth(QWidget& widget, int width)
{
    int height = -1;
    for (int round = 0; round < 20 && height != widget.height(); ++round) {
        height = widget.height();
        QApplication::processEvents();
        widget.resize(width, std::max(widget.heightForWidth(width), widget.sizeHint().height()));
        QApplication::processEvents();
    }
}

// The directory the screenshots go to, made when missing.
inline QDir screenshotDirectory()
{
    QDir directory(QStringLiteral(FERROLIN_SCREENSHOT_DIR));
    directory.mkpath(QStringLiteral("."));
    return directory;
}

}  // namespace ferrolin::test
