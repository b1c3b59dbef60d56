/*
 * Widget tests for the bulk pricing screen when the scope reads the price ladders the application
 * ships. The fixture seeds the catalogue and builds an AppScope with offline remote config and a
 * temporary ladder folder, then builds a ScreenContext over that scope and the fixture's own
 * services. open() throws away any earlier window, drains pending events, and wraps a fresh
 * BulkPricingScreen in a WorkflowScreen at the width asked for. The tests check that the price
 * points banner heads the App Store workspace and hides for Google Play, and they save a
 * screenshot per theme at two widths.
 */
#include <QApplication>
#include <QLayout>
#include <memory>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "state/bulk_pricing/bulk_pricing_catalogue.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/connections_controller.h"
#include "state/pricing_scope_fixture.h"
#include "support/core_test_support.h"
#include "support/offline_pricing.h"
#include "ui/bulk_pricing/bulk_pricing_screen.h"
#include "ui/design_system/async_view.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/home_shell/home_shell.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "ui/widgets/price_points_banner.h"
#include "ui/widgets/price_points_test_support.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// The workflows tab over the seeded catalogue and the ladders the application ships, which price
// the United States alone.
class BulkPricingPricePointsTest : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        // The catalogue is seeded before the scope is built, so the screen's first load already
        // finds the seeded accounts and apps.
        test::BulkPricingCatalogue::seed(*database);
        // overrides() returns the base fixture's scope settings; this copy is changed first and
        // only then handed to AppScope.
        AppScope::Overrides given = overrides();
        given.remoteConfigService = test::offlineRemoteConfig();
        given.assets = std::make_shared<test::ShippedLaddersBundle>(assets);
        given.ladderFolder = folder_.path();
        scope_ = std::make_unique<AppScope>(given);
        // The context refers to scope_ and to member services, so it is built after scope_ and
        // must not be used once they are gone.
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = texts_.localization(),
                                                                 .notifications = notifications_,
                                                                 .navigator = navigator_,
                                                                 .routes = Routes::application()});
    }

    void TearDown() override
    {
        // The window is dropped first, so the screen goes while the scope and context it refers to
        // still exist; settle() then runs its deferred deletions.
        window_.reset();
        settle();
    }

    static void settle()
    {
        // Forty rounds of event processing and deferred deletion let chains of posted events, such
        // as a layout pass that posts another, finish before a test reads the widgets.
        for (int turn = 0; turn < 40; ++turn) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    BulkPricingScreen& open(int width)
    {
        // Any earlier window is destroyed and its deletions flushed before a new screen is built,
        // so two screens never share the scope at once.
        window_.reset();
        settle();
        // The returned reference is only good while window_ holds this screen, up to the next
        // open() or TearDown().
        auto* screen = new BulkPricingScreen(*context_);
        window_ = std::make_unique<WorkflowScreen>(texts_.localization(), screen);
        // The height stays at 900; the width alone picks the layout under test.
        window_->resize(width, 900);
        window_->show();
        settle();
        return *screen;
    }

    // Members are destroyed in reverse order, so window_ goes before context_ and scope_, and
    // folder_ outlives the scope that reads ladders from it.
    const test::TemporaryDirectory folder_;
    std::unique_ptr<AppScope> scope_;
    test::ShippedTexts texts_;
    ManualSleeper sleeper_;
    // The notification service runs on the manual sleeper, so a test moves its time by hand;
    // sleeper_ is declared first so it exists when this is built.
    NotificationService notifications_{sleeper_};
    Navigator navigator_;
    std::unique_ptr<ScreenContext> context_;
    test::ScopedTheme theme_;
    std::unique_ptr<QWidget> window_;
};

TEST_F(BulkPricingPricePointsTest, TheBannerTopsTheAppStoreWorkspaceOnly)
{
    BulkPricingScreen& screen = open(1300);
    ASSERT_EQ(screen.view()->phase(), AsyncView::Phase::content);
    ASSERT_EQ(screen.controller().platform(), StorePlatform::apple);
    PricePointsBanner* banner = screen.pricePointsBanner();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_NE(banner->readButton(), nullptr) << "the seeded App Store accounts can be read";
    // Index 0 in the parent's layout: the banner is the first item of the workspace.
    EXPECT_EQ(banner->parentWidget()->layout()->indexOf(banner), 0);

    // Switching to Google Play hides the banner and switching back shows the same widget again,
    // which shows it is kept rather than rebuilt.
    screen.controller().selectPlatform(StorePlatform::google);
    settle();
    EXPECT_FALSE(banner->isVisible());
    screen.controller().selectPlatform(StorePlatform::apple);
    settle();
    EXPECT_TRUE(banner->isVisible());
}

TEST_F(BulkPricingPricePointsTest, Screenshots)
{
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        // 500 and 1300 px give the narrow and the wide layouts.
        for (const int width : {500, 1300}) {
            BulkPricingScreen& screen = open(width);
            ASSERT_TRUE(screen.pricePointsBanner()->isVisible());
            settle();
            EXPECT_TRUE(window_->grab().save(test::screenshotDirectory().filePath(
                QStringLiteral("bulk_pricing_us_only_%1_%2.png").arg(width).arg(QString::fromLatin1(theme.name)))));
        }
    }
}

}  // namespace
}  // namespace ferrolin
