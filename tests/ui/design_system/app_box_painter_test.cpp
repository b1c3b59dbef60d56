/*
 * Checks that paintAppBox paints over a patterned ground what a single antialiased drawRoundedRect
 * of the same outline paints. Each case builds two identical grounds at its device pixel ratio. It
 * paints one with QPainter directly and the other with paintAppBox, then compares them with
 * test::largestDifference against the case's tolerance. For fully opaque colours it also requires
 * every pixel away from the four corners to match exactly.
 */
#include "ui/design_system/app_box_painter.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/image_difference.h"

namespace ferrolin {
namespace {

// A ground of every shade, so that what a box blends over it shows.
QImage groundOf(QSize size, qreal ratio)
{
    // Sized in device pixels and then given the ratio, so painting in logical coordinates lands
    // scaled: a 441x293 canvas at 1.25 becomes 551x366 pixels.
    QImage ground(size * ratio, QImage::Format_ARGB32_Premultiplied);
    ground.setDevicePixelRatio(ratio);
    for (int y = 0; y < ground.height(); ++y) {
        for (int x = 0; x < ground.width(); ++x) {
            // The channels step by 7, 5 and 3 per pixel and wrap at 256, so neighbouring pixels
            // differ in every channel and a wrong blend cannot hide in a flat colour.
            ground.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
        }
    }
    return ground;
}

// The pixels that differ away from the box's corners, where nothing is antialiased.
int differingPixelsOutsideCorners(const QImage& one, const QImage& other, const QRect& box, qreal radius, qreal ratio)
{
    // The corner band is the radius plus two logical pixels of slack, in device pixels and rounded
    // up: radius 8 at ratio 1 gives 10, and at ratio 2 gives 20.
    const int corner = static_cast<int>(std::ceil((radius + 2) * ratio));
    // The box in device pixels; at ratio 1.25 its corner at (20, 16) becomes (25, 20).
    const QRect device(box.topLeft() * ratio, box.size() * ratio);
    const auto nearCorner = [&](int x, int y) {
        const bool nearSide = x < device.left() + corner || x > device.right() - corner;
        const bool nearEnd = y < device.top() + corner || y > device.bottom() - corner;
        // Only where both a side band and an end band hold, that is the four corner squares, so
        // the straight edges between corners are still compared.
        return nearSide && nearEnd;
    };
    int differing = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            // pixel() compares the whole ARGB value, so a change in any one channel counts. Both
            // images must be the same size.
            differing += !nearCorner(x, y) && one.pixel(x, y) != other.pixel(x, y) ? 1 : 0;
        }
    }
    return differing;
}

// The box from its pieces shows what its outline, rasterised whole, shows: exactly but for the
// rounding of the antialiased pixels of its corners, which blend once more (a step of 1 in 255),
// and within two steps where its colours are see-through.
TEST(AppBoxPainter, PaintsWhatTheWholeOutlinePaints)
{
    // The ratio defaults to 1 and the tolerance to one step in 255.
    struct Case {
        const char* name;
        QSize box;
        qreal radius;
        QColor fill;
        QColor border;
        int borderWidth;
        qreal ratio = 1.0;
        int tolerance = 1;
    };
    const std::vector<Case> table{
        {"a light surface", {600, 400}, kRadiusSurface, kLightTokens.surface, kLightTokens.border, 1},
        {"a dark surface", {600, 400}, kRadiusSurface, kDarkTokens.surfaceElevated, kDarkTokens.border, 1},
        {"a focus ring", {300, 120}, kRadiusSurface, kLightTokens.surface, kLightTokens.ring, 2},
        {"no border", {300, 120}, 8, kLightTokens.surfaceSubtle, kLightTokens.border, 0},
        {"just larger than its corners", {25, 25}, kRadiusSurface, kLightTokens.surface, kLightTokens.border, 1},
        {"no larger than its corners", {24, 24}, kRadiusSurface, kLightTokens.surface, kLightTokens.border, 1},
        {"twice the density", {600, 400}, kRadiusSurface, kLightTokens.surface, kLightTokens.border, 1, 2.0},
        {"a quarter more density", {401, 261}, kRadiusSurface, kLightTokens.surface, kLightTokens.border, 1, 1.25},
        {"see-through colours", {300, 200}, kRadiusSurface, QColor(30, 90, 200, 120), QColor(0, 0, 0, 60), 1, 1.0, 2},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // The canvas is 40 by 32 larger, leaving 20 and 16 pixels of ground on each side, so
        // anything painted outside the box would show.
        const QRect box(QPoint(20, 16), c.box);
        const QSize canvas = c.box + QSize(40, 32);
        QImage whole = groundOf(canvas, c.ratio);
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing);
            // A border width of 0 means no pen, so only the fill is drawn.
            painter.setPen(c.borderWidth > 0 ? QPen(c.border, c.borderWidth) : QPen(Qt::NoPen));
            painter.setBrush(c.fill);
            // A pen is centred on the path, so insetting by half its width keeps the stroke inside
            // the box: width 2 insets by 1.
            const qreal inset = c.borderWidth / 2.0;
            painter.drawRoundedRect(QRectF(box).adjusted(inset, inset, -inset, -inset), c.radius, c.radius);
        }
        QImage pieces = groundOf(canvas, c.ratio);
        {
            QPainter painter(&pieces);
            // The painter is passed without the antialiasing hint the whole outline used, so the
            // match cannot rely on the caller setting it.
            paintAppBox(painter, box, c.radius, c.fill, c.border, c.borderWidth);
        }
        EXPECT_LE(test::largestDifference(pieces, whole), c.tolerance);
        // See-through colours are held only to the tolerance of 2, not to the exact check away
        // from the corners.
        if (c.fill.alpha() == 255 && c.border.alpha() == 255) {
            EXPECT_EQ(differingPixelsOutsideCorners(pieces, whole, box, c.radius, c.ratio), 0);
        }
    }
}

}  // namespace
}  // namespace ferrolin
