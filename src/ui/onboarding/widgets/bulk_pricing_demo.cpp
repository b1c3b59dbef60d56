/*
 * Paints one frame of a looping bulk-pricing animation on a raised card. The time from the base
 * class, t(), which cycles every kBulkPricingCycleMs, goes to bulkPricingFrame. That call returns
 * the selected row count, a progress value, a completion flag, and for each row whether it was
 * updated and its price-change amount. paintEvent draws, in order, a toolbar with a count and
 * state icon, a sync status row with a spinner or check mark and a progress bar, and then the
 * three product rows between them. visibleKeys describes the same frame as text: the object name
 * followed by one selection word per row.
 */
#include "ui/onboarding/widgets/bulk_pricing_demo.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "logic/onboarding/onboarding_timelines.h"
#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_theme.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Indexed by the same row number as kBulkDemoProducts when the row names are drawn.
constexpr std::array<LocalizationKeys, 3> kProductNames{LocalizationKeys::onboardingBulkProductMonthly,
                                                        LocalizationKeys::onboardingBulkProductYearly,
                                                        LocalizationKeys::onboardingBulkProductLifetime};
constexpr qreal kPadding = 16;
constexpr qreal kRowHeight = 48;
constexpr qreal kRowGap = 8;

}  // namespace

BulkPricingDemo::BulkPricingDemo(const Localization& localization, QWidget* parent)
    : OnboardingDemo(localization, kBulkPricingCycleMs, parent)
{
    setObjectName(QStringLiteral("bulk-pricing-demo"));
    // The intro page's placeDemo reads this maximum and never makes the demo larger than 560×400.
    setMaximumSize(560, 400);
}

QString BulkPricingDemo::price(std::size_t row, bool updated)
{
    // at() throws std::out_of_range for a row outside kBulkDemoProducts.
    const BulkDemoProduct& product = kBulkDemoProducts.at(row);
    return formatCurrency(kBulkDemoCurrency, updated ? product.newPrice : product.oldPrice);
}

QStringList BulkPricingDemo::visibleKeys() const
{
    const BulkPricingFrame frame = bulkPricingFrame(t());
    // Rows fill from the top: a selectedCount of 2 gives the name, then "selected", "selected",
    // "unselected".
    QStringList keys{objectName()};
    for (int row = 0; row < 3; ++row) {
        keys << (row < frame.selectedCount ? QStringLiteral("selected") : QStringLiteral("unselected"));
    }
    return keys;
}

