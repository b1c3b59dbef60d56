#include "ui/design_system/app_emoji_painter.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cmath>

#include "ui/design_system/app_image_cache.h"

namespace ferrolin {
namespace {

constexpr double kMetresPerInch = 0.0254;
// More than every flag in two sizes.
constexpr int kMostImages = 1024;

AppImageCache& emojiImages()
{
    static AppImageCache images(kMostImages);
    return images;
}

// The part of the box the drawn pixels take, in whole logical pixels; the whole box where the
// ratio is not whole, so that the cut image still lands on whole device pixels.
QRect drawnPart(const QImage& drawn, QSize box, qreal ratio)
{
    const auto factor = static_cast<int>(std::lround(ratio));
    if (factor < 1 || std::abs(ratio - factor) > 1e-6) {
        return QRect(QPoint(0, 0), box);
    }
    QRect used;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                used |= QRect(x / factor, y / factor, 1, 1);
            }
        }
    }
    return used;
}

// The emoji as drawText() lays it out in a box of `size` at the device's resolution, on a
// transparent image cut to its drawn pixels; the image's offset is where the cut part lies in
// the box. Drawn over the page, its pixels are the text's.
QImage drawEmoji(const QPainter& painter, QSize size, const QString& emoji)
{
    const QPaintDevice& device = *painter.device();
    const qreal ratio = device.devicePixelRatioF();
    QImage drawn((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(ratio);
    // A font sized in points takes as many pixels as on the device.
    drawn.setDotsPerMeterX(static_cast<int>(std::lround(device.logicalDpiX() / kMetresPerInch)));
    drawn.setDotsPerMeterY(static_cast<int>(std::lround(device.logicalDpiY() / kMetresPerInch)));
    drawn.fill(Qt::transparent);
    {
        QPainter onImage(&drawn);
        onImage.setRenderHints(painter.renderHints());
        onImage.setLayoutDirection(painter.layoutDirection());
        onImage.setFont(painter.font());
        onImage.setPen(painter.pen());
        onImage.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, emoji);
    }
    const QRect part = drawnPart(drawn, size, ratio);
    if (part.isEmpty() || part.size() == size) {
        return part.isEmpty() ? QImage() : drawn;
    }
    const auto factor = static_cast<int>(std::lround(ratio));
    QImage cut = drawn.copy(QRect(part.topLeft() * factor, part.size() * factor));
    cut.setDevicePixelRatio(ratio);
    cut.setOffset(part.topLeft());
    return cut;
}

}  // namespace

void paintEmoji(QPainter& painter, const QRect& rect, const QString& emoji)
{
    if (rect.isEmpty() || emoji.isEmpty()) {
        return;
    }
    if (!drawsOnWholeDevicePixels(painter, rect.topLeft())) {
        painter.drawText(rect, Qt::AlignCenter, emoji);
        return;
    }
    const QString key = QStringLiteral("%1:%2:%3:%4x%5:%6")
                            .arg(emoji, painter.font().key(),
                                 QString::number(static_cast<quint64>(painter.pen().color().rgba64()), 16))
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(static_cast<int>(painter.layoutDirection()));
    const QImage& drawn
        = emojiImages().image(*painter.device(), key, [&] { return drawEmoji(painter, rect.size(), emoji); });
    if (!drawn.isNull()) {
        painter.drawImage(rect.topLeft() + drawn.offset(), drawn);
    }
}

int heldEmojiImages()
{
    return emojiImages().count();
}

}  // namespace ferrolin
