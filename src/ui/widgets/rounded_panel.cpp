/*
 * Fills and strokes one antialiased rounded rectangle. The half-pixel inset centres the one-pixel
 * edge on pixel rows, so it stays sharp and inside the area.
 */
#include "ui/widgets/rounded_panel.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

namespace ferrolin {

void paintRoundedPanel(QPainter& painter, const QRect& area, qreal radius, const QColor& fill, const QColor& edge)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, fill);
    painter.setPen(edge);
    painter.drawPath(path);
}

}  // namespace ferrolin
