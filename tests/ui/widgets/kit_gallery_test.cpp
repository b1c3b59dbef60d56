#include "ui/widgets/kit_gallery.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include "ui/design_system/app_theme.h"

namespace ferrolin {
namespace {

// Lays the gallery out at a width until its height stops changing (responsive parts build
// themselves on their first resize), under a bound of rounds rather than a clock.
void settle(QWidget& gallery, int width)
{
    int height = -1;
    for (int round = 0; round < 20 && height != gallery.height(); ++round) {
        height = gallery.height();
        QApplication::processEvents();
        gallery.resize(width, std::max(gallery.heightForWidth(width), gallery.sizeHint().height()));
        QApplication::processEvents();
    }
}

TEST(KitGallery, RendersBothThemesAtCompactAndWideWidths)
{
    const QDir directory(QStringLiteral(FERROLIN_SCREENSHOT_DIR));
    ASSERT_TRUE(directory.mkpath(QStringLiteral(".")));
    AppTheme& theme = AppTheme::instance();
    const ThemeMode previous = theme.mode();
    struct Case {
        ThemeMode mode;
        const char* name;
    };
    for (const Case c : {Case{ThemeMode::light, "light"}, Case{ThemeMode::dark, "dark"}}) {
        theme.setMode(c.mode);
        for (int width : {500, 1300}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(width));
            KitGallery gallery;
            gallery.show();
            settle(gallery, width);
            if (QWidget* focused = QApplication::focusWidget()) {
                focused->clearFocus();  // a calm picture: no focus ring on whatever came first
            }
            const QString file = directory.filePath(QStringLiteral("kit_gallery_%1_%2.png").arg(c.name).arg(width));

            ASSERT_TRUE(gallery.grab().save(file));

            const QImage image = QImageReader(file).read();
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.width(), width);
            EXPECT_GT(image.height(), 600);
            EXPECT_EQ(image.pixelColor(2, 2), theme.appColors().background);
        }
    }
    theme.setMode(previous);
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette());
}

}  // namespace
}  // namespace ferrolin
