/*
 * Runs once for each theme in test::kScreenshotThemes. SetUp applies the theme's mode, and the
 * tests judge the kit's controls by rendered pixels, not by token values. They cover placeholder
 * contrast in both text fields, the modal barrier darkening the page, AppSwitch toggling and its
 * thumb position in both directions, and contrast of the off switch and the empty check box. They
 * also check the primary fill of checked boxes in a widget and in a list, and the combo box
 * chevron in both directions. shot shows and grabs a widget, and strongestContrast scans an area
 * for its most contrasting pixel.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/screenshot_support.h"

namespace ferrolin {
namespace {

// The most contrasting colour against `background` found in `area` of the image.
double strongestContrast(const QImage& image, const QRect& area, const QColor& background)
{
    // Starts at 1.0, so an area that misses the image entirely gives 1.0.
    double strongest = 1.0;
    // Clipped to the image, so pixelColor never reads outside it.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            strongest = std::max(strongest, contrastRatio(image.pixelColor(x, y), background));
        }
    }
    return strongest;
}

QImage shot(QWidget& widget)
{
    widget.show();
    // Lets the events raised by show, such as layout and polish, run before the grab.
    QApplication::processEvents();
    return widget.grab().toImage();
}

class AppControlsTest : public ::testing::TestWithParam<test::ThemeCase> {
protected:
    void SetUp() override { test::applyThemeMode(GetParam().mode); }
    [[nodiscard]] const AppColorTokens& tokens() const { return AppTheme::instance().appColors(); }

    // As a fixture member, it is constructed before SetUp applies the mode.
    test::ScopedTheme theme_;
};

// The placeholder as drawn, not as the token says: the application's sheet must leave the
// palette's placeholder colour in place, at 4.5:1 at least on the field's surface.
TEST_P(AppControlsTest, PlaceholderTextReadsAtFourAndAHalfToOneOnRenderedPixels)
{
    QLineEdit line;
    // A solid block glyph leaves pixels in the unblended placeholder colour, so the strongest
    // contrast found is the colour itself and not an antialiased edge.
    line.setPlaceholderText(QStringLiteral("Search prices \u2588"));
    QPlainTextEdit plain;
    plain.setPlaceholderText(QStringLiteral("Search prices \u2588"));
    for (QWidget* field : std::vector<QWidget*>{&line, &plain}) {
        SCOPED_TRACE(field->metaObject()->className());
        field->resize(320, 44);
        const QImage image = shot(*field);
        // Insets of 8 and 6 pixels keep the field's border out of the measured area.
        const QRect inside = field->rect().adjusted(8, 6, -8, -6);
        // The field's own fill, beside the text.
        EXPECT_EQ(image.pixelColor(inside.right(), inside.center().y()), tokens().surface);
        EXPECT_GE(strongestContrast(image, inside, tokens().surface), 4.5);
        field->hide();
    }
}

// The backdrop under a dialog dims the page in either theme: every channel darker, never lighter.
TEST_P(AppControlsTest, TheBackdropDimsThePage)
{
    QWidget page;
    page.resize(200, 120);
    // Parented to the page and sized to cover all of it, so the sampled centre pixel lies under
    // the barrier.
    auto* barrier = new AppModalBarrier(QStringLiteral("Cancel"), &page);
    barrier->setGeometry(page.rect());
    const QColor under = tokens().background;
    const QColor shown = shot(page).pixelColor(100, 60);
    EXPECT_LE(shown.red(), under.red());
    EXPECT_LE(shown.green(), under.green());
    EXPECT_LE(shown.blue(), under.blue());
    // The channel checks alone would pass an unchanged colour; strictly lower lightness requires
    // some dimming.
    EXPECT_LT(shown.lightnessF(), under.lightnessF());
}

TEST_P(AppControlsTest, TheSwitchTogglesAndItsThumbSitsAtTheEndWhileOn)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        AppSwitch toggle;
        toggle.setLayoutDirection(direction);
        QSignalSpy toggled(&toggle, &AppSwitch::toggled);
        toggle.resize(toggle.sizeHint());
        toggle.show();
        // The click toggles the switch on and Space toggles it off, so toggled fires once for
        // each.
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.rect().center());
        EXPECT_TRUE(toggle.isChecked());
        QTest::keyClick(&toggle, Qt::Key_Space);
        EXPECT_FALSE(toggle.isChecked());
        EXPECT_EQ(toggled.count(), 2);

        toggle.setChecked(true);
        const QImage on = shot(toggle);
        const int y = on.height() / 2;
        // The track is taken to start 2 pixels from the leading edge; right to left, that edge is
        // the image's right side.
        const int trackLeft = direction == Qt::LeftToRight ? 2 : on.width() - AppSwitch::kTrackWidth - 2;
        // The far-end sample is 10 pixels in from the track's trailing end, where the checked
        // thumb sits. The near-end sample is 4 pixels in from the leading end, where only the
        // track shows. Left to right, that puts start at x = 6.
        const QPoint end(direction == Qt::LeftToRight ? trackLeft + AppSwitch::kTrackWidth - 10 : trackLeft + 10, y);
        const QPoint start(direction == Qt::LeftToRight ? trackLeft + 4 : trackLeft + AppSwitch::kTrackWidth - 4, y);
        // Only rgb is compared, so alpha does not affect the match.
        EXPECT_EQ(on.pixelColor(end).rgb(), tokens().primaryForeground.rgb());
        EXPECT_EQ(on.pixelColor(start).rgb(), tokens().primary.rgb());
    }
}

TEST_P(AppControlsTest, TheOffSwitchAndTheEmptyCheckBoxStandOutFromTheSurface)
{
    AppSwitch toggle;
    AppCheckBox box(QStringLiteral("France"));
    // The casts let the braced list deduce one element type, QWidget*.
    for (QWidget* control : {static_cast<QWidget*>(&toggle), static_cast<QWidget*>(&box)}) {
        SCOPED_TRACE(control->metaObject()->className());
        control->resize(control->sizeHint());
        const QImage image = shot(*control);
        // The indicator alone, before any label.
        EXPECT_GE(strongestContrast(image, QRect(0, 0, 20, image.height()), tokens().surface), kLargeTextContrast);
    }
    // The kit's square, not the style's 12 px box.
    EXPECT_EQ(box.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box), kCheckIndicatorSize);
}

TEST_P(AppControlsTest, CheckedBoxesInWidgetsAndListsAreTheKitsPrimarySquare)
{
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    auto* box = new AppCheckBox(QStringLiteral("France"));
    box->setChecked(true);
    auto* list = new QListWidget;
    auto* item = new QListWidgetItem(QStringLiteral("Germany"), list);
    // Without ItemIsUserCheckable the list draws no check indicator for the item.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    column->addWidget(box);
    column->addWidget(list);
    holder.resize(300, 200);
    const QImage image = shot(holder);
    // The first 30 columns of the check box, and a 40x30 area at the item's top-left, mapped from
    // the list's viewport into the holder's coordinates.
    for (const QRect area :
         {QRect(box->mapTo(&holder, QPoint(0, 0)), QSize(30, box->height())),
          QRect(list->viewport()->mapTo(&holder, list->visualItemRect(item).topLeft()), QSize(40, 30))}) {
        int primary = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                // Only exact matches count, so antialiased edges blended with the surface are left
                // out.
                primary += image.pixelColor(x, y).rgb() == tokens().primary.rgb() ? 1 : 0;
            }
        }
        // More than 60 pixels, which a filled 8x8 square (64) passes; a thin tick or outline in
        // the same colour would fall short.
        EXPECT_GT(primary, 60) << "area " << area.x() << "," << area.y();
    }
    EXPECT_TRUE(holder.grab().save(
        test::screenshotDirectory().filePath(QStringLiteral("kit_checks_%1.png").arg(GetParam().name))));
}

TEST_P(AppControlsTest, EveryDropDownShowsItsChevron)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        QComboBox select;
        // No focus ring: the chevron alone must stand out.
        select.setFocusPolicy(Qt::NoFocus);
        select.setLayoutDirection(direction);
        select.addItems({QStringLiteral("No preference"), QStringLiteral(".99")});
        select.resize(220, select.sizeHint().height());
        const QImage image = shot(select);
        // The chevron's 28 pixels sit at the trailing end: on the right left to right, on the left
        // right to left.
        const QRect end = direction == Qt::LeftToRight ? QRect(image.width() - 28, 0, 28, image.height())
                                                       : QRect(0, 0, 28, image.height());
        // Shrunk by 2 pixels at each side and 3 at each end to keep the field's frame out of the
        // area.
        EXPECT_GE(strongestContrast(image, end.adjusted(2, 3, -2, -3), tokens().surface), kLargeTextContrast);
        EXPECT_TRUE(select.grab().save(test::screenshotDirectory().filePath(
            QStringLiteral("kit_select_%1_%2.png")
                .arg(direction == Qt::LeftToRight ? QStringLiteral("ltr") : QStringLiteral("rtl"))
                .arg(GetParam().name))));
    }
}

// gtest uses this as each instance's name suffix; it must be unique and made only of letters,
// digits and underscores.
std::string themeName(const ::testing::TestParamInfo<test::ThemeCase>& theme)
{
    return theme.param.name;
}

// Each TEST_P runs once per theme, under names such as
// Themes/AppControlsTest.EveryDropDownShowsItsChevron/ followed by the theme's name.
INSTANTIATE_TEST_SUITE_P(Themes, AppControlsTest, ::testing::ValuesIn(test::kScreenshotThemes), themeName);

}  // namespace
}  // namespace ferrolin
