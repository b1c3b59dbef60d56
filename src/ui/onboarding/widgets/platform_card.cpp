/*
 * Builds a store card: a tinted tile with the logo, a title over a wrapping subtitle, and a state
 * mark, all inside an interactive AppSurface whose tap calls the content's onTap when one is set.
 * setState updates the subtitle and selection, and rebuilds the mark only when selected or
 * connected changes; a theme change rebuilds it too, because the mark's colour is fixed when it is
 * built. The card keeps a kGlow margin around the surface, which paintEvent fills with a
 * success-coloured glow while the store is connected.
 */
#include "ui/onboarding/widgets/platform_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/widgets/platform_logo.h"

namespace ferrolin {

namespace {

// The margin around the surface in pixels, and also the number of glow rings painted in it.
constexpr int kGlow = 6;

}  // namespace

PlatformCard::PlatformCard(Content content, QWidget* parent)
    : QWidget(parent)
    , content_(std::move(content))
    , surface_(nullptr)
    , subtitle_(nullptr)
    , markHolder_(nullptr)
{
    auto* body = new QWidget;
    QHBoxLayout* row = appRow(body, 14);
    auto* tile = new QWidget(body);
    tile->setObjectName(QStringLiteral("platform-card-tile"));
    tile->setFixedSize(44, 44);
    // The accent at 14% alpha, written as #AARRGGBB so that the alpha reaches the stylesheet.
    const QColor tint = withAlpha(content_.accent, 0.14);
    tile->setStyleSheet(QStringLiteral("QWidget#platform-card-tile { background: %1; border-radius: 11px; }")
                            .arg(tint.name(QColor::HexArgb)));
    appRow(tile)->addWidget(new PlatformLogo(content_.logo, 24, content_.accent, content_.title, tile), 0,
                            Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto* texts = new QWidget(body);
    QVBoxLayout* column = appColumn(texts, 2);
    column->addWidget(styledLabel(content_.title, AppTextRole{.style = &AppTypography::bodyStrong}, texts));
    subtitle_ = styledLabel(QString(), AppTextRole{.color = tokenColor(&AppColorTokens::mutedForeground)}, texts);
    subtitle_->setObjectName(QStringLiteral("platform-card-subtitle"));
    subtitle_->setWordWrap(true);
    column->addWidget(subtitle_);
    row->addWidget(texts, 1, Qt::AlignVCenter);

    markHolder_ = new QWidget(body);
    markHolder_->setFixedSize(22, 22);
    // The holder only needs a layout for rebuildMark to add into; the layout itself is not kept.
    static_cast<void>(appRow(markHolder_));
    row->addWidget(markHolder_, 0, Qt::AlignVCenter);

    surface_ = new AppSurface(body,
                              {.variant = AppSurfaceVariant::interactive,
                               .padding = QMargins(16, 14, 16, 14),
                               .onTap = [this] { tap(); },
                               .semanticLabel = content_.title});
    QVBoxLayout* outer = appColumn(this);
    outer->setContentsMargins(kGlow, kGlow, kGlow, kGlow);
    outer->addWidget(surface_);
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, [this] { rebuildMark(); });
    rebuildMark();
}

void PlatformCard::setState(const QString& subtitle, bool selected, bool connected)
{
    subtitle_->setText(subtitle);
    // The subtitle and the surface selection are set on every call, while the mark and the glow
    // are redone only on a change.
    const bool changed = selected != selected_ || connected != connected_;
    selected_ = selected;
    connected_ = connected;
    surface_->setSelected(selected);
    if (changed) {
        rebuildMark();
        update();
    }
}

QString PlatformCard::subtitle() const
{
    return subtitle_->text();
}

AppIconRole PlatformCard::stateMark() const
{
    return connected_ ? AppIconRole::check : AppIconRole::chevronRight;
}

void PlatformCard::tap()
{
    if (content_.onTap) {
        content_.onTap();
    }
}

void PlatformCard::rebuildMark()
{
    // Each rebuild replaces the previous mark view with a new one.
    delete mark_;
    const AppColorTokens& colors = AppTheme::instance().appColors();
    // Connected wins over selected: a card that is both shows the success colour with the check.
    const QColor color = connected_ ? colors.success : selected_ ? content_.accent : colors.mutedForeground;
    // The colour callback ignores the tokens it is given and returns the colour captured here,
    // which is why a theme change must rebuild the mark.
    mark_ = new AppIconView(
        stateMark(), 20, [color](const AppColorTokens&) { return color; }, markHolder_);
    mark_->setObjectName(connected_ ? QStringLiteral("platform-card-check") : QStringLiteral("platform-card-chevron"));
    markHolder_->layout()->addWidget(mark_);
}

void PlatformCard::paintEvent(QPaintEvent*)
{
    if (!connected_) {
        return;
    }
    // The soft glow of a connected store, around the card.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor success = AppTheme::instance().appColors().success;
    const QRectF card = QRectF(surface_->geometry());
    // Six rounded rectangles at 0.05 alpha, each 1 px larger than the next with radii growing from
    // 10, are drawn from the outside in; where all six overlap next to the card, the glow reaches
    // about 0.26 alpha.
    for (int ring = kGlow; ring >= 1; --ring) {
        QColor glow = success;
        glow.setAlphaF(0.05F);
        painter.setBrush(glow);
        painter.drawRoundedRect(card.adjusted(-ring, -ring, ring, ring), 10 + ring, 10 + ring);
    }
}

}  // namespace ferrolin
