/*
 * Caches images that painters draw once and paint many times, and tells a painter when such an
 * image can be drawn pixel for pixel. The two free functions compare the painter's combined
 * transform with the device pixel ratio. AppImageCache keeps one hash of images and clears all of
 * it when the theme revision changes, when the device's ratio or logical DPI differs from the last
 * call, or when a new key arrives with the hash already at its bound. Each image() call checks the
 * theme first, then the device, and only then looks up the key.
 */
#include "ui/design_system/app_image_cache.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QTransform>
#include <cmath>

#include "ui/design_system/app_theme.h"

namespace ferrolin {
namespace {

bool nearly(qreal value, qreal wanted)
{
    return std::abs(value - wanted) < 1e-6;
}

}  // namespace

bool drawsOnWholeDevicePixels(const QPainter& painter, QPoint at)
{
    // A painter without a device or engine answers false, and so does any engine other than the
    // raster one.
    if (painter.device() == nullptr || painter.paintEngine() == nullptr
        || painter.paintEngine()->type() != QPaintEngine::Raster) {
        return false;
    }
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QTransform transform = painter.combinedTransform();
    const QPointF device = transform.map(QPointF(at));
    // The transform may only translate and scale, by exactly the ratio. For example, at ratio 2
    // with a shift of 10 px, (3, 4) maps to (16, 8), which is whole, so the answer is true; at
    // ratio 1.5, (1, 0) maps to x = 1.5, so the answer is false.
    return transform.type() <= QTransform::TxScale && nearly(transform.m11(), ratio) && nearly(transform.m22(), ratio)
        && nearly(device.x(), std::round(device.x())) && nearly(device.y(), std::round(device.y()));
}

bool coversWholeDevicePixels(const QPainter& painter, const QRect& box)
{
    if (!drawsOnWholeDevicePixels(painter, box.topLeft())) {
        return false;
    }
    const qreal ratio = painter.device()->devicePixelRatioF();
    // A box 3 logical px wide at ratio 1.5 spans 4.5 device px, so it does not cover whole device
    // pixels even when its corner lands on one.
    const qreal width = box.width() * ratio;
    const qreal height = box.height() * ratio;
    return nearly(width, std::round(width)) && nearly(height, std::round(height));
}

AppImageCache::AppImageCache(int most)
    : most_(most)
    , themeRevision_(AppTheme::revision())
{ }

void AppImageCache::dropOtherThemes()
{
    if (themeRevision_ != AppTheme::revision()) {
        images_.clear();
        themeRevision_ = AppTheme::revision();
    }
}

int AppImageCache::count()
{
    dropOtherThemes();
    return static_cast<int>(images_.size());
}

const QImage& AppImageCache::image(const QPaintDevice& device, const QString& key, const std::function<QImage()>& draw)
{
    dropOtherThemes();
    const DeviceForm form{
        .ratio = device.devicePixelRatioF(), .dpiX = device.logicalDpiX(), .dpiY = device.logicalDpiY()};
    // An image drawn for another ratio or DPI would show at the wrong scale, so a device change
    // drops everything.
    if (form != form_) {
        images_.clear();
        form_ = form;
    }
    auto found = images_.find(key);
    if (found == images_.end()) {
        // At the bound the whole hash is cleared rather than one entry evicted, so the new image
        // is the only one held.
        if (images_.size() >= most_) {
            images_.clear();
        }
        found = images_.insert(key, draw());
    }
    return *found;
}

}  // namespace ferrolin
