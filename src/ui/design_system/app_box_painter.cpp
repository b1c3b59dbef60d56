#include "ui/design_system/app_box_painter.h"

#include <QColor>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <array>
#include <cmath>

#include "ui/design_system/app_image_cache.h"

namespace ferrolin {
namespace {

// Several boxes per theme, and the colours a hover passes through.
constexpr int kMostImages = 256;

AppImageCache& boxImages()
{
    static AppImageCache images(kMostImages);
    return images;
}

void paintOutline(QPainter& painter, const QRect& box, qreal radius, const QColor& fill, const QColor& border,
                  int borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(borderWidth > 0 ? QPen(border, borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    const qreal inset = borderWidth / 2.0;
    painter.drawRoundedRect(QRectF(box).adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

// The smallest box of the radius and border: its corners, `corner` pixels square, and between
// them one pixel of each side, as long as any other of the side's pixels.
QImage boxPiece(int corner, int ratio, qreal radius, const QColor& fill, const QColor& border, int borderWidth)
{
    const int side = 2 * corner + 1;
    QImage piece(side * ratio, side * ratio, QImage::Format_ARGB32_Premultiplied);
    piece.setDevicePixelRatio(ratio);
    piece.fill(Qt::transparent);
    QPainter painter(&piece);
    paintOutline(painter, QRect(0, 0, side, side), radius, fill, border, borderWidth);
    return piece;
}

}  // namespace

void paintAppBox(QPainter& painter, const QRect& box, qreal radius, const QColor& fill, const QColor& border,
                 int borderWidth)
{
    // Farther from the box's edge than this, every row (and column) of a side is the same.
    const int corner = static_cast<int>(std::ceil(radius)) + borderWidth + 1;
    const qreal deviceRatio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const auto ratio = static_cast<int>(std::lround(deviceRatio));
    if (box.width() <= 2 * corner || box.height() <= 2 * corner || ratio < 1 || std::abs(deviceRatio - ratio) > 1e-6
        || !drawsOnWholeDevicePixels(painter, box.topLeft())) {
        paintOutline(painter, box, radius, fill, border, borderWidth);
        return;
    }
    const QString key = QStringLiteral("%1:%2:%3:%4")
                            .arg(radius)
                            .arg(borderWidth)
                            .arg(static_cast<quint64>(fill.rgba64()), 0, 16)
                            .arg(static_cast<quint64>(border.rgba64()), 0, 16);
    const QImage& piece = boxImages().image(*painter.device(), key,
                                            [&] { return boxPiece(corner, ratio, radius, fill, border, borderWidth); });
    // Logical pixels of the piece and of the box along one axis: the corner at each end as it
    // is, the one pixel between them stretched over the box's middle.
    struct Span {
        int from;
        int fromLength;
        int to;
        int toLength;
    };
    const auto spans = [corner](int start, int length) {
        return std::array<Span, 3>{Span{0, corner, start, corner}, Span{corner, 1, start + corner, length - 2 * corner},
                                   Span{corner + 1, corner, start + length - corner, corner}};
    };
    const std::array<Span, 3> columns = spans(box.left(), box.width());
    const std::array<Span, 3> rows = spans(box.top(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (std::size_t column = 0; column < columns.size(); ++column) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const Span& x = columns[column];
            const Span& y = rows[row];
            const QRect target(x.to, y.to, x.toLength, y.toLength);
            if (column == 1 && row == 1) {
                painter.fillRect(target, fill);
                continue;
            }
            painter.drawImage(target, piece,
                              QRect(x.from * ratio, y.from * ratio, x.fromLength * ratio, y.fromLength * ratio));
        }
    }
    painter.restore();
}

}  // namespace ferrolin
