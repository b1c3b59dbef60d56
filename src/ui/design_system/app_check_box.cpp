/*
 * Draws the kit's check-box square and the whole of its on/off switch with QPainter, taking the
 * colours from the current theme. paintAppCheckIndicator is a free function that receives the
 * tokens from its caller; AppSwitch instead reads them from AppTheme each time it paints.
 * AppSwitch sizes itself as a track plus an optional label inside a 2 px margin, and trackRect
 * places the track at the leading edge. paintEvent then layers the focus ring, the track, the
 * thumb and the label in that order.
 */
#include "ui/design_system/app_check_box.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/app_theme.h"

namespace ferrolin {
namespace {

constexpr int kLabelGap = 8;
constexpr int kThumbInset = 2;
constexpr qreal kDisabledOpacity = 0.5;

}  // namespace

void paintAppCheckIndicator(QPainter& painter, const QRectF& box, Qt::CheckState state, bool enabled,
                            const AppColorTokens& tokens)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!enabled) {
        painter.setOpacity(kDisabledOpacity);
    }
    // The side is the smallest of the box's width, its height and 18: a 24 by 20 box gives 18, and
    // a 16 by 30 box gives 16. The square is then centred in the box.
    const qreal side = std::min({box.width(), box.height(), static_cast<qreal>(kCheckIndicatorSize)});
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // A quarter of the side, so an 18 px square gets 4.5 px corners.
    const qreal radius = side / 4;
    if (state == Qt::Unchecked) {
        // The strong outline: the input border alone fades into the dark surfaces.
        painter.setPen(QPen(tokens.mutedForeground, 1.5));
        painter.setBrush(tokens.surface);
        // Inset by half of the 1.5 px pen so that the stroke stays inside the square instead of
        // spilling half a pixel past it.
        painter.drawRoundedRect(square.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
        painter.restore();
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.primary);
    painter.drawRoundedRect(square, radius, radius);
    // The stroke scales with the square: 2 px at 18 px.
    QPen mark(tokens.primaryForeground, side / 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(mark);
    painter.setBrush(Qt::NoBrush);
    if (state == Qt::PartiallyChecked) {
        // The dash leaves 28% of the side free at each end: at 18 px it runs from 5.04 to 12.96
        // across the middle.
        painter.drawLine(QPointF(square.left() + side * 0.28, square.center().y()),
                         QPointF(square.right() - side * 0.28, square.center().y()));
    } else {
        QPainterPath tick;
        // The tick's three points are fractions of the side, so the mark keeps its shape at any
        // size.
        tick.moveTo(square.left() + side * 0.26, square.top() + side * 0.52);
        tick.lineTo(square.left() + side * 0.43, square.top() + side * 0.68);
        tick.lineTo(square.left() + side * 0.74, square.top() + side * 0.34);
        painter.drawPath(tick);
    }
    // Undoes the opacity, pens and hint so that the caller's painter is left as it was given.
    painter.restore();
}

AppCheckBox::AppCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
    setObjectName(QStringLiteral("appCheckBox"));
    setCursor(Qt::PointingHandCursor);
}

AppSwitch::AppSwitch(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("appSwitch"));
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize AppSwitch::sizeHint() const
{
    const int textWidth = text().isEmpty() ? 0 : kLabelGap + fontMetrics().horizontalAdvance(text());
    // The extra 4 is a 2 px margin on each side, which holds the focus ring drawn 2 px outside the
    // track. With no text this gives 40 by 24, or taller when the font is taller.
    return {kTrackWidth + textWidth + 4, std::max(kTrackHeight + 4, fontMetrics().height())};
}

QSize AppSwitch::minimumSizeHint() const
{
    // The minimum equals the preferred size, so a layout cannot squeeze the label.
    return sizeHint();
}

QRect AppSwitch::trackRect() const
{
    const int top = (height() - kTrackHeight) / 2;
    // 2 px in from the leading edge, which is the right edge when the layout runs right to left.
    const int left = layoutDirection() == Qt::RightToLeft ? width() - kTrackWidth - 2 : 2;
    return {left, top, kTrackWidth, kTrackHeight};
}

bool AppSwitch::hitButton(const QPoint& pos) const
{
    // The whole widget counts, so a click on the label toggles the switch too.
    return rect().contains(pos);
}

void AppSwitch::paintEvent(QPaintEvent*)
{
    // Read on every paint, so a theme change shows on the next repaint.
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(kDisabledOpacity);
    }
    const QRectF track = trackRect();
    const qreal radius = track.height() / 2;
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        painter.setPen(QPen(tokens.ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }
    // Off: an outlined track with a smaller muted thumb, so that it reads on every surface; on: a
    // primary track with the thumb in the colour that sits on primary.
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.primary);
        painter.drawRoundedRect(track, radius, radius);
    } else {
        painter.setPen(QPen(tokens.mutedForeground, 1.5));
        painter.setBrush(tokens.surfaceSubtle);
        painter.drawRoundedRect(track.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    }
    // Off, the thumb is inset 4 px and is 12 px across; on, it is inset 2 px and is 16 px across.
    const qreal inset = isChecked() ? kThumbInset : kThumbInset + 2;
    const qreal thumb = track.height() - 2 * inset;
    // The end is the right side when checked left to right; right to left flips it, so checked
    // puts the thumb on the left.
    const bool atEnd = isChecked() != (layoutDirection() == Qt::RightToLeft);
    const qreal thumbLeft = atEnd ? track.right() - inset - thumb : track.left() + inset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? tokens.primaryForeground : tokens.mutedForeground);
    painter.drawEllipse(QRectF(thumbLeft, track.top() + inset, thumb, thumb));

    if (!text().isEmpty()) {
        painter.setPen(tokens.foreground);
        painter.setFont(font());
        QRect label = rect();
        if (layoutDirection() == Qt::RightToLeft) {
            // The label starts kLabelGap beyond the track, on whichever side the text runs.
            label.setRight(static_cast<int>(track.left()) - kLabelGap);
        } else {
            label.setLeft(static_cast<int>(track.right()) + kLabelGap);
        }
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeading, text());
    }
}

}  // namespace ferrolin
