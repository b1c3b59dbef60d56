#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <functional>

class QPaintDevice;
class QPainter;
class QPoint;
class QRect;

namespace ferrolin {

// Whether what a painter draws at `at`, a whole logical pixel, lands on a whole device pixel, the
// painter scaling by the device's pixel ratio alone (a screen's or an image's painter moved by
// whole pixels): an image of the device's ratio drawn there shows its pixels one to one.
[[nodiscard]] bool drawsOnWholeDevicePixels(const QPainter& painter, QPoint at);
// Whether `box` covers whole device pixels under the painter: it lands on a whole device pixel
// and its sides are whole numbers of device pixels long.
[[nodiscard]] bool coversWholeDevicePixels(const QPainter& painter, const QRect& box);

// Images painters draw once and then paint many times, each under a key that names what it shows
// (texts, sizes, colours). They are held for one theme and one kind of device: a theme change, or
// an image asked for a device of another pixel ratio or resolution, drops them all, and so does a
// key past `most`, a bound the painters never reach in use. Painters keep one each, for the
// process's life.
class AppImageCache {
public:
    explicit AppImageCache(int most);
    AppImageCache(const AppImageCache&) = delete;
    AppImageCache& operator=(const AppImageCache&) = delete;

    // The image under `key` for `device`, drawn by `draw` when it is not held. The reference lasts
    // until the next call.
    const QImage& image(const QPaintDevice& device, const QString& key, const std::function<QImage()>& draw);
    // How many images are held now.
    [[nodiscard]] int count();

private:
    // Drops the images of an earlier theme.
    void dropOtherThemes();

    // What an image's pixels depend on besides its key.
    struct DeviceForm {
        qreal ratio = 0;
        int dpiX = 0;
        int dpiY = 0;

        bool operator==(const DeviceForm&) const = default;
    };

    int most_;
    quint64 themeRevision_ = 0;
    DeviceForm form_;
    QHash<QString, QImage> images_;
};

}  // namespace ferrolin
