/*
 * A rounded, bordered card widget whose colours follow its state: the variant, hover, keyboard
 * focus and selection. targetBackground and targetBorder derive the settled colours from that
 * state, and every state change goes through animateTo, which fades the painted colours towards
 * them; a theme change skips the fade and snaps. Interactive surfaces run their action on a left
 * click released inside them, or on Enter, Return or Space. A process-wide accessibility factory
 * presents such surfaces as selectable buttons and others as groupings.
 */
#include "ui/design_system/app_surface.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/design_system/app_box_painter.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_elevation.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/app_shadow_painter.h"
#include "ui/design_system/app_theme.h"

namespace ferrolin {
namespace {

constexpr int kFadeMs = 180;

// Linear interpolation of each channel, alpha included: t = 0 gives from, t = 1 gives to, and t =
// 0.5 between red channels 0.2 and 0.8 gives 0.5.
QColor mix(const QColor& from, const QColor& to, qreal t)
{
    auto channel = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

// A button with its selected state while the surface acts; a plain grouping otherwise.
class AppSurfaceAccessible : public QAccessibleWidget {
public:
    // Starts as a grouping; role() below re-decides on every query, so a later setOnTap changes
    // what assistive tools see.
    explicit AppSurfaceAccessible(AppSurface* surface)
        : QAccessibleWidget(surface, QAccessible::Grouping)
    { }

    [[nodiscard]] QAccessible::Role role() const override
    {
        return surface()->isInteractive() ? QAccessible::Button : QAccessible::Grouping;
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (surface()->isInteractive()) {
            state.selectable = true;
            state.selected = surface()->isSelected();
        }
        return state;
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && !surface()->semanticLabel().isEmpty()) {
            return surface()->semanticLabel();
        }
        return QAccessibleWidget::text(kind);
    }

private:
    [[nodiscard]] AppSurface* surface() const { return static_cast<AppSurface*>(widget()); }
};

// The class name a Q_OBJECT class declared in a namespace reports carries that namespace.
// Returning null for anything else leaves other objects to the other installed factories.
QAccessibleInterface* surfaceAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("ferrolin::AppSurface") && object != nullptr && object->isWidgetType()) {
        return new AppSurfaceAccessible(static_cast<AppSurface*>(object));
    }
    return nullptr;
}

}  // namespace

AppSurface::AppSurface(QWidget* child, AppSurfaceOptions options, QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
    , layout_(new QVBoxLayout(this))
    , animation_(new QVariantAnimation(this))
{
    // A function-local static runs its initialiser once per process, so the factory is installed
    // once however many surfaces are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&surfaceAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("appSurface"));
    setAttribute(Qt::WA_Hover);
    layout_->setContentsMargins(options_.padding);
    layout_->setSpacing(0);
    // child_ is still null here, so nothing is removed; the child goes into the padded layout.
    setChild(child);
    animation_->setDuration(kFadeMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    // Each animation step reads the current targets, blending from the colours captured by
    // animateTo.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        background_ = mix(fromBackground_, targetBackground(), t);
        border_ = mix(fromBorder_, targetBorder(), t);
        update();
    });
    // The captured start colours belong to the old theme, so the fade is dropped and the new
    // theme's colours are taken at once.
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, [this] {
        animation_->stop();
        background_ = targetBackground();
        border_ = targetBorder();
        update();
    });
    // The first colours are set directly, so a new surface does not fade in.
    background_ = targetBackground();
    border_ = targetBorder();
    if (!options_.semanticLabel.isEmpty()) {
        setAccessibleName(options_.semanticLabel);
    }
    // The painted colours already equal the targets here, so animateTo only schedules a repaint
    // and starts no fade.
    applyInteraction();
}

void AppSurface::setChild(QWidget* child)
{
    if (child_ != nullptr) {
        layout_->removeWidget(child_);
        // The replaced child is deleted later, not handed back to the caller.
        child_->deleteLater();
    }
    child_ = child;
    if (child_ != nullptr) {
        layout_->addWidget(child_);
    }
}

