/*
 * Draws an animated phone screen that walks through automatic pricing. A product header is
 * followed by a base-price card that becomes selected, a suggest button, six territory rows that
 * swap the base price for a local one, an apply button, and two store status tiles.
 * pricingAutomationFrame(t()) turns the base class's time into per-element state: pressed,
 * selected, per-row updated and change amount, store status and screen opacity. paintEvent fits
 * the fixed 344×744 phone into the widget and clips to its screen. paintScreen stacks the top rows
 * downward, anchors the bottom rows to the screen's foot, and gives the territory card the space
 * between. visibleKeys reports the same states as names.
 */
#include "ui/onboarding/widgets/pricing_automation_demo.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "logic/flag_emoji.h"
#include "logic/onboarding/onboarding_timelines.h"
#include "ui/design_system/accessibility_settings.h"
#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_theme.h"
#include "ui/widgets/platform_logo.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The phone is designed in these units and scaled down uniformly to fit the widget, never up.
constexpr qreal kFrameWidth = 344;
constexpr qreal kFrameHeight = 744;
constexpr qreal kScreenInset = 7;
// Space from the screen's top to the first row, which leaves room below the notch.
constexpr qreal kTopInset = 44;
constexpr qreal kSide = 16;
constexpr qreal kGap = 10;

// Read as kTerritoryNames[row] alongside kAutomationDemoTerritories[row]. The two must keep the
// same order, and this array needs an entry for every row of that table.
constexpr std::array<LocalizationKeys, 6> kTerritoryNames{
    LocalizationKeys::onboardingDemoTurkey,    LocalizationKeys::onboardingDemoJapan,
    LocalizationKeys::onboardingDemoBrazil,    LocalizationKeys::onboardingDemoIndia,
    LocalizationKeys::onboardingDemoIndonesia, LocalizationKeys::onboardingDemoUnitedKingdom};

// The width a line of text takes in the painter's font at that size and weight, rounded up.
qreal textWidth(const QPainter& painter, const QString& text, int pixelSize, int weight)
{
    // Works on a copy of the painter's font, so measuring leaves the painter's state untouched.
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    // Rounded up, plus 2px of slack. For example, an advance of 41.3 gives 44.
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text)) + 2;
}

QString flag(const char* iso2)
{
    return QString::fromStdString(flagEmoji(iso2));
}

// A rectangle scaled about its centre.
QRectF pressed(const QRectF& rect, bool isPressed, qreal scale)
{
    // An unpressed rectangle comes back unchanged. A pressed 100×40 rectangle at 0.95 becomes
    // 95×38, shifted 2.5px and 1px so it keeps its centre.
    if (!isPressed) {
        return rect;
    }
    const QSizeF size = rect.size() * scale;
    return {rect.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

// The state of one full-width button. done replaces the label with the ready text and switches to
// success colours. enabled gives the primary fill, and with neither flag the button is muted.
struct ActionButton {
    QString label;
    AppIconRole icon;
    bool pressed;
    bool done;
    bool enabled;
};

void paintActionButton(QPainter& painter, const QRectF& area, const ActionButton& button, const AppColorTokens& colors,
                       const Localization& localization)
{
    const QRectF rect = pressed(area, button.pressed, 0.95);
    // A primary-tinted shadow 4px below is drawn only for an enabled, unfinished, unpressed
    // button. Pressing removes it while shrinking the button.
    if (!button.pressed && button.enabled && !button.done) {
        demo_paint::box(painter, rect.translated(0, 4), 10, withAlpha(colors.primary, 0.18), Qt::transparent);
    }
    QColor fill = colors.surfaceSubtle;
    QColor border = Qt::transparent;
    QColor ink = colors.foregroundSubtle;
    QString label = button.label;
    // done takes precedence over enabled, whatever enabled says.
    if (button.done) {
        fill = colors.successSurface;
        border = withAlpha(colors.success, 0.4);
        ink = colors.success;
        label = localization.tr(LocalizationKeys::onboardingDemoReady);
    } else if (button.enabled) {
        fill = colors.primary;
        ink = Qt::white;
    }
    demo_paint::box(painter, rect, 10, fill, border);
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    // The label is capped at the button width minus 48. The 24px for the 16px icon and its 8px gap
    // are added before centring, so icon and label are centred as one block. For example, a label
    // advance of 100 gives textWidth 102 and a block 126 wide, starting 63px left of centre.
    const qreal textWidth = std::min(rect.width() - 48, QFontMetricsF(font).horizontalAdvance(label) + 2);
    const qreal start = rect.center().x() - (textWidth + 24) / 2;
    const QRectF icon(start, rect.center().y() - 8, 16, 16);
    if (button.done) {
        demo_paint::checkMark(painter, icon, ink);
    } else {
        demo_paint::icon(painter, icon, button.icon, ink);
    }
    demo_paint::text(painter, QRectF(icon.right() + 8, rect.top(), textWidth, rect.height()), label, 14,
                     QFont::DemiBold, ink);
}

// Logo paths are drawn in a 24×24 unit box and scaled to the target rectangle. Save and restore
// keep the translate and scale local.
void paintLogo(QPainter& painter, const QRectF& rect, PlatformLogoType type, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    demo_paint::upright(painter, rect);
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 24, rect.height() / 24);
    painter.fillPath(PlatformLogo::path(type), color);
    painter.restore();
}

}  // namespace

