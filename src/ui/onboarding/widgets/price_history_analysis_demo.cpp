/*
 * An animated onboarding card: a price-history chart that draws itself, a growth badge, two metric
 * tiles and an insight panel that fades in. Everything follows the base class's time t().
 * priceHistoryFrame(t()) gives the chart's drawing progress and the insight's reveal amount.
 * timeChanged passes that progress to the child HistoryChartPainter and repaints the card.
 * layout() is the one source of geometry for both paintEvent and resizeEvent, so the chart widget
 * sits inside the painted chart panel. The sample figures are fixed constants, written as the
 * user's locale writes numbers.
 */
#include "ui/onboarding/widgets/price_history_analysis_demo.h"

#include <QPainter>

#include "foundation/locale_format.h"
#include "logic/onboarding/onboarding_timelines.h"
#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_theme.h"
#include "ui/onboarding/widgets/history_chart_painter.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Sample growth shown both in the header badge and in the first metric tile; growthText formats it
// with one decimal place.
constexpr double kGrowthPercent = 18.4;
constexpr long long kChangeCount = 12;
// Space between the card's edge and its content on all four sides.
constexpr qreal kPadding = 16;

}  // namespace

PriceHistoryAnalysisDemo::PriceHistoryAnalysisDemo(const Localization& localization, QWidget* parent)
    : OnboardingDemo(localization, kPriceHistoryCycleMs, parent)
    , chart_(new HistoryChartPainter(this))
{
    setObjectName(QStringLiteral("price-history-analysis-demo"));
    setMaximumSize(600, 460);
    // Synced once here, so the chart has progress and colours before the first tick or paint.
    syncChart();
    // The chart's colours follow the theme.
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, [this] { syncChart(); });
}

QString PriceHistoryAnalysisDemo::growthText() const
{
    return QString::fromStdString(formatPercent(kGrowthPercent, 1, true, localization().locale().toStdString()));
}

QString PriceHistoryAnalysisDemo::changeCountText() const
{
    return QString::fromStdString(formatCount(kChangeCount, localization().locale().toStdString()));
}

// Names the parts a viewer would see at the current time. The insight's key appears only once its
// reveal is above zero, which is the same test paintEvent uses before drawing the insight.
QStringList PriceHistoryAnalysisDemo::visibleKeys() const
{
    QStringList keys{objectName(), chart_->objectName()};
    if (priceHistoryFrame(t()).insightReveal > 0) {
        keys << QStringLiteral("history-insight-card");
    }
    return keys;
}

// Places the header at the top and the insight at the bottom, puts the metrics 10px above the
// insight, and gives the chart panel whatever height is left between them. At the 420×340 size
// hint: the card is 412×332 at (4,2), the inner area is 380×300 at (20,18), the header spans y
// 18–54, the insight 258–318, the metrics 194–248, and the chart panel starts at 66 with a height
// of 194−10−54−12 = 118.
PriceHistoryAnalysisDemo::Layout PriceHistoryAnalysisDemo::layout() const
{
    Layout parts;
    parts.card = QRectF(rect()).adjusted(4, 2, -4, -6);
    const QRectF inner = parts.card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    parts.header = QRectF(inner.left(), inner.top(), inner.width(), 36);
    parts.insight = QRectF(inner.left(), inner.bottom() - 60, inner.width(), 60);
    parts.metrics = QRectF(inner.left(), parts.insight.top() - 10 - 54, inner.width(), 54);
    parts.chartPanel = QRectF(inner.left(), parts.header.bottom() + 12, inner.width(),
                              std::max(0.0, parts.metrics.top() - 10 - parts.header.bottom() - 12));
    return parts;
}

void PriceHistoryAnalysisDemo::resizeEvent(QResizeEvent* event)
{
    OnboardingDemo::resizeEvent(event);
    // The chart is a real child widget, not painted, so it must be moved on every resize. It sits
    // 10px inside the panel that paintEvent draws.
    chart_->setGeometry(layout().chartPanel.adjusted(10, 10, -10, -10).toRect());
}

void PriceHistoryAnalysisDemo::syncChart()
{
    const AppColorTokens& colors = AppTheme::instance().appColors();
    // Progress comes from the current frame and colours from the theme. The area under the line
    // uses the primary colour at 12% alpha.
    chart_->setState(priceHistoryFrame(t()).chartProgress,
                     {.line = colors.primary,
                      .area = withAlpha(colors.primary, 0.12),
                      .grid = colors.border,
                      .ring = colors.surface});
}

