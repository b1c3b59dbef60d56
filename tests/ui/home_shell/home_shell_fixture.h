/*
 * Sets up a HomeShell as the root page of a new Navigator, over an AppScope whose preferences live
 * in an in-memory store, for the shell's test suites. Members are built in declaration order, and
 * the code depends on it: the store comes before the preferences service, the settings services
 * before scopeOver builds scope_, and scope_ before the navigation_ and preferences_ references
 * taken from it. Each build() call replaces the navigator and the screen context, so one test can
 * build shells at several widths. TearDown resets the navigator and puts the shared AppTheme back.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/flaky_local_database.h"
#include "fakes/manual_sleeper.h"
#include "services/preferences_service.h"
#include "services/support/in_memory_key_value_store.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/home_navigation.h"
#include "state/settings/settings_services.h"
#include "state/state_test_support.h"
#include "support/offline_pricing.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/system_appearance.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/home_shell/home_shell.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"

namespace ferrolin::test {

// The shell as the root of a shown page stack, built from the application's route table over a
// scope with in-memory preferences, in the light theme.
class HomeShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs on the same object that scope_ already points at, because member initialisers run
        // before SetUp, so the scope sees what initialisation sets.
        preferencesService_.initialize();
        AppTheme::instance().setMode(ThemeMode::light);
    }
    void TearDown() override
    {
        // The navigator, and the shell it shows, are destroyed first. AppTheme::instance()
        // outlives the fixture, so its system appearance and mode are restored here, or a test
        // that changed them would affect the next one.
        navigator_.reset();
        AppTheme::instance().setSystemAppearance(createSystemAppearance());
        AppTheme::instance().setMode(ThemeMode::light);
    }

    HomeShell& build(int width)
    {
        // Build calls a test makes later replace the navigator and context made here; the height
        // is fixed at 760, so only the width chooses the layout.
        navigator_ = std::make_unique<Navigator>();
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = texts_.localization(),
                                                                 .notifications = notifications_,
                                                                 .navigator = *navigator_,
                                                                 .routes = Routes::application()});
        shell_ = new HomeShell(*context_);
        navigator_->setRoot(shell_);
        navigator_->resize(width, 760);
        navigator_->show();
        runOneTurn();
        return *shell_;
    }

    std::unique_ptr<AppScope> scopeOver(PreferencesService& preferences)
    {
        AppScope::Overrides overrides;
        // The settings tab reads the database, the credential store and the update service.
        settingsServices_.give(overrides);
        // Uses the aliasing constructor over an empty shared_ptr, which gives a pointer with no
        // owner: the scope uses the fixture's member but never deletes it.
        overrides.preferencesService = std::shared_ptr<PreferencesService>(std::shared_ptr<void>(), &preferences);
        giveOfflineWorkspace(overrides);
        return std::make_unique<AppScope>(std::move(overrides));
    }

    ShippedTexts texts_;
    InMemoryKeyValueStore store_;
    PreferencesService preferencesService_{store_};
    SettingsServices settingsServices_;
    std::unique_ptr<AppScope> scope_ = scopeOver(preferencesService_);
    ManualSleeper sleeper_;
    NotificationService notifications_{sleeper_};
    std::unique_ptr<Navigator> navigator_;
    std::unique_ptr<ScreenContext> context_;
    HomeShell* shell_ = nullptr;
    HomeNavigationState& navigation_ = scope_->homeNavigationState();
    AppPreferencesController& preferences_ = scope_->appPreferencesProvider();
};

}  // namespace ferrolin::test
