/*
 * Checks the price preview when the account's ladders price only the United States, so a
 * PricePointsBanner sits above the preview until the ladders are read. SetUp builds an AppScope
 * over the shipped ladder bundle and a temporary ladder folder, then a ScreenContext over that
 * scope. Each test connects an account before calling build. build replaces the screen and uses
 * settle to pump events until loading ends and deferred deletions have run. After the banner's
 * read button is clicked, the fixture's apple service records which connection was read, and the
 * preview recomputes over more territories.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "state/connections_controller.h"
#include "state/price_points/price_point_ladders_controller.h"
#include "state/price_preview/price_preview_controller.h"
#include "state/pricing_scope_fixture.h"
#include "support/core_test_support.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/price_preview/price_preview_screen.h"
#include "ui/screen_context.h"
#include "ui/widgets/price_points_banner.h"
#include "ui/widgets/price_points_test_support.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// The price preview over the ladders the application ships, which price the United States alone.
class PricePreviewPricePointsTest : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        // Gives the base fixture's service the account ladders, which price the United States
        // only.
        apple->pricePointLadders = test::accountLadders();
        AppScope::Overrides given = overrides();
        // The shipped bundle is copied into shared ownership for the scope.
        given.assets = std::make_shared<test::ShippedLaddersBundle>(assets);
        given.ladderFolder = folder_.path();
        // The scope is made first because the context holds a reference to it.
        scope_ = std::make_unique<AppScope>(given);
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = texts_.localization(),
                                                                 .notifications = notifications_,
                                                                 .navigator = navigator_,
                                                                 .routes = Routes::application()});
    }

    // Destroys the screen while the scope, context and services it uses still exist.
    void TearDown() override { screen_.reset(); }

    PricePreviewScreen& build(int width)
    {
        // The previous screen is destroyed before its replacement is made.
        screen_.reset();
        screen_ = std::make_unique<PricePreviewScreen>(*context_);
        screen_->resize(width, 900);
        screen_->show();
        settle();
        return *screen_;
    }

    void settle() const
    {
        // Up to 200 turns while the screen is loading; a null screen ends the loop.
        for (int turn = 0; turn < 200 && screen_ && screen_->phase() == PricePreviewScreen::Phase::loading; ++turn) {
            QApplication::processEvents();
        }
        for (int turn = 0; turn < 6; ++turn) {
            QApplication::processEvents();
            // Deferred deletions are delivered explicitly, so widgets removed with deleteLater are
            // really gone before findChild looks for the banner.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void connectAccount()
    {
        // Account "a1" gives the banner a connection to read ladders for.
        waitFor(scope_->connectionsProvider().upsert(test::appStoreAccount("a1", "Acme")));
        settle();
    }

    [[nodiscard]] PricePointsBanner* banner() const
    {
        // Null when the screen shows no banner.
        return screen_->findChild<PricePointsBanner*>(QStringLiteral("pricePointsBanner"));
    }

    void save(const QString& name) const
    {
        QApplication::processEvents();
        EXPECT_TRUE(screen_->grab().save(test::screenshotDirectory().filePath(name)));
    }

    const test::TemporaryDirectory folder_;
    std::unique_ptr<AppScope> scope_;
    test::ShippedTexts texts_;
    ManualSleeper sleeper_;
    // sleeper_ is declared above, so it is constructed before the service that uses it.
    NotificationService notifications_{sleeper_};
    Navigator navigator_;
    std::unique_ptr<ScreenContext> context_;
    test::ScopedTheme theme_;
    std::unique_ptr<PricePreviewScreen> screen_;
};

TEST_F(PricePreviewPricePointsTest, TheBannerTopsThePreviewUntilEveryTerritoryIsReadAndPriced)
{
    connectAccount();
    PricePreviewScreen& screen = build(1300);
    ASSERT_EQ(screen.phase(), PricePreviewScreen::Phase::content);
    // Before the ladders are read, the United States is the only territory priced, so there is one
    // row.
    const std::size_t usOnly = screen.controller().preview().requireValue().rows.size();
    EXPECT_EQ(usOnly, 1U);
    PricePointsBanner* shown = banner();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->isVisible());
    // Above the controls and the results.
    const QWidget* content = screen.findChild<QWidget*>(QStringLiteral("preview-content"));
    // Both tops are mapped into the screen's coordinates so the banner and the content can be
    // compared.
    EXPECT_LT(shown->mapTo(&screen, QPoint(0, 0)).y(), content->mapTo(&screen, QPoint(0, 0)).y());

    ASSERT_NE(shown->readButton(), nullptr);
    QTest::mouseClick(shown->readButton(), Qt::LeftButton);
    settle();
    // The click read the ladders through the one connected account.
    EXPECT_EQ(apple->ladderReadConnections, std::vector<std::string>{"a1"});
    EXPECT_FALSE(shown->isVisible());
    // The preview computes again over every territory read.
    ASSERT_EQ(screen.phase(), PricePreviewScreen::Phase::content);
    EXPECT_GT(screen.controller().preview().requireValue().rows.size(), usOnly);
}

TEST_F(PricePreviewPricePointsTest, Screenshots)
{
    connectAccount();
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            build(width);
            ASSERT_TRUE(banner()->isVisible());
            save(QStringLiteral("price_preview_us_only_%1_%2.png").arg(width).arg(theme.name));
        }
    }
    // The locale shots use the light theme, as their file names say.
    test::applyThemeMode(ThemeMode::light);
    for (const QString& locale : {QStringLiteral("de-DE"), QStringLiteral("ar-SA")}) {
        ASSERT_TRUE(texts_.setLocale(locale));
        build(500);
        save(QStringLiteral("price_preview_us_only_%1_500_light.png").arg(locale));
    }
}

}  // namespace
}  // namespace ferrolin
