#include "ui/design_system/app_shadow_painter.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <algorithm>
#include <cmath>

namespace ferrolin {
namespace {

// One pass of a running-sum box blur over the alpha channel, along rows or columns.
void boxBlurAlpha(QImage& image, int radius, bool alongRows)
{
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    std::vector<int> source(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int at) -> QRgb* {
            const int x = alongRows ? at : line;
            const int y = alongRows ? line : at;
            return reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
        };
        for (int at = 0; at < length; ++at) {
            source[static_cast<size_t>(at)] = qAlpha(*pixel(at));
        }
        int sum = 0;
        for (int at = -radius; at <= radius; ++at) {
            sum += (at >= 0 && at < length) ? source[static_cast<size_t>(at)] : 0;
        }
        for (int at = 0; at < length; ++at) {
            *pixel(at) = qRgba(0, 0, 0, sum / window);
            const int leaving = at - radius;
            const int entering = at + radius + 1;
            sum -= (leaving >= 0) ? source[static_cast<size_t>(leaving)] : 0;
            sum += (entering < length) ? source[static_cast<size_t>(entering)] : 0;
        }
    }
}

// The blurred shape as a white-on-transparent mask, tinted afterwards.
QPixmap blurredShape(QSize size, qreal radius, const AppShadow& shadow)
{
    const int margin = static_cast<int>(std::ceil(shadow.blur));
    const QString key = QStringLiteral("appShadow:%1x%2:%3:%4:%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(shadow.blur)
                            .arg(shadow.color.name(QColor::HexArgb));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        return cached;
    }
    QImage image(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(margin, margin, size.width(), size.height()), radius, radius);
    }
    // Three box passes approximate a Gaussian whose extent is the blur.
    const int passRadius = std::max(1, margin / 3);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(image, passRadius, true);
        boxBlurAlpha(image, passRadius, false);
    }
    {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), shadow.color);
    }
    cached = QPixmap::fromImage(image);
    QPixmapCache::insert(key, cached);
    return cached;
}

}  // namespace

void paintAppShadows(QPainter& painter, const QRectF& surface, qreal radius, const std::vector<AppShadow>& shadows)
{
    const QSize size = surface.size().toSize();
    if (size.isEmpty()) {
        return;
    }
    for (const AppShadow& shadow : shadows) {
        const qreal margin = std::ceil(shadow.blur);
        const QPointF origin = surface.topLeft() + shadow.offset - QPointF(margin, margin);
        painter.drawPixmap(origin, blurredShape(size, radius, shadow));
    }
}

}  // namespace ferrolin
