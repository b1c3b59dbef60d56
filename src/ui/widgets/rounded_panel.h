#pragma once

#include <QtGlobal>

class QColor;
class QPainter;
class QRect;

namespace ferrolin {

// The rounded, bordered panels of the editor's cards and of the date picker.
void paintRoundedPanel(QPainter& painter, const QRect& area, qreal radius, const QColor& fill, const QColor& edge);

}  // namespace ferrolin
