#pragma once

#include <QRectF>
#include <vector>

#include "ui/design_system/app_elevation.h"

class QPainter;

namespace ferrolin {

// Paints the shadows of a rounded surface under it. Style sheets cannot draw shadows, so raised
// surfaces call this before painting themselves. Each shadow is drawn from a small blurred piece
// (its corners, and a middle row and column stretched along the sides) rendered once per radius,
// blur, colour and device pixel ratio and then taken from the pixmap cache. Whatever the surface's
// size, painting its shadow costs the same and makes no image as large as the surface.
//
// A surface that fills its rounded rectangle with an opaque colour after the shadows hides the
// shadow's middle: with `middle` hidden, the part of the stretched middle that lies inside that
// rectangle is left out, which is most of what a large surface's shadow would blend.
enum class AppShadowMiddle { painted, hidden };
void paintAppShadows(QPainter& painter, const QRectF& surface, qreal radius, const std::vector<AppShadow>& shadows,
                     AppShadowMiddle middle = AppShadowMiddle::painted);

}  // namespace ferrolin
