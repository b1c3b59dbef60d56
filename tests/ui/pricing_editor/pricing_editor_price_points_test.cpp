#include <QLayout>
#include <memory>

#include <gtest/gtest.h>

#include "support/core_test_support.h"
#include "ui/pricing_editor/editor_page_fixture.h"
#include "ui/widgets/price_points_banner.h"
#include "ui/widgets/price_points_test_support.h"

namespace ferrolin {
namespace {

// The editor over the ladders the application ships, which price the United States alone.
class EditorPricePointsTest : public test::EditorPageTest {
protected:
    void SetUp() override
    {
        EditorPageTest::SetUp();
        AppScope::Overrides given = overrides();
        given.assets = std::make_shared<test::ShippedLaddersBundle>(assets);
        given.ladderFolder = folder_.path();
        scope_ = std::make_unique<AppScope>(std::move(given));
    }

    [[nodiscard]] static PricePointsBanner* banner(const PricingEditorScreen& screen)
    {
        return screen.findChild<PricePointsBanner*>(QStringLiteral("pricePointsBanner"));
    }

    const test::TemporaryDirectory folder_;
};

TEST_F(EditorPricePointsTest, TheBannerTopsAnAppStoreProductsEditorOnly)
{
    struct Case {
        const PricingEntity* entity;
        bool shown;
    };
    for (const Case& c : {Case{&test::kEditorApple, true}, Case{&test::kEditorGoogle, false}}) {
        SCOPED_TRACE(c.entity->name);
        const PricingEditorScreen& screen = open(*c.entity, 1300);
        ASSERT_EQ(screen.shown(), PricingEditorScreen::Shown::editor);
        PricePointsBanner* shown = banner(screen);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->isVisible(), c.shown);
        // The first thing under the steps.
        EXPECT_EQ(shown->parentWidget()->layout()->indexOf(shown), 0);
    }
}

TEST_F(EditorPricePointsTest, Screenshots)
{
    const test::ScopedTheme theme;
    for (const test::ThemeCase& mode : test::kScreenshotThemes) {
        test::applyThemeMode(mode.mode);
        for (const int width : {500, 1300}) {
            const PricingEditorScreen& screen = open(test::kEditorApple, width);
            ASSERT_TRUE(banner(screen)->isVisible());
            savePage("pricing_editor", QStringLiteral("us_only"), width, mode.name);
        }
    }
}

}  // namespace
}  // namespace ferrolin
