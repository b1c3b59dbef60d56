/*
 * Opens every route of the application and every home tab as a real page, over a workspace seeded
 * with an account, a catalogue, a strategy and a watched competitor. RoutePagesTest::SetUp builds
 * an AppScope from the base fixture's overrides, the settings services, the shared database, an
 * in-memory token store, the fixture-first asset bundle and an offline remote config, then seeds
 * it. Tests take their cases from everyRoute() and pass each to open(). open() replaces the
 * navigator and screen context on every call, so a page lives until navigator_ is reset or the
 * next open(). settle() is called between steps so asynchronous loads land before anything is
 * checked.
 */
#pragma once

#include <QApplication>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/asset_bundle.h"
#include "foundation/errors.h"
#include "models/custom_strategy.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "state/app_scope.h"
#include "state/custom_strategies_controller.h"
#include "state/home_navigation.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/settings/settings_services.h"
#include "state/state_test_support.h"
#include "support/offline_pricing.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin::test {

// One page to open: a route name with its arguments, or, when tab is set, a home tab built as the
// navigator's root, in which case name and arguments are not read.
struct RouteCase {
    QString name;
    RouteArguments arguments;
    std::optional<HomeTab> tab;

    [[nodiscard]] std::string label() const
    {
        // Tabs have no name, so they are labelled by index: the tab at index 2 gives "tab 2". Two
        // cases of one route share a label, as the strategy editor with and without an id does, so
        // a map keyed by label can tell them apart only by route name.
        return tab ? "tab " + std::to_string(indexOf(*tab)) : name.toStdString();
    }
};

// The pricing fixtures' ladders and indices, and the shipped files for everything else (the help
// topics, the legal texts).
class FixtureThenShippedAssets : public AssetBundle {
public:
    // Asks the pricing fixture directory first. Only an AssetError sends the key on to the shipped
    // Qt resources; an error from the shipped bundle reaches the caller.
    [[nodiscard]] std::string loadString(const std::string& key) const override
    {
        try {
            return fixtures_.loadString(key);
        } catch (const AssetError&) {
            return shipped_.loadString(key);
        }
    }

private:
    // FERROLIN_FIXTURES_DIR must be a string literal macro, since it is joined to "/pricing" by
    // literal concatenation at compile time.
    DirectoryAssetBundle fixtures_{FERROLIN_FIXTURES_DIR "/pricing"};
    QtResourceAssetBundle shipped_;
};

// Cached straight into the database by seed(). Its id is the entityId that the pricing editor case
// passes, so that route names an entity that is present.
inline const PricingEntity kRouteSubscription{.id = "com.acme|subscription|6450002",
                                              .name = "Pro Monthly",
                                              .type = EntityType::subscription,
                                              .platform = StorePlatform::apple,
                                              .storeProductId = "pro.monthly",
                                              .storeResourceId = "6450002",
                                              .connectionId = "c1",
                                              .connectionLabel = "Acme"};

// A function rather than a constant because the entity is needed twice: in the fake Google fetch
// result, and wrapped in a QVariant as the entity argument of the app price detail route.
inline PricingEntity routeAppPrice()
{
    PricingEntity price;
    price.id = "com.example.notes|app_price|Notes";
    price.name = "Notes";
    price.type = EntityType::appPrice;
    price.platform = StorePlatform::google;
    price.isFreeApp = false;
    return price;
}

// Every route of the application and every home tab, each with the arguments it needs, over a
// workspace with an account, a catalogue, a strategy and a watched competitor.
class RoutePagesTest : public PricingScopeTest {
protected:
    // The theme and overlay answers are process-wide and outlive a test, so they are reset first.
    // settingsServices_ fills its part of the overrides before the database, store, assets and
    // remote config are set, so those later assignments win over any of the same fields give() may
    // have filled.
    void SetUp() override
    {
        AppTheme::instance().setMode(ThemeMode::light);
        AppOverlayAnswers::reset();
        AppScope::Overrides given = overrides();
        settingsServices_.give(given);
        // One database for the settings tab and the catalogue.
        given.database = database;
        given.secureStore = std::make_shared<InMemorySecureTokenStore>();
        given.assets = std::make_shared<FixtureThenShippedAssets>();
        auto remote = offlineRemoteConfig();
        given.remoteConfigService = remote;
        // The scope takes the overrides by move; seed() reads the scope, so it runs last.
        scope_ = std::make_unique<AppScope>(std::move(given));
        seed();
    }

    // Drops the open page while the scope and context it reads through still exist, then restores
    // the process-wide theme and overlay answers for the next test.
    void TearDown() override
    {
        navigator_.reset();
        AppOverlayAnswers::reset();
        AppTheme::instance().setMode(ThemeMode::light);
    }