// The child chart and this card's own header, metrics and insight both depend on t(), so both are
// refreshed on each time step.
void PriceHistoryAnalysisDemo::timeChanged()
{
    syncChart();
    update();
}

void PriceHistoryAnalysisDemo::paintEvent(QPaintEvent*)
{
    const PriceHistoryFrame frame = priceHistoryFrame(t());
    const AppColorTokens& colors = AppTheme::instance().appColors();
    const Layout parts = layout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Laid out left to right, read from the right in Arabic and Hebrew (the chart keeps time
    // running to the right, as charts do).
    demo_paint::mirrorForReading(painter, *this);
    demo_paint::raisedCard(painter, parts.card, 12, colors);

    // Header: icon tile, title, growth badge.
    const QRectF tile(parts.header.left(), parts.header.top(), 36, 36);
    demo_paint::box(painter, tile, 9, colors.infoSurface, Qt::transparent);
    demo_paint::icon(painter, tile.adjusted(9, 9, -9, -9), AppIconRole::changes, colors.info);
    // A 64×24 pill against the header's right edge, centred vertically in the 36px header row.
    const QRectF badge(parts.header.right() - 64, parts.header.center().y() - 12, 64, 24);
    demo_paint::box(painter, badge, 12, colors.successSurface, withAlpha(colors.success, 0.24));
    // Formatted once and used twice: in the badge and as the first metric's value.
    const QString growth = growthText();
    demo_paint::text(painter, badge, growth, 12, QFont::DemiBold, colors.success, Qt::AlignCenter);
    // The title runs from 12px after the icon tile to 8px before the badge.
    demo_paint::text(painter, QRectF(tile.right() + 12, parts.header.top(), badge.left() - tile.right() - 20, 36),
                     localization().tr(LocalizationKeys::onboardingHistoryTitle), 15, QFont::DemiBold,
                     colors.foreground);

    demo_paint::box(painter, parts.chartPanel, 10, colors.surfaceSubtle, Qt::transparent);

    // The two metric tiles.
    const qreal half = (parts.metrics.width() - 10) / 2;
    const struct {
        QString value;
        LocalizationKeys label;
        QColor color;
    } metrics[] = {{growth, LocalizationKeys::onboardingHistoryRevenue, colors.success},
                   {changeCountText(), LocalizationKeys::onboardingHistoryChanges, colors.foreground}};
    for (int index = 0; index < 2; ++index) {
        const QRectF tileRect(parts.metrics.left() + index * (half + 10), parts.metrics.top(), half,
                              parts.metrics.height());
        demo_paint::box(painter, tileRect, 10, colors.surface, colors.border);
        demo_paint::text(painter, QRectF(tileRect.left() + 12, tileRect.top() + 7, tileRect.width() - 24, 22),
                         metrics[index].value, 17, QFont::Bold, metrics[index].color);
        demo_paint::text(painter, QRectF(tileRect.left() + 12, tileRect.top() + 29, tileRect.width() - 24, 18),
                         localization().tr(metrics[index].label), 12, QFont::Normal, colors.mutedForeground);
    }

    // The insight, revealed once the line is drawn.
    if (frame.insightReveal > 0) {
        // Save and restore keep the insight's opacity, font and pen from leaking into later
        // painting.
        painter.save();
        painter.setOpacity(frame.insightReveal);
        // Slides up as it fades in. At reveal 0.5 it is half transparent and 4px low; at 1 it sits
        // in place.
        const QRectF insight = parts.insight.translated(0, (1 - frame.insightReveal) * 8);
        demo_paint::box(painter, insight, 10, colors.successSurface, withAlpha(colors.success, 0.24));
        const QRectF icon(insight.left() + 12, insight.top() + 12, 18, 18);
        demo_paint::icon(painter, icon, AppIconRole::success, colors.success);
        const qreal textLeft = icon.right() + 10;
        const qreal textWidth = insight.right() - 12 - textLeft;
        demo_paint::text(painter, QRectF(textLeft, insight.top() + 9, textWidth, 20),
                         localization().tr(LocalizationKeys::onboardingHistoryInsightTitle), 13, QFont::DemiBold,
                         colors.foreground);
        QFont font = painter.font();
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(colors.mutedForeground);
        const QRectF description(textLeft, insight.top() + 29, textWidth, 30);
        const QString shown
            = painter.fontMetrics().elidedText(localization().tr(LocalizationKeys::onboardingHistoryInsightDescription),
                                               Qt::ElideRight, static_cast<int>(textWidth * 2 - 20));
        demo_paint::upright(painter, description);
        painter.drawText(description, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shown);
        painter.restore();
    }
}

}  // namespace ferrolin
