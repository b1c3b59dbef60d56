#include "ui/design_system/app_emoji_painter.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <functional>

#include <gtest/gtest.h>

#include "logic/flag_emoji.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/image_difference.h"

namespace ferrolin {
namespace {

constexpr QSize kCanvas(64, 64);
const QRect kBox(12, 4, 32, 56);

QImage canvasOf(qreal ratio, QColor ground)
{
    QImage canvas(kCanvas * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(ground);
    return canvas;
}

// The canvas after `draw` painted on it in the flag rows' font and pen.
QImage painted(qreal ratio, QColor ground, Qt::LayoutDirection direction, const std::function<void(QPainter&)>& draw)
{
    QImage canvas = canvasOf(ratio, ground);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(direction);
    QFont font = painter.font();
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 30));
    draw(painter);
    return canvas;
}

QString flag(const char* iso2)
{
    return QString::fromStdString(flagEmoji(iso2));
}

// What the image paints is what the text would have painted, on light and dark ground, at
// whole and fractional ratios, in both directions; the rounding of one blend more stays below
// what an eye sees.
TEST(AppEmojiPainter, PaintsWhatTheTextPaints)
{
    struct Case {
        const char* iso2;
        qreal ratio;
        QColor ground;
        Qt::LayoutDirection direction;
    };
    for (const Case c :
         {Case{"FR", 1.0, Qt::white, Qt::LeftToRight}, Case{"JP", 2.0, Qt::white, Qt::LeftToRight},
          Case{"BR", 1.5, QColor(24, 24, 27), Qt::LeftToRight}, Case{"SA", 1.0, QColor(24, 24, 27), Qt::RightToLeft},
          Case{"", 1.0, Qt::white, Qt::LeftToRight}}) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QString::fromLatin1(c.iso2)).arg(c.ratio).toStdString());
        const QString emoji = flag(c.iso2);
        const QImage text = painted(c.ratio, c.ground, c.direction,
                                    [&](QPainter& painter) { painter.drawText(kBox, Qt::AlignCenter, emoji); });
        // Another emoji first: the images held are then of this ratio, and the flag's adds one.
        (void)painted(c.ratio, c.ground, c.direction, [](QPainter& painter) { paintEmoji(painter, kBox, flag("ZZ")); });
        const int held = heldEmojiImages();
        const QImage image
            = painted(c.ratio, c.ground, c.direction, [&](QPainter& painter) { paintEmoji(painter, kBox, emoji); });
        EXPECT_EQ(heldEmojiImages(), held + 1) << "the flag was not painted from an image";
        EXPECT_NE(text, canvasOf(c.ratio, c.ground)) << "the flag painted nothing";
        EXPECT_LE(test::largestDifference(image, text), 2);
    }
}

// The same emoji in the same box is drawn once; a scaled painter draws the text and keeps nothing.
TEST(AppEmojiPainter, DrawsEachEmojiOnce)
{
    const auto paintFlag = [](const char* iso2, const QTransform& transform = {}) {
        (void)painted(1.0, Qt::white, Qt::LeftToRight, [&](QPainter& painter) {
            painter.setTransform(transform);
            paintEmoji(painter, kBox, flag(iso2));
        });
    };
    paintFlag("DE");
    const int held = heldEmojiImages();
    paintFlag("DE");
    EXPECT_EQ(heldEmojiImages(), held);
    paintFlag("DE", QTransform::fromScale(1.5, 1.5));
    paintFlag("IT", QTransform::fromScale(1.5, 1.5));
    EXPECT_EQ(heldEmojiImages(), held);
    paintFlag("IT");
    EXPECT_EQ(heldEmojiImages(), held + 1);
}

// A theme's change drops every image, and so does a paint at another device pixel ratio.
TEST(AppEmojiPainter, DropsImagesOnThemeOrRatioChange)
{
    AppTheme& theme = AppTheme::instance();
    theme.setMode(ThemeMode::light);
    const auto restore = qScopeGuard([&theme] { theme.setMode(ThemeMode::light); });
    const auto paintAt = [](qreal ratio, const char* iso2) {
        (void)painted(ratio, Qt::white, Qt::LeftToRight,
                      [&](QPainter& painter) { paintEmoji(painter, kBox, flag(iso2)); });
    };
    paintAt(1.0, "ES");
    paintAt(1.0, "PT");
    EXPECT_GE(heldEmojiImages(), 2);
    theme.setMode(ThemeMode::dark);
    EXPECT_EQ(heldEmojiImages(), 0);

    paintAt(1.0, "ES");
    paintAt(1.0, "PT");
    paintAt(2.0, "ES");
    EXPECT_EQ(heldEmojiImages(), 1);
}

}  // namespace
}  // namespace ferrolin
