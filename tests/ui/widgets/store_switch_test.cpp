#include "ui/widgets/store_switch.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "ui/design_system/ui_kit_fixture.h"

namespace ferrolin {
namespace {

class StoreSwitchTest : public ::testing::Test {
protected:
    StoreSwitchTest() { stores.show(); }

    test::ShippedTexts texts;
    std::vector<StorePlatform> reported;
    StoreSwitch stores{texts.localization(), QStringLiteral("test-tab-"),
                       [this](StorePlatform platform) { reported.push_back(platform); }};
};

TEST_F(StoreSwitchTest, AChoiceIsReportedOnceAndShownAtOnce)
{
    StoreSwitchSegment* google = stores.findChild<StoreSwitchSegment*>(QStringLiteral("test-tab-google"));
    ASSERT_NE(google, nullptr);
    EXPECT_EQ(google->text(), QStringLiteral("Google Play"));
    EXPECT_EQ(stores.segment(StorePlatform::apple)->text(), QStringLiteral("App Store"));
    EXPECT_TRUE(stores.segment(StorePlatform::apple)->isChecked());

    google->click();
    google->click();
    EXPECT_EQ(reported, std::vector<StorePlatform>{StorePlatform::google});
    EXPECT_TRUE(google->isChecked());
    EXPECT_FALSE(stores.segment(StorePlatform::apple)->isChecked());
}

TEST_F(StoreSwitchTest, EachSegmentGetsTheWidthOfItsNameInItsBoldFace)
{
    stores.present(StorePlatform::google);
    stores.resize(stores.sizeHint());
    QApplication::processEvents();
    for (const StorePlatform platform : {StorePlatform::apple, StorePlatform::google}) {
        EXPECT_GE(stores.segment(platform)->width(), stores.segment(platform)->sizeHint().width());
    }
}

TEST_F(StoreSwitchTest, WhileBusyOrUnavailableAStoreCannotBeChosen)
{
    stores.present(StorePlatform::apple, true);
    stores.segment(StorePlatform::google)->click();
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(stores.segment(StorePlatform::apple)->isChecked());
    EXPECT_FALSE(stores.segment(StorePlatform::google)->isChecked());

    stores.present(StorePlatform::apple);
    stores.setUnavailable(StorePlatform::google, QStringLiteral("Not supported"));
    stores.segment(StorePlatform::google)->click();
    EXPECT_TRUE(reported.empty());
    // The segment keeps its short name; the reason stands on its own line.
    EXPECT_EQ(stores.segment(StorePlatform::google)->text(), QStringLiteral("Google Play"));
    EXPECT_TRUE(stores.note()->isVisibleTo(&stores));
    EXPECT_EQ(stores.note()->text(), QStringLiteral("Google Play · Not supported"));
}

}  // namespace
}  // namespace ferrolin