void AppSurface::setSelected(bool selected)
{
    if (options_.selected != selected) {
        options_.selected = selected;
        animateTo();
    }
}

void AppSurface::setOnTap(std::function<void()> onTap)
{
    options_.onTap = std::move(onTap);
    applyInteraction();
}

bool AppSurface::isInteractive() const
{
    // Both conditions are needed: an interactive variant with an empty action behaves as flat.
    return options_.variant == AppSurfaceVariant::interactive && static_cast<bool>(options_.onTap);
}

QColor AppSurface::targetBackground() const
{
    const AppColorTokens& colors = AppTheme::instance().appColors();
    if (isInteractive() && hovered_) {
        return colors.surfaceSubtle;
    }
    // A raised surface uses the elevated colour; flat and interactive ones use the plain surface
    // colour.
    return options_.variant == AppSurfaceVariant::raised ? colors.surfaceElevated : colors.surface;
}

QColor AppSurface::targetBorder() const
{
    const AppColorTokens& colors = AppTheme::instance().appColors();
    // Selection shows the ring colour even on a non-interactive surface, but only at the 1 px
    // width from borderWidth.
    return (isInteractive() && focusShown_) || options_.selected ? colors.ring : colors.border;
}

int AppSurface::borderWidth() const
{
    return isInteractive() && focusShown_ ? 2 : 1;
}

void AppSurface::applyInteraction()
{
    const bool interactive = isInteractive();
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
    declareControl(*this, interactive);
    if (interactive) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
        // A surface that loses its action also drops any hover or focus highlight it showed.
        hovered_ = false;
        focusShown_ = false;
    }
    animateTo();
}

void AppSurface::animateTo()
{
    // Starting from the painted colours lets an interrupted fade continue from where it stands
    // instead of jumping.
    fromBackground_ = background_;
    fromBorder_ = border_;
    animation_->stop();
    if (fromBackground_ == targetBackground() && fromBorder_ == targetBorder()) {
        update();
        return;
    }
    animation_->start();
}

void AppSurface::paintEvent(QPaintEvent*)
{
    const AppColorTokens& colors = AppTheme::instance().appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (options_.variant == AppSurfaceVariant::raised) {
        // An opaque background is filled over the shadow's middle by paintAppBox, so the painter
        // may skip it; a translucent one would show it.
        paintAppShadows(painter, box, kRadiusSurface, AppElevationTokens::resolve(AppElevation::raised, colors),
                        background_.alpha() == 255 ? AppShadowMiddle::hidden : AppShadowMiddle::painted);
    }
    paintAppBox(painter, rect(), kRadiusSurface, background_, border_, borderWidth());
}

void AppSurface::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (isInteractive()) {
        hovered_ = true;
        animateTo();
    }
}

void AppSurface::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Leaving cancels a pending press, so a drag out and back in does not tap.
    pressed_ = false;
    if (hovered_) {
        hovered_ = false;
        animateTo();
    }
}

void AppSurface::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Only the keyboard shows the ring: a click focuses without it.
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // A later focus that is not by Tab or Backtab, such as a click, clears a ring that keyboard
    // focus had shown.
    if (isInteractive() && byKeyboard != focusShown_) {
        focusShown_ = byKeyboard;
        animateTo();
    }
}

void AppSurface::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (focusShown_) {
        focusShown_ = false;
        animateTo();
    }
}

void AppSurface::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Held keys send auto-repeated presses, each of which taps again.
    if (isInteractive() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppSurface::mousePressEvent(QMouseEvent* event)
{
    // A press only arms the tap; the action runs on the matching release.
    if (isInteractive() && event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AppSurface::mouseReleaseEvent(QMouseEvent* event)
{
    // The press is cleared on every release, whichever button it is.
    const bool wasPressed = std::exchange(pressed_, false);
    if (wasPressed && isInteractive() && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint())) {
        event->accept();
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AppSurface::tap()
{
    // The action may replace or delete this surface; take a copy first.
    const std::function<void()> onTap = options_.onTap;
    if (onTap) {
        onTap();
    }
}

}  // namespace ferrolin
