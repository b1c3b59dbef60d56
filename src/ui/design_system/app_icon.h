#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <optional>

class QPainter;
class QRectF;

namespace ferrolin {

// What an icon means, not what it shows: screens ask for a role and the one table in
// app_icon.cpp decides the glyph, so the whole system keeps one outline look.
enum class AppIconRole {
    home,
    apps,
    workflows,
    changes,
    settings,
    preview,
    strategies,
    themeLight,
    themeDark,
    back,
    search,
    clear,
    chevronLeft,
    chevronRight,
    chevronDown,
    info,
    success,
    warning,
    error,
    running,
    close,
    check,
    help,
    mail,
    copy,
    link,
    refresh,
    download,
};

class AppIcon {
public:
    // Every role in declaration order (for the gallery and tests).
    [[nodiscard]] static const QList<AppIconRole>& roles();
    [[nodiscard]] static QString name(AppIconRole role);

    // An icon drawn as outlines at any size. Without a colour it takes the active theme's
    // foreground when it is painted, so it follows a theme switch; disabled icons are faded.
    // Right to left, an icon that points along the line is drawn as its mirror image.
    [[nodiscard]] static QIcon icon(AppIconRole role, std::optional<QColor> color = {},
                                    Qt::LayoutDirection direction = Qt::LeftToRight);
    static void paint(QPainter& painter, const QRectF& rect, AppIconRole role, const QColor& color,
                      Qt::LayoutDirection direction = Qt::LeftToRight);
    // Whether the icon points along the line (back, a chevron to follow or to go on), and so
    // the other way right to left.
    [[nodiscard]] static bool pointsAlongTheLine(AppIconRole role);
};

}  // namespace ferrolin