    // Seeds along two paths: the Apple subscription, the connection and the watch item go straight
    // into the database, while the Google catalogue sits in the fake store and reaches the app
    // only through the refresh at the end. The ids s1 and w1 are the ones everyRoute() passes as
    // arguments.
    void seed()
    {
        database->upsertConnection({.id = "g1",
                                    .platform = StorePlatform::google,
                                    .label = "Play",
                                    .createdAt = DateTime::utc(2025, 1, 1),
                                    .connected = true,
                                    .accountIdentifier = std::nullopt,
                                    .isPrimary = true});
        PricingEntity monthly;
        monthly.id = "com.example.notes|subscription|monthly";
        monthly.name = "monthly";
        monthly.type = EntityType::subscription;
        monthly.platform = StorePlatform::google;
        monthly.basePlanId = "p1m-auto";
        google->fetchResult = {.entities = {monthly, routeAppPrice()}, .errors = {}};
        database->cachePricingEntities({kRouteSubscription}, StorePlatform::apple);
        apple->currentPrices = {StorePrice{.territoryCode = "USA", .currencyCode = "USD", .amount = 1.99},
                                StorePrice{.territoryCode = "FRA", .currencyCode = "EUR", .amount = 2.49}};
        database->upsertCompetitorWatchItem({.id = "w1",
                                             .externalAppId = "123",
                                             .displayName = "Weather Pro",
                                             .countryCodes = {"GB"},
                                             .createdAt = DateTime::utc(2026, 3, 1)});
        // waitFor holds until the upsert's task is done, so s1 exists before a strategy editor
        // opens with it.
        waitFor(scope_->customStrategiesProvider().upsert(CustomStrategy{.id = "s1",
                                                                         .name = "Southern markets",
                                                                         .factors = {{"BRA", 0.6}, {"MEX", 0.7}},
                                                                         .createdAt = DateTime::utc(2026, 1, 1),
                                                                         .updatedAt = DateTime::utc(2026, 1, 1)}));
        // The two provider getters below are called for their effect and their results dropped;
        // settle() then runs pending work before the Google entities are refreshed, and once more
        // after.
        scope_->selectedPlatformProvider().set(StorePlatform::google);
        (void)scope_->connectionsProvider();
        (void)scope_->appCatalogProvider();
        settle();
        (void)waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google));
        settle();
    }

    // Twelve fixed rounds of Qt events, one task-runner turn and deferred deletions, because work
    // in one queue can post into another. processEvents() alone does not run deleteLater()
    // deletions, so they are sent explicitly. A fixed count rather than a wait for quiet means a
    // loop that keeps posting cannot hang the test.
    static void settle()
    {
        for (int turn = 0; turn < 12; ++turn) {
            QApplication::processEvents();
            runOneTurn();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The page as the application opens it: a route pushed above a root page, a tab as the root.
    QWidget& open(const RouteCase& route, int width)
    {
        // A fresh navigator and context per call; the page of an earlier call goes with the old
        // navigator. The context holds references to the scope, texts, notifications and
        // navigator, so none of them may go before it is replaced.
        navigator_ = std::make_unique<Navigator>();
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = texts_.localization(),
                                                                 .notifications = notifications_,
                                                                 .navigator = *navigator_,
                                                                 .routes = Routes::application()});
        // Height is fixed at 900; only the width varies between callers.
        navigator_->resize(width, 900);
        // A tab becomes the root itself; a route is pushed above a bare placeholder root, as when
        // it is opened from another page. Either way currentPage() is the page under test once
        // settle() has run.
        if (route.tab) {
            navigator_->setRoot(Routes::application().buildTab(*route.tab, *context_));
            navigator_->show();
        } else {
            navigator_->setRoot(new QWidget);
            navigator_->show();
            showRoute(navigator_.get(), *context_, route.name, route.arguments);
        }
        settle();
        return *navigator_->currentPage();
    }

    // Routes with no arguments open with an empty map; the strategy editor appears twice, new and
    // editing s1. The home tabs are appended after the routes, one case per entry of kHomeTabs.
    static std::vector<RouteCase> everyRoute()
    {
        std::vector<RouteCase> cases{
            {.name = kHomeRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kOnboardingRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kConnectionsRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kPricePreviewRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kPriceStrategiesRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kStrategyEditorRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kStrategyEditorRoute,
             .arguments = {{kStrategyIdArgument, QStringLiteral("s1")}},
             .tab = std::nullopt},
            {.name = kCompetitorAnalysisRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kCompetitorWatchlistRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kCompetitorWatchDetailRoute,
             .arguments = {{kCompetitorWatchIdArgument, QStringLiteral("w1")}},
             .tab = std::nullopt},
            {.name = kPricingEditorRoute,
             .arguments = {{QStringLiteral("entityId"), QString::fromStdString(kRouteSubscription.id)}},
             .tab = std::nullopt},
            {.name = kHelpRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kContactRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kPrivacyRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kTermsRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kLanguageRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kAppDetailRoute,
             .arguments = {{QStringLiteral("catalogKey"), QStringLiteral("com.example.notes")}},
             .tab = std::nullopt},
            {.name = kAppPriceDetailRoute,
             .arguments = {{QStringLiteral("entity"), QVariant::fromValue(routeAppPrice())}},
             .tab = std::nullopt},
        };
        for (const HomeTab tab : kHomeTabs) {
            cases.push_back({.name = {}, .arguments = {}, .tab = tab});
        }
        return cases;
    }

    // Fills the settings part of the overrides in SetUp.
    SettingsServices settingsServices_;
    ShippedTexts texts_;
    ManualSleeper sleeper_;
    // Built on sleeper_, which is declared and so constructed before it.
    NotificationService notifications_{sleeper_};
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<Navigator> navigator_;
    std::unique_ptr<ScreenContext> context_;
};

}  // namespace ferrolin::test
