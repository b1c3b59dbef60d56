/*
 * Checks the two-segment store switch. A press on a segment reports its platform once through the
 * callback given at construction and checks that segment at once. present() sets the shown
 * platform, and its second argument marks the switch busy so nothing can be chosen. setUnavailable
 * blocks one platform and puts the reason in a separate note label. Segments are found by object
 * names built from the prefix passed in followed by the platform. The layout test renders both
 * states at two narrow widths in each screenshot theme, requires every segment to reach its size
 * hint, and saves a screenshot of each.
 */
#include "ui/widgets/store_switch.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>

#include <gtest/gtest.h>

#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"

namespace ferrolin {
namespace {

// The fixture shows the switch in its constructor so widths and visibility are real in every test;
// the callback records each reported platform in order.
class StoreSwitchTest : public ::testing::Test {
protected:
    StoreSwitchTest() { stores.show(); }

    test::ShippedTexts texts;
    std::vector<StorePlatform> reported;
    // Declared after texts and reported, so both exist when the switch and its callback are built.
    StoreSwitch stores{texts.localization(), QStringLiteral("test-tab-"),
                       [this](StorePlatform platform) { reported.push_back(platform); }};
};

TEST_F(StoreSwitchTest, AChoiceIsReportedOnceAndShownAtOnce)
{
    StoreSwitchSegment* google = stores.findChild<StoreSwitchSegment*>(QStringLiteral("test-tab-google"));
    ASSERT_NE(google, nullptr);
    EXPECT_EQ(google->text(), QStringLiteral("Google Play"));
    EXPECT_EQ(stores.segment(StorePlatform::apple)->text(), QStringLiteral("App Store"));
    // The apple segment starts checked before any choice is made.
    EXPECT_TRUE(stores.segment(StorePlatform::apple)->isChecked());

    // The second click on the segment already chosen adds nothing, so reported holds a single
    // entry.
    google->click();
    google->click();
    EXPECT_EQ(reported, std::vector<StorePlatform>{StorePlatform::google});
    EXPECT_TRUE(google->isChecked());
    EXPECT_FALSE(stores.segment(StorePlatform::apple)->isChecked());
}

TEST_F(StoreSwitchTest, EachSegmentGetsTheWidthOfItsNameInItsBoldFace)
{
    stores.present(StorePlatform::google);
    // At the size the switch itself asks for, every segment must still be at least as wide as its
    // own size hint.
    stores.resize(stores.sizeHint());
    QApplication::processEvents();
    for (const StorePlatform platform : {StorePlatform::apple, StorePlatform::google}) {
        EXPECT_GE(stores.segment(platform)->width(), stores.segment(platform)->sizeHint().width());
    }
}

TEST_F(StoreSwitchTest, WhileBusyOrUnavailableAStoreCannotBeChosen)
{
    // The true second argument marks the switch busy, so a click on the other segment is neither
    // reported nor checked.
    stores.present(StorePlatform::apple, true);
    stores.segment(StorePlatform::google)->click();
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(stores.segment(StorePlatform::apple)->isChecked());
    EXPECT_FALSE(stores.segment(StorePlatform::google)->isChecked());

    stores.present(StorePlatform::apple);
    // The note reads the segment's name, a middle dot and the reason.
    stores.setUnavailable(StorePlatform::google, QStringLiteral("Not supported"));
    stores.segment(StorePlatform::google)->click();
    EXPECT_TRUE(reported.empty());
    // The segment keeps its short name; the reason stands on its own line.
    EXPECT_EQ(stores.segment(StorePlatform::google)->text(), QStringLiteral("Google Play"));
    EXPECT_TRUE(stores.note()->isVisibleTo(&stores));
    EXPECT_EQ(stores.note()->text(), QStringLiteral("Google Play · Not supported"));
}

// At the narrow widths of a window the switch sits in a row that also holds a stretch, as on the
// screens that show it: the chosen segment's bold name, and the other's, are drawn whole.
TEST(StoreSwitchLayout, NarrowWindowsDrawBothNamesWhole)
{
    // Restores the theme on exit, since applyThemeMode changes it for each case of the loop.
    test::ScopedTheme restore;
    test::ShippedTexts texts;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 600}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(width));
            QWidget page;
            page.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&page);
            column->setContentsMargins(16, 16, 16, 16);
            column->setSpacing(16);
            std::vector<StoreSwitch*> switches;
            // One switch has google chosen; the other has apple chosen and google marked
            // unavailable with the shipped reason. This way both the checked look and the
            // unavailable look are drawn.
            for (const bool unavailable : {false, true}) {
                auto* row = new QHBoxLayout;
                // Created without a parent and with an empty callback; adding it to a row within
                // the page's layout reparents it to the page.
                auto* stores = new StoreSwitch(texts.localization(), QStringLiteral("shot-"), {});
                stores->present(unavailable ? StorePlatform::apple : StorePlatform::google);
                if (unavailable) {
                    stores->setUnavailable(StorePlatform::google,
                                           texts.localization().tr(LocalizationKeys::featureUxCompetitorNotSupported));
                }
                row->addWidget(stores);
                row->addStretch(1);
                column->addLayout(row);
                switches.push_back(stores);
            }
            column->addStretch(1);
            page.show();
            test::settleAtWidth(page, width);
            // The first segment would otherwise wear the focus ring, which reads like a choice.
            if (QWidget* focused = QApplication::focusWidget()) {
                focused->clearFocus();
            }
            for (const StoreSwitch* stores : switches) {
                for (const StorePlatform platform : {StorePlatform::apple, StorePlatform::google}) {
                    EXPECT_GE(stores->segment(platform)->width(), stores->segment(platform)->sizeHint().width());
                }
            }
            // The file name carries the width and the theme, for example store_switch_500_
            // followed by the theme name.
            const QString name = QStringLiteral("store_switch_%1_%2.png").arg(width).arg(QLatin1String(theme.name));
            EXPECT_TRUE(page.grab().save(test::screenshotDirectory().filePath(name)));
        }
    }
}

}  // namespace
}  // namespace ferrolin
