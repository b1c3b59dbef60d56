#pragma once

#include <QApplication>
#include <memory>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "state/app_scope.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"

namespace ferrolin::test {

// The strategy pages on a shown page stack over a scope of fakes (in-memory database, fixture
// ladder and indices, fake file dialogs), in the light theme.
class StrategyScreensFixture : public PricingScopeTest {
protected:
    void SetUp() override
    {
        AppTheme::instance().setMode(ThemeMode::light);
        AppOverlayAnswers::reset();
        scope_ = std::make_unique<AppScope>(overrides());
        navigator_ = std::make_unique<Navigator>();
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = texts_.localization(),
                                                                 .notifications = notifications_,
                                                                 .navigator = *navigator_,
                                                                 .routes = Routes::application()});
    }
    void TearDown() override
    {
        navigator_.reset();
        AppOverlayAnswers::reset();
        AppTheme::instance().setMode(ThemeMode::light);
    }

    // Shows `page` as the stack's root at the width and lets its first loads run.
    template <typename Page>
    Page& show(Page* page, int width = 1000)
    {
        navigator_->setRoot(page);
        navigator_->resize(width, 760);
        navigator_->show();
        settle();
        return *page;
    }

    static void settle()
    {
        for (int turn = 0; turn < 4; ++turn) {
            runOneTurn();
            QApplication::processEvents();
        }
    }

    // Stores strategies through the scope's controller, as the editor would.
    void store(const CustomStrategy& strategy) { waitFor(scope_->customStrategiesProvider().upsert(strategy)); }

    // Lets the shown toast run out, so the next one shows at once.
    void dismissToasts()
    {
        sleeper_.advance(std::chrono::seconds(5));
        settle();
    }

    [[nodiscard]] AppToast* toast() const { return navigator_->findChild<AppToast*>(); }
    [[nodiscard]] QString tr(LocalizationKeys key, const Localization::NamedArgs& args = {}) const
    {
        return texts_.localization().tr(key, args);
    }

    void screenshot(QWidget& window, const QString& name)
    {
        EXPECT_TRUE(window.grab().save(screenshotDirectory().filePath(name)));
    }

    ShippedTexts texts_;
    ManualSleeper sleeper_;
    NotificationService notifications_{sleeper_};
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<Navigator> navigator_;
    std::unique_ptr<ScreenContext> context_;
};

}  // namespace ferrolin::test