void BulkPricingDemo::paintEvent(QPaintEvent*)
{
    const BulkPricingFrame frame = bulkPricingFrame(t());
    const AppColorTokens& colors = AppTheme::instance().appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Laid out left to right, read from the right in Arabic and Hebrew.
    demo_paint::mirrorForReading(painter, *this);
    // Leaves 4 px at each side, 2 px above and 6 px below the card inside the widget.
    const QRectF card = QRectF(rect()).adjusted(4, 2, -4, -6);
    demo_paint::raisedCard(painter, card, 12, colors);
    const QRectF inner = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);

    // Toolbar: icon tile, title over "n / 3 selected", and the state icon.
    const QRectF tile(inner.left(), inner.top(), 36, 36);
    demo_paint::box(painter, tile, 9, withAlpha(colors.primary, 0.12), Qt::transparent);
    demo_paint::icon(painter, tile.adjusted(9, 9, -9, -9), AppIconRole::apps, colors.primary);
    const QRectF stateIcon(inner.right() - 24, inner.top() + 6, 24, 24);
    const qreal textLeft = tile.right() + 12;
    // The title column runs from 12 px past the icon tile to 8 px before the state icon.
    const qreal textWidth = stateIcon.left() - 8 - textLeft;
    demo_paint::text(painter, QRectF(textLeft, inner.top(), textWidth, 19),
                     localization().tr(LocalizationKeys::onboardingBulkProducts), 15, QFont::DemiBold,
                     colors.foreground);
    // For example, "2 / 3 " followed by the translated word for selected.
    demo_paint::text(painter, QRectF(textLeft, inner.top() + 19, textWidth, 17),
                     QString::number(frame.selectedCount) + QStringLiteral(" / 3 ")
                         + localization().tr(LocalizationKeys::onboardingBulkSelected),
                     12, QFont::Normal, colors.mutedForeground);
    // A green check in a round box once the frame is complete; until then, a muted running icon.
    if (frame.complete) {
        demo_paint::box(painter, stateIcon, 12, colors.success, Qt::transparent);
        demo_paint::checkMark(painter, stateIcon.adjusted(5, 5, -5, -5), Qt::white);
    } else {
        demo_paint::icon(painter, stateIcon.adjusted(2, 2, -2, -2), AppIconRole::running, colors.mutedForeground);
    }

    // Sync status at the bottom.
    const QRectF status(inner.left(), inner.bottom() - 40, inner.width(), 40);
    // The status background switches to the success surface once the frame is complete.
    demo_paint::box(painter, status, 10, frame.complete ? colors.successSurface : colors.surfaceSubtle,
                    Qt::transparent);
    const QRectF statusIcon(status.left() + 12, status.center().y() - 9, 18, 18);
    if (frame.complete) {
        demo_paint::checkMark(painter, statusIcon, colors.success, 2.2);
    } else {
        painter.save();
        painter.translate(statusIcon.center());
        // Progress times 720 degrees gives two full turns over the progress range; at 0.25 the
        // icon is turned 180°.
        painter.rotate(frame.progress * 2 * 360);
        demo_paint::icon(painter, QRectF(-9, -9, 18, 18), AppIconRole::refresh, colors.primary);
        painter.restore();
    }
    // A 78×6 px bar, 12 px in from the right edge of the status row and centred vertically.
    const QRectF bar(status.right() - 12 - 78, status.center().y() - 3, 78, 6);
    // The label fills the gap from 10 px after the icon to 8 px before the bar.
    demo_paint::text(painter, QRectF(statusIcon.right() + 10, status.top(), bar.left() - statusIcon.right() - 18, 40),
                     localization().tr(frame.complete ? LocalizationKeys::onboardingBulkComplete
                                                      : LocalizationKeys::onboardingBulkUpdating),
                     13, QFont::Medium, frame.complete ? colors.success : colors.foreground);
    demo_paint::progressBar(painter, bar, frame.progress, frame.complete ? colors.success : colors.primary,
                            colors.border);

    // The rows, centred between the toolbar and the status.
    const qreal top = tile.bottom() + 12;
    // The rows block is 3 × 48 + 2 × 8 = 160 px. With top 100 and bottom 300, it starts at 100 +
    // (200 − 160) / 2 = 120. If the space is smaller than 160, it starts at top and runs past
    // bottom.
    const qreal bottom = status.top() - 12;
    const qreal rowsHeight = 3 * kRowHeight + 2 * kRowGap;
    qreal y = top + std::max(0.0, (bottom - top - rowsHeight) / 2);
    for (std::size_t row = 0; row < kBulkDemoProducts.size(); ++row, y += kRowHeight + kRowGap) {
        const bool selected = static_cast<int>(row) < frame.selectedCount;
        const QRectF rowBox(inner.left(), y, inner.width(), kRowHeight);
        demo_paint::box(painter, rowBox, 10, selected ? withAlpha(colors.primary, 0.06) : colors.surface,
                        selected ? withAlpha(colors.primary, 0.38) : colors.border);
        const QRectF check(rowBox.left() + 12, rowBox.center().y() - 11, 22, 22);
        if (selected) {
            demo_paint::box(painter, check, 11, colors.primary, Qt::transparent);
            demo_paint::checkMark(painter, check.adjusted(5, 5, -5, -5), Qt::white);
        } else {
            demo_paint::box(painter, check, 11, Qt::transparent, colors.borderStrong, 1.5);
        }
        // As wide as the longer of the row's prices in the user's locale, from 80 px on.
        QFont priceFont = painter.font();
        // The font matches the one used for the price text below, so the measured widths fit what
        // is drawn.
        priceFont.setPixelSize(14);
        priceFont.setWeight(QFont::DemiBold);
        const QFontMetricsF priceMetrics(priceFont);
        // The price width is the largest of 80 and each price's advance rounded up plus 2, capped
        // at half the row. Advances of 61.3 and 71.8 give 80; an advance of 95.2 gives 97.
        const qreal priceWidth
            = std::min(rowBox.width() / 2,
                       std::max({80.0, std::ceil(priceMetrics.horizontalAdvance(price(row, false))) + 2,
                                 std::ceil(priceMetrics.horizontalAdvance(price(row, true))) + 2}));
        const QRectF priceBox(rowBox.right() - 12 - priceWidth, rowBox.top(), priceWidth, kRowHeight);
        demo_paint::text(painter,
                         QRectF(check.right() + 12, rowBox.top(), priceBox.left() - check.right() - 16, kRowHeight),
                         localization().tr(kProductNames[row]), 14, QFont::Medium, colors.foreground);
        // An updated row fades in its new price in the success colour and lifts it into place.
        // Opacity equals change, and the shift down is (1 − change) × 6.3 px, so a change of 0.5
        // gives opacity 0.5 and a shift of 3.15 px.
        if (frame.updated[row]) {
            const double change = frame.priceChange[row];
            painter.save();
            painter.setOpacity(change);
            demo_paint::text(painter, priceBox.translated(0, (1 - change) * 0.35 * 18), price(row, true), 14,
                             QFont::DemiBold, colors.success, Qt::AlignRight | Qt::AlignVCenter);
            painter.restore();
        } else {
            // Rows not yet updated show the old price, fully opaque, in the foreground colour.
            demo_paint::text(painter, priceBox, price(row, false), 14, QFont::DemiBold, colors.foreground,
                             Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

}  // namespace ferrolin
