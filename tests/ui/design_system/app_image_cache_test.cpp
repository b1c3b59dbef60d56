/*
 * Checks the bounded image cache and the helper that says whether an image lands one to one on
 * device pixels. The first test counts calls to a drawing callback to see when an image is reused.
 * It forces the theme to light first and again on exit, because the theme is a shared instance
 * whose change empties the cache.
 */
#include "ui/design_system/app_image_cache.h"

#include <QImage>
#include <QPainter>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include "ui/design_system/app_theme.h"

namespace ferrolin {
namespace {

// A 40 by 40 logical device at the given ratio; at 2.0 that is 80 by 80 device pixels.
QImage deviceOf(qreal ratio)
{
    QImage device(QSize(40, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    device.setDevicePixelRatio(ratio);
    return device;
}

// Counts the images it was asked to draw.
struct Drawer {
    int drawn = 0;
    QImage operator()()
    {
        ++drawn;
        return QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    }
};

TEST(AppImageCache, DrawsAnImageOnceAndDropsAllOnAThemeChangeAnotherRatioOrPastItsBound)
{
    AppTheme& theme = AppTheme::instance();
    theme.setMode(ThemeMode::light);
    const auto restore = qScopeGuard([&theme] { theme.setMode(ThemeMode::light); });
    AppImageCache cache(3);
    Drawer drawer;
    // The drawer is captured by reference, so its count builds up across every ask.
    const auto ask = [&](qreal ratio, const char* key) {
        (void)cache.image(deviceOf(ratio), QString::fromLatin1(key), [&drawer] { return drawer(); });
    };
    ask(1.0, "a");
    ask(1.0, "a");
    ask(1.0, "b");
    EXPECT_EQ(drawer.drawn, 2);
    EXPECT_EQ(cache.count(), 2);

    theme.setMode(ThemeMode::dark);
    EXPECT_EQ(cache.count(), 0);
    ask(1.0, "a");
    EXPECT_EQ(drawer.drawn, 3);

    // The dark-theme image of "a" was held at ratio 1.0, so asking at 2.0 leaves only "b".
    ask(2.0, "b");
    EXPECT_EQ(cache.count(), 1) << "the images of another ratio stay";
    ask(2.0, "c");
    ask(2.0, "d");
    // "b" is held already, so the count stays at the bound of 3; the new "e" then empties the
    // cache, and only "e" is held afterwards.
    ask(2.0, "b");
    EXPECT_EQ(cache.count(), 3);
    ask(2.0, "e");
    EXPECT_EQ(cache.count(), 1) << "past its bound the cache starts over";
}

// An image lands on the device's pixels one to one only from a painter that scales by the
// device's ratio alone, at a whole device pixel.
TEST(AppImageCache, KnowsWhereAnImageLandsOnWholeDevicePixels)
{
    struct Case {
        const char* name;
        qreal ratio;
        QTransform transform;
        QPoint at;
        bool whole;
    };
    // At ratio 1.5 the point (3, 4) falls on device (4.5, 6), a half pixel, while (2, 4) falls on
    // (3, 6).
    for (const Case& c :
         {Case{"a plain painter", 1.0, {}, {3, 5}, true}, Case{"a screen of twice the density", 2.0, {}, {3, 5}, true},
          Case{"moved by whole pixels", 1.0, QTransform::fromTranslate(4, -2), {3, 5}, true},
          Case{"moved by half a pixel", 1.0, QTransform::fromTranslate(0.5, 0), {3, 5}, false},
          Case{"scaled", 1.0, QTransform::fromScale(1.5, 1.5), {2, 2}, false},
          Case{"at a half device pixel", 1.5, {}, {3, 4}, false},
          Case{"at a whole device pixel", 1.5, {}, {2, 4}, true},
          Case{"rotated", 1.0, QTransform().rotate(90), {0, 0}, false}}) {
        SCOPED_TRACE(c.name);
        QImage device = deviceOf(c.ratio);
        QPainter painter(&device);
        painter.setTransform(c.transform);
        EXPECT_EQ(drawsOnWholeDevicePixels(painter, c.at), c.whole);
    }
}

}  // namespace
}  // namespace ferrolin
