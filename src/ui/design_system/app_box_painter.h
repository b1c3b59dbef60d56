#pragma once

#include <QtGlobal>

class QColor;
class QPainter;
class QRect;

namespace ferrolin {

// Paints a rounded box as an antialiased drawRoundedRect() paints it: `fill` inside and a border
// of `border`, `borderWidth` wide (0 for none), along the inside of `box`'s edge, its corners of
// `radius`. A box larger than its corners is painted from pieces of an image of the smallest box
// of that radius, border and colours: its corners as they are and a slice of each side stretched
// along the side, the middle filled. Rasterising the outline of a large box costs far more than
// its pixels; the pieces cost what they cover. The images are held as AppImageCache holds them.
// A painter that scales by more than the screen's ratio, or draws between device pixels, paints
// the outline.
void paintAppBox(QPainter& painter, const QRect& box, qreal radius, const QColor& fill, const QColor& border,
                 int borderWidth);

}  // namespace ferrolin
