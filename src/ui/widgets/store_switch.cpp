/*
 * Draws the two-segment store switch and keeps the choice in the switch rather than in the
 * buttons. Each StoreSwitchSegment is a checkable button that paints its own frame, fill, focus
 * ring, store mark and elided name. StoreSwitch lays the two in a row above a hidden note line. A
 * click goes through the switch's handler, which calls present() to set platform_, busy_ and both
 * checked states, and reports the store through onChanged_ only when it changed and the switch is
 * not busy. setUnavailable disables one segment and shows its reason in the note.
 */
#include "ui/widgets/store_switch.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/widgets/platform_logo.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

constexpr int kSegmentHeight = 40;
constexpr int kMaximumWidth = 480;
constexpr int kMarkSize = 18;
constexpr int kMarkGap = 8;
constexpr int kSidePadding = 12;
// Alpha of the primary colour that fills the chosen segment.
constexpr qreal kChosenTint = 0.10;
constexpr qreal kDisabledOpacity = 0.5;

}  // namespace

StoreSwitchSegment::StoreSwitchSegment(StorePlatform platform, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , platform_(platform)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    // Not auto-exclusive: present() sets both checked states itself, so neither segment unchecks
    // the other on its own.
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StoreSwitchSegment::sizeHint() const
{
    // Measured in the chosen segment's bolder face, so that choosing it cuts nothing.
    const QFont font = AppTheme::instance().appBodyStrong().font;
    // The extra pixel matches the one added to the text rectangle in paintEvent. For example, 60
    // px of text gives a hint of 24 + 18 + 8 + 61 = 111 × 40.
    const int textWidth = QFontMetrics(font).horizontalAdvance(text()) + 1;
    return {2 * kSidePadding + kMarkSize + kMarkGap + textWidth, kSegmentHeight};
}

QSize StoreSwitchSegment::minimumSizeHint() const
{
    // Two equal stretches would otherwise give the longer name less than it needs.
    return sizeHint();
}

void StoreSwitchSegment::paintEvent(QPaintEvent*)
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        // A disabled segment (see setUnavailable) is drawn whole at half opacity, frame, mark and
        // text alike.
        painter.setOpacity(kDisabledOpacity);
    }
    const bool chosen = isChecked();
    // The half-pixel inset puts the 1 px border on whole pixels, so it stays sharp with
    // antialiasing.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(chosen ? tokens.primary : tokens.borderStrong, 1));
    painter.setBrush(chosen ? withAlpha(tokens.primary, kChosenTint)
                            : (underMouse() ? tokens.surfaceSubtle : tokens.surface));
    painter.drawRoundedRect(frame, kRadiusControl, kRadiusControl);
    if (hasFocus()) {
        // The focus ring is drawn over the frame, 1 px inside the edge, in the theme's ring
        // colour.
        painter.setPen(QPen(tokens.ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadiusControl, kRadiusControl);
    }

    const AppTextStyle style = chosen ? AppTheme::instance().appBodyStrong() : AppTheme::instance().appBody();
    const QFontMetrics metrics(style.font);
    // Room left for the name; a segment narrower than its hint elides it, e.g. a 100 px segment
    // leaves 100 - 24 - 18 - 8 = 50 px.
    const int room = width() - 2 * kSidePadding - kMarkSize - kMarkGap;
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, std::max(0, room));
    const int contentWidth = kMarkSize + kMarkGap + metrics.horizontalAdvance(shown);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // The mark and name are centred as one block but never start within the side padding, e.g. a
    // 200 px segment with 80 px of content starts at 60.
    const int start = std::max(kSidePadding, (width() - contentWidth) / 2);
    // Right to left, the mark sits at the mirrored end and the text begins at start instead.
    const int markLeft = rightToLeft ? width() - start - kMarkSize : start;
    const QRectF mark(markLeft, (height() - kMarkSize) / 2.0, kMarkSize, kMarkSize);
    const PlatformLogoType type
        = platform_ == StorePlatform::apple ? PlatformLogoType::apple : PlatformLogoType::google;
    painter.save();
    painter.translate(mark.topLeft());
    // Scales the logo path from a 24-unit box to the 18 px mark.
    painter.scale(kMarkSize / 24.0, kMarkSize / 24.0);
    painter.setPen(Qt::NoPen);
    // The apple mark takes the foreground colour, and any other platform takes kGooglePlayGreen.
    painter.setBrush(type == PlatformLogoType::apple ? tokens.foreground : kGooglePlayGreen);
    painter.drawPath(PlatformLogo::path(type));
    painter.restore();

    const int textLeft = rightToLeft ? start : markLeft + kMarkSize + kMarkGap;
    const QRect textRect(textLeft, 0, metrics.horizontalAdvance(shown) + 1, height());
    painter.setFont(style.font);
    painter.setPen(chosen ? tokens.foreground : tokens.mutedForeground);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

