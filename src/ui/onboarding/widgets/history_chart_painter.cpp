/*
 * Paints the price-history chart for the progress set through setState: a four-line grid, the
 * filled area under the drawn part of the line, the line itself and a two-disc marker at its end.
 * setState stores progress and colours and asks for a repaint only when either differs, counting
 * each request. paintEvent takes the path, marker and visible x from priceHistoryChart at the
 * inset width and height, so every point comes from the timeline logic and none is worked out
 * here.
 */
#include "ui/onboarding/widgets/history_chart_painter.h"

#include <QPainter>
#include <QPainterPath>

#include "logic/onboarding/onboarding_timelines.h"

namespace ferrolin {

HistoryChartPainter::HistoryChartPainter(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("animated-history-chart"));
}

void HistoryChartPainter::setState(double chartProgress, const Colors& colors)
{
    // progress_ starts at -1, so the first call with any progress of 0 or more always counts as a
    // change; an exact repeat skips both the repaint and the counter.
    if (chartProgress == progress_ && colors == colors_) {
        return;
    }
    progress_ = chartProgress;
    colors_ = colors;
    ++repaints_;
    update();
}

void HistoryChartPainter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Room for the marker and the stroke at the edges.
    constexpr qreal margin = 7;
    const qreal w = width() - 2 * margin;
    const qreal h = height() - 2 * margin;
    // A widget 14 px or less in either direction paints nothing, so the chart is never asked for a
    // zero or negative size.
    if (w <= 0 || h <= 0) {
        return;
    }
    painter.translate(margin, margin);

    painter.setPen(QPen(colors_.grid, 1));
    for (int line = 0; line <= 3; ++line) {
        const qreal y = h * line / 3;
        painter.drawLine(QPointF(0, y), QPointF(w, y));
    }

    // A paint that comes before any setState still holds progress -1, which is drawn as 0.
    const PriceHistoryChart chart = priceHistoryChart(progress_ < 0 ? 0 : progress_, w, h);
    QPainterPath line;
    line.moveTo(chart.path.front().x, chart.path.front().y);
    for (std::size_t index = 1; index < chart.path.size(); ++index) {
        line.lineTo(chart.path[index].x, chart.path[index].y);
    }
    // The area follows the line, drops to the bottom at visibleX (where the drawn part ends) and
    // runs back along the bottom to the left edge, so only the drawn part is filled.
    QPainterPath area = line;
    area.lineTo(chart.visibleX, h);
    area.lineTo(0, h);
    area.closeSubpath();
    painter.fillPath(area, colors_.area);

    painter.setPen(QPen(colors_.line, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);

    const QPointF marker(chart.marker.x, chart.marker.y);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors_.ring);
    // The larger ring-coloured disc goes first and the line-coloured disc over it, leaving a 2 px
    // ring around the marker.
    painter.drawEllipse(marker, 6, 6);
    painter.setBrush(colors_.line);
    painter.drawEllipse(marker, 4, 4);
}

}  // namespace ferrolin
