/*
 * Drives and paints the onboarding demos and holds the painting helpers they share. Each demo owns
 * one QTimeLine that runs for the cycle length times kOnboardingDemoStillT and maps its 0 … 1
 * value back onto t, so a pass ends exactly on the still; each step calls timeChanged, which
 * repaints unless a subclass overrides it. Show starts a pass from zero when none is running, and
 * show, hide and window activation all go through followWatching, which pauses or resumes a pass
 * that is under way. The demo_paint helpers wrap their changes in save/restore and keep texts,
 * check marks and icons upright under the right-to-left mirror.
 */
#include "ui/onboarding/widgets/onboarding_demo.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimeLine>
#include <algorithm>

#include "logic/onboarding/onboarding_timelines.h"
#include "ui/design_system/accessibility_settings.h"
#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_theme.h"

namespace ferrolin {

// The time line covers only the part of the cycle up to the still: with a 4200 ms cycle and a
// still at t = 0.5 it would run 2100 ms, and its value 0.4 would give t = 0.2.
OnboardingDemo::OnboardingDemo(const Localization& localization, int cycleMs, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , timeLine_(new QTimeLine(static_cast<int>(cycleMs * kOnboardingDemoStillT), this))
{
    // The pass runs from the cycle's start to its finished state and ends there, so the last
    // frame it paints is the still it holds.
    timeLine_->setEasingCurve(QEasingCurve::Linear);
    timeLine_->setUpdateInterval(kOnboardingDemoFrameMs);
    connect(timeLine_, &QTimeLine::valueChanged, this, [this](qreal value) {
        t_ = value * kOnboardingDemoStillT;
        timeChanged();
    });
    // Colours are read from the theme at paint time, so a theme change only needs a repaint.
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, [this] { update(); });
}

void OnboardingDemo::freezeAt(double t)
{
    // Nothing in the class resets frozen_, so every later show leaves the frozen state in place.
    frozen_ = true;
    holdAt(t);
}

void OnboardingDemo::holdAt(double t)
{
    // Stopping first keeps a running pass from overwriting t on its next frame; t outside 0 … 1 is
    // clamped, so 1.3 shows the state at 1.
    timeLine_->stop();
    t_ = std::clamp(t, 0.0, 1.0);
    timeChanged();
}

void OnboardingDemo::timeChanged()
{
    update();
}

bool OnboardingDemo::isRunning() const
{
    return timeLine_->state() == QTimeLine::Running;
}

void OnboardingDemo::startAnimation()
{
    if (frozen_) {
        return;
    }
    // A paused pass is not NotRunning, so showing it again keeps its place; only a finished or
    // never-started pass restarts from zero.
    if (timeLine_->state() == QTimeLine::NotRunning) {
        // Shown afresh: the pass plays again from the start.
        timeLine_->setCurrentTime(0);
        timeLine_->start();
    }
    followWatching();
}

bool OnboardingDemo::isWatched() const
{
    // window() is the top-level widget, so a demo on a hidden page or in a background window
    // counts as unwatched.
    return isVisible() && window()->isActiveWindow();
}

void OnboardingDemo::followWatching()
{
    // A finished or never-started pass keeps its still; only a pass under way is paused or
    // resumed.
    if (timeLine_->state() == QTimeLine::NotRunning) {
        return;
    }
    // A pause keeps where the pass was; it goes on from there when watched again.
    timeLine_->setPaused(!isWatched());
}

bool OnboardingDemo::event(QEvent* event)
{
    // The list is emptied before the paint runs, so afterwards it holds only what that paint
    // elided.
    if (event->type() == QEvent::Paint) {
        cutTexts_.clear();
    }
    const bool handled = QWidget::event(event);
    // Activation changes reach neither showEvent nor hideEvent, so they are followed here.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        followWatching();
    }
    return handled;
}

void OnboardingDemo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startAnimation();
}

void OnboardingDemo::hideEvent(QHideEvent* event)
{
    // The widget is no longer visible here, so isWatched is false and a running pass pauses.
    QWidget::hideEvent(event);
    // Nothing moves where nobody looks.
    followWatching();
}

namespace {

// The largest pixel size, from `pixelSize` down to `minimumPixelSize`, at which the text fits the
// width.
int fittedPixelSize(const QPainter& painter, const QString& text, qreal width, int pixelSize, int minimumPixelSize,
                    int weight)
{
    // Measures with the painter's font at the given weight, one pixel smaller per try; if nothing
    // fits, the loop stops at minimumPixelSize and returns it, leaving elision to text(). From 16
    // down to 12, where 14 is the first size that fits, it returns 14.
    QFont font = painter.font();
    font.setWeight(static_cast<QFont::Weight>(weight));
    int size = pixelSize;
    for (; size > minimumPixelSize; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width) {
            break;
        }
    }
    return size;
}

}  // namespace