PricingAutomationDemo::PricingAutomationDemo(const Localization& localization, QWidget* parent)
    : OnboardingDemo(localization, kPricingAutomationCycleMs, parent)
{
    setObjectName(QStringLiteral("pricing-automation-demo"));
}

void PricingAutomationDemo::startAnimation()
{
    // With reduced motion the demo stays on the single frame at kPricingAutomationReducedMotionT
    // instead of looping.
    if (AccessibilitySettings::reduceMotion()) {
        holdAt(kPricingAutomationReducedMotionT);
        return;
    }
    OnboardingDemo::startAnimation();
}

QString PricingAutomationDemo::oldPrice()
{
    // The base price, shown in every row that is not yet updated and struck through under each
    // updated price.
    return formatCurrency(kAutomationOldCurrency, kAutomationOldPrice);
}

QString PricingAutomationDemo::newPrice(std::size_t row)
{
    // at() checks the row against the territory table before it is used.
    const AutomationDemoTerritory& territory = kAutomationDemoTerritories.at(row);
    return formatCurrency(territory.currency, territory.newPrice);
}

// Starts with eight fixed keys, two of which name the base-price selection and the header state.
// Then, for each territory row, it adds three keys (updated, new and old price) once that row is
// updated, or otherwise one current-price key.
QStringList PricingAutomationDemo::visibleKeys() const
{
    const PricingAutomationFrame frame = pricingAutomationFrame(t());
    QStringList keys{objectName(),
                     QStringLiteral("base-price-card"),
                     frame.basePriceSelected ? QStringLiteral("base-price-selected")
                                             : QStringLiteral("base-price-unselected"),
                     QStringLiteral("suggest-prices-button"),
                     QStringLiteral("apply-updates-button"),
                     frame.headerSuccess ? QStringLiteral("header-success") : QStringLiteral("header-idle"),
                     QStringLiteral("app-store-status"),
                     QStringLiteral("play-store-status")};
    for (std::size_t row = 0; row < kAutomationDemoTerritories.size(); ++row) {
        const QString index = QString::number(row);
        if (frame.territoryUpdated[row]) {
            keys << QStringLiteral("territory-updated-") + index << QStringLiteral("territory-new-price-") + index
                 << QStringLiteral("territory-old-price-") + index;
        } else {
            keys << QStringLiteral("territory-current-price-") + index;
        }
    }
    return keys;
}

void PricingAutomationDemo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Laid out left to right, read from the right in Arabic and Hebrew.
    demo_paint::mirrorForReading(painter, *this);
    // The largest uniform scale that fits both sides, capped at 1. For a 400×500 widget the scale
    // is 500/744 ≈ 0.672, and the phone is centred with an x offset of (400 − 231.2)/2 ≈ 84.4.
    const qreal scale = std::min({1.0, width() / kFrameWidth, height() / kFrameHeight});
    painter.translate((width() - kFrameWidth * scale) / 2, (height() - kFrameHeight * scale) / 2);
    painter.scale(scale, scale);

    const QRectF body(0, 0, kFrameWidth, kFrameHeight);
    // Fixed dark colours for the phone's body, whatever the theme.
    demo_paint::box(painter, body, 46, QColor(0x12, 0x12, 0x14), QColor(0x3A, 0x3A, 0x3F), 2);
    const QRectF screen = body.adjusted(kScreenInset, kScreenInset, -kScreenInset, -kScreenInset);
    const PricingAutomationFrame frame = pricingAutomationFrame(t());
    // The screen content is clipped to the rounded screen and faded by the frame's screenOpacity.
    // The state is restored before the notch, so the notch is drawn unclipped and fully opaque.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(screen, 37, 37);
    painter.setClipPath(clip);
    painter.fillRect(screen, AppTheme::instance().appColors().background);
    painter.setOpacity(frame.screenOpacity);
    paintScreen(painter, screen);
    painter.restore();
    // The notch.
    demo_paint::box(painter, QRectF(body.center().x() - 48, screen.top() + 10, 96, 26), 13, QColor(0x05, 0x05, 0x06),
                    Qt::transparent);
}

