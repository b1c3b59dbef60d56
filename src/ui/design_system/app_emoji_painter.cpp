#include "ui/design_system/app_emoji_painter.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QTransform>
#include <cmath>

#include "ui/design_system/app_theme.h"

namespace ferrolin {
namespace {

constexpr double kMetresPerInch = 0.0254;
// More than every flag in two sizes: a bound, never reached by the lists as they are.
constexpr int kMostImages = 1024;

bool whole(qreal value)
{
    return std::abs(value - std::round(value)) < 1e-6;
}

// Whether an image of the device's pixel ratio drawn at `at` lands on the device's pixels one to
// one, as the text would: a painter on pixels that scales by that ratio alone (a screen's) and
// puts `at` on a whole device pixel.
bool landsOnWholePixels(const QPainter& painter, QPoint at)
{
    if (painter.device() == nullptr || painter.paintEngine() == nullptr
        || painter.paintEngine()->type() != QPaintEngine::Raster) {
        return false;
    }
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QTransform transform = painter.combinedTransform();
    const QPointF device = transform.map(QPointF(at));
    return transform.type() <= QTransform::TxScale && std::abs(transform.m11() - ratio) < 1e-6
        && std::abs(transform.m22() - ratio) < 1e-6 && whole(device.x()) && whole(device.y());
}

// What the pixels of an image depend on besides what it shows.
struct DeviceForm {
    qreal ratio = 0;
    int dpiX = 0;
    int dpiY = 0;

    bool operator==(const DeviceForm&) const = default;

    [[nodiscard]] static DeviceForm of(const QPaintDevice& device)
    {
        return {.ratio = device.devicePixelRatioF(), .dpiX = device.logicalDpiX(), .dpiY = device.logicalDpiY()};
    }
};

// An emoji's image, cut to its drawn pixels, and where it goes in the emoji's box.
struct EmojiImage {
    QImage image;
    QPoint offset;
};

// The part of the box the drawn pixels take, in whole logical pixels; the whole box where the
// ratio is not whole, so that the cut image still lands on whole device pixels.
QRect drawnPart(const QImage& drawn, QSize box, qreal ratio)
{
    const int factor = static_cast<int>(std::lround(ratio));
    if (factor < 1 || !whole(ratio)) {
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
// transparent image: drawn over the page, its pixels are the text's.
EmojiImage drawEmoji(const QPainter& painter, const DeviceForm& form, QSize size, const QString& emoji)
{
    QImage drawn((QSizeF(size) * form.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(form.ratio);
    // A font sized in points takes as many pixels as on the device.
    drawn.setDotsPerMeterX(static_cast<int>(std::lround(form.dpiX / kMetresPerInch)));
    drawn.setDotsPerMeterY(static_cast<int>(std::lround(form.dpiY / kMetresPerInch)));
    drawn.fill(Qt::transparent);
    {
        QPainter onImage(&drawn);
        onImage.setRenderHints(painter.renderHints());
        onImage.setLayoutDirection(painter.layoutDirection());
        onImage.setFont(painter.font());
        onImage.setPen(painter.pen());
        onImage.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, emoji);
    }
    const QRect part = drawnPart(drawn, size, form.ratio);
    if (part.isEmpty()) {
        return {};
    }
    if (part.size() == size) {
        return {.image = drawn, .offset = QPoint(0, 0)};
    }
    const auto factor = static_cast<int>(std::lround(form.ratio));
    QImage cut = drawn.copy(QRect(part.topLeft() * factor, part.size() * factor));
    cut.setDevicePixelRatio(form.ratio);
    return {.image = cut, .offset = part.topLeft()};
}

// The images of one theme on one kind of device. A theme's change drops them (their colours may
// be the theme's), and so does a paint on a device of another ratio or resolution.
class EmojiImages {
public:
    static EmojiImages& instance()
    {
        static EmojiImages images;
        return images;
    }

    const EmojiImage& imageFor(const QPainter& painter, QSize size, const QString& emoji)
    {
        const DeviceForm form = DeviceForm::of(*painter.device());
        if (form != form_ || images_.size() >= kMostImages) {
            images_.clear();
            form_ = form;
        }
        const QString key = QStringLiteral("%1:%2:%3:%4x%5:%6")
                                .arg(emoji, painter.font().key(), painter.pen().color().name(QColor::HexArgb))
                                .arg(size.width())
                                .arg(size.height())
                                .arg(static_cast<int>(painter.layoutDirection()));
        auto found = images_.find(key);
        if (found == images_.end()) {
            found = images_.insert(key, drawEmoji(painter, form, size, emoji));
        }
        return *found;
    }

    [[nodiscard]] int count() const { return static_cast<int>(images_.size()); }

private:
    EmojiImages()
    {
        QObject::connect(&AppTheme::instance(), &AppTheme::themeChanged, &lifetime_, [this] { images_.clear(); });
    }

    // Ends the theme's connection with the images.
    QObject lifetime_;
    DeviceForm form_;
    QHash<QString, EmojiImage> images_;
};

}  // namespace

void paintEmoji(QPainter& painter, const QRect& rect, const QString& emoji)
{
    if (rect.isEmpty() || emoji.isEmpty()) {
        return;
    }
    if (!landsOnWholePixels(painter, rect.topLeft())) {
        painter.drawText(rect, Qt::AlignCenter, emoji);
        return;
    }
    const EmojiImage& drawn = EmojiImages::instance().imageFor(painter, rect.size(), emoji);
    if (!drawn.image.isNull()) {
        painter.drawImage(rect.topLeft() + drawn.offset, drawn.image);
    }
}

int heldEmojiImages()
{
    return EmojiImages::instance().count();
}

}  // namespace ferrolin