namespace demo_paint {

void mirrorForReading(QPainter& painter, const QWidget& widget)
{
    painter.setLayoutDirection(widget.layoutDirection());
    if (widget.layoutDirection() != Qt::RightToLeft) {
        return;
    }
    // Translating by the width and then scaling x by -1 sends a point at x to width − x, so x = 0
    // lands on the right edge.
    painter.translate(widget.width(), 0);
    painter.scale(-1, 1);
}

bool isMirrored(const QPainter& painter)
{
    // A turn keeps the sign of the determinant; a mirror changes it.
    return painter.worldTransform().determinant() < 0;
}

void upright(QPainter& painter, const QRectF& rect)
{
    if (!isMirrored(painter)) {
        return;
    }
    // Flipping about the rectangle's centre undoes the outer mirror inside it only: the rectangle
    // keeps its mirrored place while its contents read forward.
    const qreal middle = rect.center().x();
    painter.translate(middle, 0);
    painter.scale(-1, 1);
    painter.translate(-middle, 0);
}

void icon(QPainter& painter, const QRectF& rect, AppIconRole role, const QColor& color)
{
    painter.save();
    // Chevrons keep the mirror, so in a right-to-left layout they point the reading way.
    const bool pointing = role == AppIconRole::chevronRight || role == AppIconRole::chevronLeft;
    if (!pointing) {
        upright(painter, rect);
    }
    AppIcon::paint(painter, rect, role, color);
    painter.restore();
}

void box(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
         qreal borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill);
    // A fully transparent border turns the outline off rather than drawing an invisible pen.
    if (border.alpha() == 0) {
        painter.setPen(Qt::NoPen);
    } else {
        painter.setPen(QPen(border, borderWidth));
    }
    // An inset of half the pen width keeps the stroke inside rect: a 2 px border moves each edge
    // in by 1 px.
    const qreal inset = border.alpha() == 0 ? 0 : borderWidth / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

void text(QPainter& painter, const QRectF& rect, const QString& text, int pixelSize, int weight, const QColor& color,
          Qt::Alignment alignment)
{
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    painter.setFont(font);
    painter.setPen(color);
    // Elided with the final font to the rectangle's width; the full text is recorded only when the
    // device being painted is an OnboardingDemo, so render() onto another device records nothing.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    if (shown != text) {
        if (const auto* demo = dynamic_cast<const OnboardingDemo*>(painter.device())) {
            demo->noteCut(text);
        }
    }
    // Under a mirror the line stands upright in its mirrored place; the painter's right-to-left
    // direction puts a start-aligned line on the right there.
    upright(painter, rect);
    painter.drawText(rect, static_cast<int>(alignment), shown);
    painter.restore();
}

void fittedText(QPainter& painter, const QRectF& rect, const QString& text, int pixelSize, int minimumPixelSize,
                int weight, const QColor& color, Qt::Alignment alignment)
{
    demo_paint::text(painter, rect, text,
                     fittedPixelSize(painter, text, rect.width(), pixelSize, minimumPixelSize, weight), weight, color,
                     alignment);
}

void checkMark(QPainter& painter, const QRectF& rect, const QColor& color, qreal width)
{
    painter.save();
    upright(painter, rect);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    // The three points are fractions of the rectangle, so the mark scales with it.
    path.moveTo(rect.left() + rect.width() * 0.2, rect.top() + rect.height() * 0.52);
    path.lineTo(rect.left() + rect.width() * 0.42, rect.top() + rect.height() * 0.72);
    path.lineTo(rect.left() + rect.width() * 0.8, rect.top() + rect.height() * 0.3);
    painter.drawPath(path);
    painter.restore();
}

void spinner(QPainter& painter, const QRectF& rect, const QColor& color, double turns)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree, and a growing `turns` moves the start clockwise;
    // the modulo keeps it within one turn, so 0.25 turns gives -1440. The arc spans 270°, leaving
    // a quarter open, and the 1 px inset keeps the 2 px pen inside rect.
    const int start = static_cast<int>(-turns * 360 * 16) % (360 * 16);
    painter.drawArc(rect.adjusted(1, 1, -1, -1), start, 270 * 16);
    painter.restore();
}

void progressBar(QPainter& painter, const QRectF& rect, double value, const QColor& fill, const QColor& track)
{
    const qreal radius = rect.height() / 2;
    box(painter, rect, radius, track, Qt::transparent);
    const double shown = std::clamp(value, 0.0, 1.0);
    if (shown > 0) {
        // The fill is never narrower than the bar is tall, so a small value still shows as a round
        // dot: 0.01 of a 200 × 8 bar fills 8 px, not 2.
        box(painter, QRectF(rect.topLeft(), QSizeF(std::max(rect.height(), rect.width() * shown), rect.height())),
            radius, fill, Qt::transparent);
    }
}

void raisedCard(QPainter& painter, const QRectF& rect, qreal radius, const AppColorTokens& colors)
{
    QColor shadow = colors.foreground;
    // Three rings, each 1 px larger than the last and shifted 3 px down, stack their 0.025 alphas
    // where they overlap, so the shadow is darkest close under the card.
    for (int ring = 3; ring >= 1; --ring) {
        shadow.setAlphaF(0.025F);
        box(painter, rect.adjusted(-ring, -ring + 3, ring, ring + 3), radius + ring, shadow, Qt::transparent);
    }
    box(painter, rect, radius, colors.surfaceElevated, colors.border);
}

}  // namespace demo_paint

}  // namespace ferrolin