StoreSwitch::StoreSwitch(const Localization& localization, const QString& namePrefix,
                         std::function<void(StorePlatform)> onChanged, QWidget* parent)
    : QWidget(parent)
    , onChanged_(std::move(onChanged))
    , apple_(new StoreSwitchSegment(StorePlatform::apple, localization.tr(LocalizationKeys::appStore)))
    , google_(new StoreSwitchSegment(StorePlatform::google, localization.tr(LocalizationKeys::playStore)))
{
    setObjectName(namePrefix + QStringLiteral("switch"));
    // Two segments of a readable width, not a bar across a wide page.
    setMaximumWidth(kMaximumWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    column->addLayout(row);
    // Stays hidden until setUnavailable gives it text.
    note_ = styledLabel(QString(), AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
    note_->setObjectName(namePrefix + QStringLiteral("note"));
    note_->setWordWrap(true);
    note_->hide();
    column->addWidget(note_);
    for (StoreSwitchSegment* segment : {apple_, google_}) {
        segment->setObjectName(
            namePrefix
            + (segment->platform() == StorePlatform::apple ? QStringLiteral("apple") : QStringLiteral("google")));
        // Equal stretch gives both segments the same width; their minimumSizeHint keeps the longer
        // name whole.
        row->addWidget(segment, 1);
        connect(segment, &QAbstractButton::clicked, this, [this, segment] {
            // The segments show the switch's choice, never their own toggle.
            const StorePlatform chosen = segment->platform();
            // A click always toggles the button's own checked state, so a refused click only
            // restores it. For example, clicking the chosen apple segment unchecks it, and
            // present(apple) checks it again without reporting anything.
            if (busy_ || chosen == platform_) {
                present(platform_, busy_);
                return;
            }
            // Presented before the callback, so platform() already returns the new store inside
            // onChanged_.
            present(chosen, busy_);
            if (onChanged_) {
                onChanged_(chosen);
            }
        });
    }
    // Starts on the apple store; the constructor reports nothing.
    present(StorePlatform::apple);
}

void StoreSwitch::present(StorePlatform platform, bool busy)
{
    // Only sets state and checked marks; onChanged_ is never called from here.
    platform_ = platform;
    busy_ = busy;
    apple_->setChecked(platform == StorePlatform::apple);
    google_->setChecked(platform == StorePlatform::google);
}

void StoreSwitch::setUnavailable(StorePlatform platform, const QString& note)
{
    StoreSwitchSegment* shown = segment(platform);
    shown->setToolTip(note);
    // A disabled segment emits no clicks, so the click handler never sees this store.
    shown->setEnabled(false);
    // The note reads "<segment name> · <note>". A second call replaces the note with the later
    // store's text.
    note_->setText(shown->text() + QStringLiteral(" · ") + note);
    note_->show();
}

StoreSwitchSegment* StoreSwitch::segment(StorePlatform platform) const
{
    // Any platform other than apple maps to the google segment.
    return platform == StorePlatform::apple ? apple_ : google_;
}

}  // namespace ferrolin
