/*
 * Builds the design system's feedback widgets: a status pill, a tinted banner, an empty-state
 * block and pulsing loading bars. The badge and the skeleton paint themselves and read theme
 * colours at paint time. The banner and the empty state put labels and icon views into layouts,
 * and only the banner paints its own tinted box. Tone colours come from toneColors() applied to
 * the current theme tokens. The banner and the skeleton announce themselves as live regions each
 * time they are shown, and the skeleton's animation repaints it on every value change.
 */
#include "ui/design_system/app_feedback.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "ui/design_system/accessibility_settings.h"
#include "ui/design_system/app_box_painter.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/flow_layout.h"

namespace ferrolin {
namespace {

// Badge geometry.
constexpr int kBadgePadX = 8;
// With kBadgePadX these lay out the pill: padding, a 14 px icon, a 4 px gap, then the label; the
// height is the taller of icon and caption line plus 4 px above and below.
constexpr int kBadgePadY = 4;
constexpr int kBadgeIcon = 14;
constexpr int kBadgeGap = 4;

// Skeleton geometry and pulse.
constexpr int kBarHeight = 52;
// Bar i starts at i × (52 + 12) = i × 64, e.g. the third bar (index 2) at 128.
constexpr int kBarGap = 12;
// One sweep of the pulse lasts 900 ms, so fading out and back takes 1800 ms.
constexpr int kPulseMs = 900;
// Opacity used when there is no pulse; it equals the top of the pulse's 0.45–0.70 range.
constexpr qreal kRestingOpacity = 0.7;

}  // namespace

AppStatusBadge::AppStatusBadge(const QString& label, AppIconRole icon, AppStatusTone tone, QWidget* parent)
    : QWidget(parent)
    , label_(label)
    , icon_(icon)
    , tone_(tone)
{
    setObjectName(QStringLiteral("appStatusBadge"));
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Colours are read from the theme in paintEvent(), so a theme change needs only a repaint.
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
}

QSize AppStatusBadge::sizeHint() const
{
    const AppTextStyle caption = AppTheme::instance().appCaption();
    const QFontMetrics metrics(caption.font);
    const int height = std::max(kBadgeIcon, metrics.height()) + 2 * kBadgePadY;
    // Padding on both sides, icon, gap and the label's advance plus one pixel. At this width
    // paintEvent()'s text box is advance + 1 wide, so the label is not elided.
    return {2 * kBadgePadX + kBadgeIcon + kBadgeGap + metrics.horizontalAdvance(label_) + 1, height};
}

QSize AppStatusBadge::minimumSizeHint() const
{
    // Only padding and icon: below the preferred width the label elides down to nothing before the
    // icon is cut.
    return {2 * kBadgePadX + kBadgeIcon, sizeHint().height()};
}

void AppStatusBadge::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::instance();
    const AppToneColors colors = toneColors(tone_, theme.appColors());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset by half a pixel centres the 1 px border on whole pixels and keeps it inside the
    // widget.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Capped at half the height so the ends are full semicircles whatever kRadiusPill is.
    const qreal radius = std::min<qreal>(kRadiusPill, pill.height() / 2);
    painter.setPen(QPen(withAlpha(colors.color, 0.28), 1));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(pill, radius, radius);
    // Centred vertically, possibly on a half pixel: a 25 px badge puts the icon at 5.5, and
    // AppIcon::paint then strokes it directly instead of using a cached image.
    const qreal iconTop = (height() - kBadgeIcon) / 2.0;
    AppIcon::paint(painter, QRectF(kBadgePadX, iconTop, kBadgeIcon, kBadgeIcon), icon_, colors.color);
    const AppTextStyle caption = theme.appCaption();
    painter.setFont(caption.font);
    painter.setPen(colors.color);
    const int textLeft = kBadgePadX + kBadgeIcon + kBadgeGap;
    // The label box runs from after the gap to the right padding; its width is clamped to zero
    // when the widget is narrower than its minimum hint.
    const QRect textRect(textLeft, 0, std::max(0, width() - textLeft - kBadgePadX), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(label_, Qt::ElideRight, textRect.width()));
}

// announcement_ joins title and message as "title. message", or holds the title alone when the
// message is empty.
AppInlineBanner::AppInlineBanner(const QString& title, const QString& message, AppStatusTone tone, QWidget* action,
                                 QWidget* parent)
    : QWidget(parent)
    , tone_(tone)
    , announcement_(message.isEmpty() ? title : title + QStringLiteral(". ") + message)
{
    setObjectName(QStringLiteral("appInlineBanner"));
    setAccessibleName(title);
    setAccessibleDescription(message);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    // The colour is given as a function of the colour tokens rather than as a fixed colour, so it
    // is worked out from whatever tokens it is called with.
    row->addWidget(new AppIconView(toneIcon(tone), 20,
                                   [tone](const AppColorTokens& tokens) { return toneColors(tone, tokens).color; }),
                   0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    QLabel* titleLabel
        = styledLabel(title, AppTextRole{&AppTypography::bodyStrong, [tone](const AppColorTokens& tokens) {
                                             return toneColors(tone, tokens).color;
                                         }});
    titleLabel->setObjectName(QStringLiteral("bannerTitle"));
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    // A banner that says everything in its title has no message line under it.
    if (!message.isEmpty()) {
        column->addSpacing(4);
        QLabel* messageLabel = styledLabel(message, AppTextRole{&AppTypography::body});
        messageLabel->setObjectName(QStringLiteral("bannerMessage"));
        messageLabel->setWordWrap(true);
        column->addWidget(messageLabel);
    }
    // The action goes below the text, left-aligned; it becomes a child of the banner once the
    // column joins the row.
    if (action != nullptr) {
        column->addSpacing(12);
        column->addWidget(action, 0, Qt::AlignLeft);
    }
    // Stretch 1 gives the text column all the width the icon does not take.
    row->addLayout(column, 1);
}

void AppInlineBanner::paintEvent(QPaintEvent*)
{
    const AppToneColors colors = toneColors(tone_, AppTheme::instance().appColors());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills the whole widget with the tone's surface colour and passes the tone colour at 30 %
    // alpha as the other colour, with kRadiusSurface corners.
    paintAppBox(painter, rect(), kRadiusSurface, colors.surface, withAlpha(colors.color, 0.30), 1);
}

void AppInlineBanner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The base event runs first, then the announcement, on every show, not only the first.
    announceLiveRegion(this);
}

