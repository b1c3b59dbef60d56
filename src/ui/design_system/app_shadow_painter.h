#pragma once

#include <QRectF>
#include <vector>

#include "ui/design_system/app_elevation.h"

class QPainter;

namespace ferrolin {

// Paints the shadows of a rounded surface under it. Style sheets cannot draw shadows, so raised
// surfaces call this before painting themselves; each blurred shape is rendered once per size,
// radius, colour and blur and then taken from the pixmap cache.
void paintAppShadows(QPainter& painter, const QRectF& surface, qreal radius, const std::vector<AppShadow>& shadows);

}  // namespace ferrolin
