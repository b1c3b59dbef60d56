/*
 * Paints a store mark as one filled vector outline on a 24-unit grid, scaled to the widget's
 * square. path() picks the outline built by one of the helpers below, and color() picks the fill:
 * the caller's colour if one was given, else a default looked up on every paint. The apple default
 * is read from the theme at that moment, so the constructor connects themeChanged to update() and
 * a switch repaints the mark.
 */
#include "ui/widgets/platform_logo.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_theme.h"

namespace ferrolin {
namespace {

constexpr qreal kGrid = 24.0;

QPainterPath appleMark()
{
    // A round fruit with a bite out of its right side and a leaf above.
    QPainterPath body;
    body.moveTo(12, 7.6);
    body.cubicTo(10.2, 6.4, 5.6, 6.2, 4.4, 10.4);
    body.cubicTo(3.2, 14.6, 6.0, 20.6, 8.6, 21.2);
    body.cubicTo(10.0, 21.6, 10.8, 20.6, 12, 20.6);
    body.cubicTo(13.2, 20.6, 14.0, 21.6, 15.4, 21.2);
    body.cubicTo(17.2, 20.8, 19.0, 17.6, 19.6, 15.6);
    body.cubicTo(17.4, 14.6, 16.6, 11.2, 18.8, 9.4);
    body.cubicTo(17.0, 6.6, 13.8, 6.4, 12, 7.6);
    body.closeSubpath();
    QPainterPath leaf;
    leaf.moveTo(12.2, 6.2);
    leaf.cubicTo(12.0, 4.0, 13.6, 2.4, 15.8, 2.2);
    leaf.cubicTo(16.0, 4.4, 14.4, 6.0, 12.2, 6.2);
    leaf.closeSubpath();
    // The union turns body and leaf into a single outline, so any overlap between them is filled
    // once instead of being cancelled by the fill rule.
    return body.united(leaf);
}

QPainterPath googleMark()
{
    // A play triangle with softened corners, pointing right.
    QPainterPath mark;
    mark.moveTo(5.2, 3.6);
    mark.cubicTo(5.2, 2.6, 6.2, 2.0, 7.1, 2.5);
    mark.lineTo(20.0, 10.6);
    mark.cubicTo(21.0, 11.2, 21.0, 12.8, 20.0, 13.4);
    mark.lineTo(7.1, 21.5);
    mark.cubicTo(6.2, 22.0, 5.2, 21.4, 5.2, 20.4);
    mark.closeSubpath();
    return mark;
}

}  // namespace

PlatformLogo::PlatformLogo(PlatformLogoType type, int size, std::optional<QColor> color, const QString& accessibleName,
                           QWidget* parent)
    : QWidget(parent)
    , type_(type)
    , color_(color)
{
    setFixedSize(size, size);
    setAccessibleName(accessibleName);
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
}

QColor PlatformLogo::color() const
{
    if (color_) {
        return *color_;
    }
    // Only the apple default depends on the theme; the google default is a fixed colour token, the
    // same in both brightnesses.
    return type_ == PlatformLogoType::apple ? AppTheme::instance().appColors().foreground : kGooglePlayGreen;
}

QPainterPath PlatformLogo::path(PlatformLogoType type)
{
    return type == PlatformLogoType::apple ? appleMark() : googleMark();
}

void PlatformLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fixed square size keeps both factors equal. Example: 48 px gives a scale of 2.0, so the
    // grid's point (12, 12) lands at (24, 24).
    painter.scale(width() / kGrid, height() / kGrid);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    painter.drawPath(path(type_));
}

}  // namespace ferrolin