AppEmptyState::AppEmptyState(AppIconRole icon, const QString& title, const QString& message, QPushButton* action,
                             QPushButton* secondaryAction, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appEmptyState"));
    auto* outer = new QVBoxLayout(this);
    // 32 px above and below and none at the sides; the width limit is left to AppPageConstraints.
    outer->setContentsMargins(0, 32, 0, 32);
    auto* block = new QWidget;
    outer->addWidget(new AppPageConstraints(block, true, false));
    auto* column = appColumn(block);
    column->addWidget(new AppIconView(icon, 40, tokenColor(&AppColorTokens::mutedForeground)), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    QLabel* titleLabel = styledLabel(title, AppTextRole{&AppTypography::sectionTitle});
    titleLabel->setObjectName(QStringLiteral("emptyStateTitle"));
    titleLabel->setAlignment(Qt::AlignHCenter);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    // A title that says it all stands alone, without an empty line under it.
    if (!message.isEmpty()) {
        column->addSpacing(8);
        QLabel* messageLabel
            = styledLabel(message, AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground)});
        messageLabel->setObjectName(QStringLiteral("emptyStateMessage"));
        messageLabel->setAlignment(Qt::AlignHCenter);
        messageLabel->setWordWrap(true);
        column->addWidget(messageLabel);
    }
    // The button row exists only when at least one button is given; otherwise buttons_ stays null
    // and buttonRow() returns null.
    if (action != nullptr || secondaryAction != nullptr) {
        column->addSpacing(24);
        buttons_ = new QWidget;
        buttons_->setObjectName(QStringLiteral("emptyStateButtons"));
        auto* flow = new FlowLayout(buttons_);
        flow->setRowAlignment(Qt::AlignHCenter);
        // Added secondary first, then primary; a null in either place is skipped.
        for (QPushButton* button : {secondaryAction, action}) {
            if (button != nullptr) {
                flow->addWidget(button);
            }
        }
        column->addWidget(buttons_);
    }
}

// A negative line count is clamped to zero bars.
AppSkeleton::AppSkeleton(const QString& semanticLabel, int lineCount, QWidget* parent)
    : QWidget(parent)
    , lineCount_(std::max(0, lineCount))
{
    setObjectName(QStringLiteral("appSkeleton"));
    setAccessibleName(semanticLabel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Under reduced motion at construction no animation is made at all, and pulse_ stays null.
    if (!AccessibilitySettings::reduceMotion()) {
        pulse_ = new QVariantAnimation(this);
        pulse_->setStartValue(0.0);
        pulse_->setEndValue(1.0);
        pulse_->setDuration(kPulseMs);
        pulse_->setEasingCurve(QEasingCurve::InOutSine);
        // Back and forth: every second run goes the other way.
        connect(pulse_, &QVariantAnimation::finished, this, [this] {
            // Flipping direction on each finish makes the value sweep 0→1→0 without end, 900 ms
            // per sweep.
            pulse_->setDirection(pulse_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                    : QAbstractAnimation::Forward);
            pulse_->start();
        });
        // Every step of the animation repaints the widget.
        connect(pulse_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        pulse_->start();
    }
}

void AppSkeleton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    announceLiveRegion(this);
}

qreal AppSkeleton::barOpacity() const
{
    // Checked again at paint time, so turning reduced motion on after construction freezes the
    // bars at 0.7 even while the animation still runs.
    if (pulse_ == nullptr || AccessibilitySettings::reduceMotion()) {
        return kRestingOpacity;
    }
    // Maps the pulse's 0..1 onto 0.45..0.70; halfway, 0.5 gives 0.575.
    return 0.45 + 0.25 * pulse_->currentValue().toReal();
}

bool AppSkeleton::isAnimating() const
{
    // False when no animation was made because of reduced motion.
    return pulse_ != nullptr && pulse_->state() == QAbstractAnimation::Running;
}

QRect AppSkeleton::barRect(int index) const
{
    // Odd bars are 72 % wide: for a widget 400 wide, even bars are 400 and odd bars 288.
    const int barWidth = index % 2 == 1 ? static_cast<int>(width() * 0.72) : width();
    // In right-to-left layouts the short bars hug the right edge: 400 − 288 = 112.
    const int left = layoutDirection() == Qt::RightToLeft ? width() - barWidth : 0;
    return {left, index * (kBarHeight + kBarGap), barWidth, kBarHeight};
}

QSize AppSkeleton::sizeHint() const
{
    // The height counts the gap after the last bar too: 3 lines give 192.
    return {320, lineCount_ * (kBarHeight + kBarGap)};
}

void AppSkeleton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(AppTheme::instance().appColors().borderStrong, barOpacity()));
    for (int index = 0; index < lineCount_; ++index) {
        const QRect bar = barRect(index);
        // Tops only grow, so the first bar starting below the widget ends the loop; a bar only
        // partly inside is drawn and clipped.
        if (bar.top() >= height()) {
            break;
        }
        painter.drawRoundedRect(bar, kRadiusControl, kRadiusControl);
    }
}

}  // namespace ferrolin