void PricingAutomationDemo::paintScreen(QPainter& painter, const QRectF& screen) const
{
    const PricingAutomationFrame frame = pricingAutomationFrame(t());
    const AppColorTokens& colors = AppTheme::instance().appColors();
    const Localization& texts = localization();
    const qreal left = screen.left() + kSide;
    const qreal width = screen.width() - 2 * kSide;
    // A running y cursor. Each block below advances it by its own height plus a gap.
    qreal y = screen.top() + kTopInset;

    // Product header.
    const QRectF tile(left, y, 40, 40);
    // Once the header reaches success, the app icon tile turns into a success tile with a check
    // mark.
    if (frame.headerSuccess) {
        demo_paint::box(painter, tile, 10, colors.successSurface, Qt::transparent);
        demo_paint::checkMark(painter, tile.adjusted(10, 10, -10, -10), colors.success, 2.4);
    } else {
        demo_paint::box(painter, tile, 10, withAlpha(colors.primary, 0.12), Qt::transparent);
        demo_paint::icon(painter, tile.adjusted(10, 10, -10, -10), AppIconRole::apps, colors.primary);
    }
    demo_paint::text(painter, QRectF(tile.right() + 10, y, width - 50, 21),
                     texts.tr(LocalizationKeys::onboardingDemoProduct), 15, QFont::DemiBold, colors.foreground);
    demo_paint::text(painter, QRectF(tile.right() + 10, y + 21, width - 50, 19),
                     texts.tr(LocalizationKeys::onboardingDemoSubscription), 12, QFont::Normal, colors.mutedForeground);
    // The 40px tile plus the gap, with 4px extra before the base-price card.
    y += 40 + kGap + 4;

    // Base price card.
    const QRectF base = pressed(QRectF(left, y, width, 60), frame.basePricePressed, 0.97);
    if (frame.basePriceSelected) {
        demo_paint::box(painter, base, 12, colors.infoSurface, colors.primary, 1.5);
    } else {
        demo_paint::box(painter, base, 12, colors.surface, colors.border);
    }
    demo_paint::text(painter, QRectF(base.left() + 12, base.top(), 30, base.height()), flag("US"), 20, QFont::Normal,
                     colors.foreground);
    const qreal baseText = base.left() + 46;
    // The pill is as wide as its word in the user's language, after the check mark.
    const QString selected = texts.tr(LocalizationKeys::onboardingDemoSelected);
    // The pill holds the check mark (22px including left padding), the word, and 8px of right
    // padding, with a minimum of 76. A 40px word measures 42, which gives 72, so the pill is 76
    // wide.
    const qreal pillWidth = std::max(76.0, 22 + textWidth(painter, selected, 11, QFont::DemiBold) + 8);
    // When selected, the mark is the pill, 10px from the card's right edge. Otherwise it is a 14px
    // chevron 24px from the edge.
    const QRectF mark(base.right() - (frame.basePriceSelected ? pillWidth + 10 : 24), base.center().y() - 11,
                      frame.basePriceSelected ? pillWidth : 14, 22);
    const QString basePrice = oldPrice();
    // The price stands on the label's line, as wide as its text in the user's locale, so that the
    // country's name below has the whole width up to the mark.
    const qreal basePriceWidth = std::min((mark.left() - baseText) / 2, textWidth(painter, basePrice, 15, QFont::Bold));
    const QRectF price(mark.left() - 6 - basePriceWidth, base.top() + 8, basePriceWidth, 20);
    // The label gets the rest of the line, up to 6px before the price.
    demo_paint::text(painter, QRectF(baseText, base.top() + 8, price.left() - 6 - baseText, 20),
                     texts.tr(LocalizationKeys::onboardingDemoBasePrice), 11, QFont::Normal, colors.mutedForeground);
    demo_paint::fittedText(painter, QRectF(baseText, base.top() + 30, mark.left() - 6 - baseText, 20),
                           texts.tr(LocalizationKeys::onboardingDemoUnitedStates), 14, 11, QFont::DemiBold,
                           colors.foreground);
    demo_paint::text(painter, price, basePrice, 15, QFont::Bold,
                     frame.basePriceSelected ? colors.primary : colors.foreground, Qt::AlignRight | Qt::AlignVCenter);
    if (frame.basePriceSelected) {
        demo_paint::box(painter, mark, 11, colors.primary, Qt::transparent);
        demo_paint::checkMark(painter, QRectF(mark.left() + 6, mark.top() + 4, 14, 14), Qt::white, 1.8);
        demo_paint::text(painter, mark.adjusted(22, 0, -4, 0), selected, 11, QFont::DemiBold, Qt::white);
    } else {
        demo_paint::icon(painter, mark, AppIconRole::chevronRight, colors.mutedForeground);
    }
    y += 60 + kGap;

    paintActionButton(painter, QRectF(left, y, width, 40),
                      {texts.tr(LocalizationKeys::onboardingDemoSuggest), AppIconRole::strategies, frame.suggestPressed,
                       frame.suggestDone, true},
                      colors, texts);
    y += 40 + kGap;

    // The bottom rows first, so the territory card takes what is left.
    const qreal storeHeight = 56;
    const QRectF stores(left, screen.bottom() - 26 - storeHeight, width, storeHeight);
    const QRectF apply(left, stores.top() - kGap - 40, width, 40);
    const QRectF territories(left, y, width, apply.top() - kGap - y);

    demo_paint::box(painter, territories, 12, colors.surface, colors.border);
    const QRectF title(territories.left() + 12, territories.top() + 8, territories.width() - 44, 26);
    demo_paint::text(painter, title, texts.tr(LocalizationKeys::onboardingDemoTerritoryPrices), 13, QFont::DemiBold,
                     colors.foreground);
    if (frame.territoriesLoading) {
        // The spinner's phase is t() multiplied by the cycle length in seconds.
        demo_paint::spinner(painter, QRectF(territories.right() - 28, title.center().y() - 8, 16, 16), colors.primary,
                            t() * kPricingAutomationCycleMs / 1000.0);
    }
    const qreal rowsTop = title.bottom() + 4;
    // Six rows share the card below the title, leaving 6px at the bottom, and no row is taller
    // than 44px. At design size this is (589 − 263)/6 ≈ 54.3, so each row is 44.
    const qreal rowHeight = std::min(44.0, (territories.bottom() - 6 - rowsTop) / 6);
    // One price column for all rows, as wide as the longest price in the user's locale needs,
    // leaving the territory names at least half the row.
    qreal pricesWidth = textWidth(painter, basePrice, 13, QFont::Medium);
    for (std::size_t row = 0; row < kAutomationDemoTerritories.size(); ++row) {
        pricesWidth = std::max(pricesWidth, textWidth(painter, newPrice(row), 13, QFont::DemiBold));
    }
    // Capped at half the row width, so the territory names keep at least the other half.
    pricesWidth = std::min(pricesWidth, (territories.width() - 24) / 2);
    for (std::size_t row = 0; row < kAutomationDemoTerritories.size(); ++row) {
        const AutomationDemoTerritory& territory = kAutomationDemoTerritories[row];
        const QRectF line(territories.left() + 12, rowsTop + static_cast<qreal>(row) * rowHeight,
                          territories.width() - 24, rowHeight);
        // Separators go between rows only, not above the first.
        if (row > 0) {
            painter.setPen(QPen(colors.border, 1));
            painter.drawLine(line.topLeft(), line.topRight());
        }
        demo_paint::text(painter, QRectF(line.left(), line.top(), 28, rowHeight), flag(territory.iso2), 17,
                         QFont::Normal, colors.foreground);
        // The price column ends 22px before the row's right edge, which leaves room for the 14px
        // check.
        const QRectF prices(line.right() - 22 - pricesWidth, line.top(), pricesWidth, rowHeight);
        demo_paint::fittedText(painter,
                               QRectF(line.left() + 32, line.top(), prices.left() - line.left() - 36, rowHeight),
                               texts.tr(kTerritoryNames[row]), 13, 10, QFont::Normal, colors.foreground);
        const QRectF check(line.right() - 16, line.center().y() - 7, 14, 14);
        // Rows not yet updated show only the base price and skip the rest of the loop.
        if (!frame.territoryUpdated[row]) {
            demo_paint::text(painter, prices, basePrice, 13, QFont::Medium, colors.foreground,
                             Qt::AlignRight | Qt::AlignVCenter);
            continue;
        }
        const double change = frame.territoryChange[row];
        painter.save();
        // Multiplying with the current opacity keeps the screen's own fade in effect.
        painter.setOpacity(painter.opacity() * change);
        // The new and old prices rise into place as the change grows. With a 44px row and a change
        // of 0.5, they sit 5.5px low.
        const qreal slide = (1 - change) * 0.25 * rowHeight;
        const QRectF upper(prices.left(), line.center().y() - 17 + slide, prices.width(), 18);
        demo_paint::text(painter, upper, newPrice(row), 13, QFont::DemiBold, colors.success,
                         Qt::AlignRight | Qt::AlignVCenter);
        const QRectF lower(prices.left(), line.center().y() + 1 + slide, prices.width(), 15);
        demo_paint::text(painter, lower, basePrice, 11, QFont::Normal, colors.foregroundSubtle,
                         Qt::AlignRight | Qt::AlignVCenter);
        QFont small = painter.font();
        small.setPixelSize(11);
        // The strike line is as long as the old price's text at 11px, capped at its box. It is
        // drawn from the right because the text is right-aligned.
        const qreal struck = QFontMetricsF(small).horizontalAdvance(basePrice);
        painter.setPen(QPen(colors.foregroundSubtle, 1));
        painter.drawLine(QPointF(lower.right() - std::min(struck, lower.width()), lower.center().y()),
                         QPointF(lower.right(), lower.center().y()));
        demo_paint::box(painter, check, 7, colors.success, Qt::transparent);
        demo_paint::checkMark(painter, check.adjusted(3, 3, -3, -3), Qt::white, 1.5);
        painter.restore();
    }

    paintActionButton(painter, apply,
                      {texts.tr(LocalizationKeys::onboardingDemoApply), AppIconRole::download, frame.applyPressed,
                       frame.applyDone, frame.applyEnabled},
                      colors, texts);

    // Store status tiles.
    const qreal tileWidth = (stores.width() - kGap) / 2;
    const struct {
        PlatformLogoType logo;
        LocalizationKeys name;
        QColor color;
    } storeTiles[] = {{PlatformLogoType::apple, LocalizationKeys::appStore, colors.foreground},
                      {PlatformLogoType::google, LocalizationKeys::playStore, kGooglePlayGreen}};
    // Both tiles share one state. Only updated gives success colours and the updated text.
    const bool updated = frame.storeStatus == DemoStoreStatus::updated;
    const LocalizationKeys statusKey = frame.storeStatus == DemoStoreStatus::waiting
        ? LocalizationKeys::onboardingDemoWaiting
        : updated ? LocalizationKeys::onboardingDemoUpdated
                  : LocalizationKeys::onboardingDemoUpdating;
    for (int index = 0; index < 2; ++index) {
        const QRectF storeTile(stores.left() + index * (tileWidth + kGap), stores.top(), tileWidth, stores.height());
        demo_paint::box(painter, storeTile, 12, updated ? colors.successSurface : colors.surface,
                        updated ? withAlpha(colors.success, 0.4) : colors.border);
        paintLogo(painter, QRectF(storeTile.left() + 10, storeTile.top() + 10, 16, 16), storeTiles[index].logo,
                  storeTiles[index].color);
        demo_paint::text(painter, QRectF(storeTile.left() + 32, storeTile.top() + 8, storeTile.width() - 40, 20),
                         texts.tr(storeTiles[index].name), 12, QFont::DemiBold, colors.foreground);
        const QRectF status(storeTile.left() + 10, storeTile.top() + 30, storeTile.width() - 20, 18);
        qreal statusLeft = status.left();
        // A spinner or a check mark pushes the status text 17px to the right. The waiting state
        // has neither, so its text starts at the tile's padding.
        if (frame.storeStatus == DemoStoreStatus::updating) {
            demo_paint::spinner(painter, QRectF(statusLeft, status.top() + 3, 12, 12), colors.primary,
                                t() * kPricingAutomationCycleMs / 1000.0);
            statusLeft += 17;
        } else if (updated) {
            demo_paint::checkMark(painter, QRectF(statusLeft, status.top() + 2, 14, 14), colors.success, 2);
            statusLeft += 17;
        }
        demo_paint::text(painter, QRectF(statusLeft, status.top(), status.right() - statusLeft, status.height()),
                         texts.tr(statusKey), 11, QFont::Medium, updated ? colors.success : colors.mutedForeground);
    }
}

}  // namespace ferrolin
