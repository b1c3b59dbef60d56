#include "ui/design_system/app_icon.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

#include "ui/design_system/image_difference.h"

namespace ferrolin {
namespace {

QImage canvasOf(qreal ratio)
{
    QImage canvas(QSize(40, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(QColor(250, 250, 248));
    return canvas;
}

// An icon on whole pixels paints from an image of it what its outline, stroked on the page,
// paints (a picture records the outline and replays it), within the rounding of one blend more,
// for every icon at the sizes the pages use, at whole and fractional ratios, in both directions.
TEST(AppIcon, PaintsFromItsImageWhatItsOutlinePaints)
{
    const QColor ink(37, 99, 235);
    for (const AppIconRole role : AppIcon::roles()) {
        for (const int size : {16, 18, 20}) {
            for (const qreal ratio : {1.0, 2.0, 1.25}) {
                for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                    SCOPED_TRACE(testing::Message() << AppIcon::name(role).toStdString() << " " << size << " px at "
                                                    << ratio << (direction == Qt::RightToLeft ? " right to left" : ""));
                    const QRectF box(8, 6, size, size);
                    QPicture outline;
                    {
                        QPainter recorder(&outline);
                        AppIcon::paint(recorder, box, role, ink, direction);
                    }
                    QImage stroked = canvasOf(ratio);
                    {
                        QPainter painter(&stroked);
                        outline.play(&painter);
                    }
                    QImage fromImage = canvasOf(ratio);
                    {
                        QPainter painter(&fromImage);
                        AppIcon::paint(painter, box, role, ink, direction);
                    }
                    EXPECT_NE(stroked, canvasOf(ratio));
                    EXPECT_LE(test::largestDifference(fromImage, stroked), 1);
                }
            }
        }
    }
}

}  // namespace
}  // namespace ferrolin
