/*
 * Checks AppScope, which builds each provider (clients, repositories, controllers, computed values
 * and state cells) on first read and hands out that same instance afterwards. Providers are
 * grouped into areas, and reading a provider whose area lacks a dependency it needs throws a
 * message that names the area. The fixture's overrides() fills the dependencies with fakes and
 * counts the HTTP clients made, so a test can tell when providers are built. Other tests follow
 * values derived from the catalogue, the connections and the settings through event-loop turns,
 * and check the order in which the scope destroys controllers and the database.
 */
#include "state/app_scope.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/local_assets/local_asset_repository.h"
#include "fakes/fake_competitor_store_adapter.h"
#include "fakes/fake_google_client.h"
#include "fakes/fake_http_client.h"
#include "fakes/flaky_local_database.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/recording_error_logger.h"
#include "fakes/recording_quentra_service.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "models/app_catalog_entry.h"
#include "models/dashboard_snapshot.h"
#include "quentra_client/quentra_usage_service.h"
#include "services/apple/app_store_connect_client.h"
#include "services/apple/apple_client.h"
#include "services/preferences_service.h"
#include "services/remote_config_service.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/sleeper.h"
#include "state/app_preferences_controller.h"
#include "state/audit_log_controller.h"
#include "state/competitor_snapshot_providers.h"
#include "state/competitor_watch_controller.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/home_navigation.h"
#include "state/pricing_edit_history_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/state_cell.h"
#include "state_test_support.h"
#include "support/core_test_support.h"

namespace ferrolin {
namespace {

using test::runOneTurn;

// A database that notes when it goes.
class NotingDatabase : public FlakyLocalDatabase {
public:
    // The log is borrowed, so it must outlive the database; in the destruction test it is a local
    // declared before the scope.
    explicit NotingDatabase(std::vector<std::string>* log)
        : log_(log)
    { }
    // Records its own destruction, so the test can place it in the order of the controllers'
    // destroyed signals.
    ~NotingDatabase() override { log_->push_back("database"); }

private:
    std::vector<std::string>* log_;
};

// The connected Google Play account "g1".
void addPlayAccount(AppScope& scope)
{
    // Writes straight to the scope's database. Controllers that read connections see the account
    // only when they next load.
    scope.databaseProvider().upsertConnection({.id = "g1",
                                               .platform = StorePlatform::google,
                                               .label = "Play",
                                               .createdAt = DateTime::utc(2025, 1, 1),
                                               .connected = true,
                                               .accountIdentifier = std::nullopt,
                                               .isPrimary = false});
}

// The connected App Store account "a1".
void addAppStoreAccount(AppScope& scope)
{
    scope.databaseProvider().upsertConnection({.id = "a1",
                                               .platform = StorePlatform::apple,
                                               .label = "App Store",
                                               .createdAt = DateTime::utc(2025, 1, 1),
                                               .connected = true,
                                               .accountIdentifier = std::nullopt,
                                               .isPrimary = false});
}

// An Apple catalogue source that returns an empty catalogue for any account, so the Apple side
// adds no products.
class NoAppleCatalogue : public AppleCatalogueSource {
public:
    [[nodiscard]] QCoro::Task<AppleCatalogue> fetchEntities(std::string) override { co_return AppleCatalogue{}; }
};

// The remote configuration over a usage service without an API key (no requests).
struct RemoteConfigParts {
    FakeHttpClient http;
    InMemoryKeyValueStore preferences;
    FixedClock clock{DateTime::utc(2025, 1, 1)};
    // Declared after the client, store and clock because it is given those three members, so they
    // are already built when it is constructed.
    QuentraUsageService quentra{http, preferences, clock, std::nullopt, [] { return QuentraUsageContext{}; }};
};

class AppScopeTest : public ::testing::Test {
protected:
    // Each call makes a fresh database, sleeper, logger, usage recorder and clock, while the token
    // store, asset bundle and remote configuration parts are fixture members shared by every call
    // in one test.
    AppScope::Overrides overrides()
    {
        AppScope::Overrides given;
        given.database = std::make_shared<FlakyLocalDatabase>();
        given.secureStore = tokens;
        given.remoteConfigService = std::make_shared<RemoteConfigService>(remote.quentra, remote.http, remote.clock);
        given.assets = bundle;
        // Counts each HTTP client the scope asks for, so tests can see which provider reads built
        // a client.
        given.httpClientFactory = [this] {
            ++httpClientsMade;
            return std::make_unique<FakeHttpClient>();
        };
        given.sleeper = std::make_shared<VirtualSleeper>();
        given.errorLogger = std::make_shared<RecordingErrorLogger>();
        given.usageEvents = std::make_shared<RecordingQuentraService>();
        given.clock = std::make_shared<FixedClock>(DateTime::utc(2025, 1, 1));
        return given;
    }

    // Kept on the fixture so tests can inspect the credential keys read, the asset loads and the
    // client count after the scope has used them.
    RemoteConfigParts remote;
    std::shared_ptr<InMemorySecureTokenStore> tokens = std::make_shared<InMemorySecureTokenStore>();
    std::shared_ptr<MemoryAssetBundle> bundle = std::make_shared<MemoryAssetBundle>();
    int httpClientsMade = 0;
};

// One PPP index is stored. Two reads of the repository, with the Google client built in between,
// give one object, and two index loads read the bundle only once, so the repository caches what it
// loads.
TEST_F(AppScopeTest, EveryReaderGetsTheOneAssetRepositoryAndItsCache)
{
    bundle->put(LocalAssetRepository::kPppIndexAsset, R"({"GB": {"ppp": 0.64, "year": 2024}})");
    AppScope scope(overrides());

    LocalAssetRepository& first = scope.assetRepositoryProvider();
    (void)scope.googleClientProvider();  // built over the same repository
    LocalAssetRepository& second = scope.assetRepositoryProvider();
    (void)first.loadPppIndex();
    (void)second.loadPppIndex();

    EXPECT_EQ(&first, &second);
    EXPECT_EQ(bundle->loads(), 1);
}

// Building the scope makes no HTTP client. Reading the Apple client and the exchange-rate
// repository makes two in all, and reading them again makes no more because the same instances
// come back.
TEST_F(AppScopeTest, ProvidersAreCreatedOnceWhenFirstRead)
{
    AppScope scope(overrides());
    EXPECT_EQ(httpClientsMade, 0);

    AppleClient& apple = scope.appleClientProvider();
    ExchangeRateRepository& rates = scope.exchangeRateRepositoryProvider();

    EXPECT_EQ(&apple, &scope.appleClientProvider());
    EXPECT_EQ(&rates, &scope.exchangeRateRepositoryProvider());
    EXPECT_EQ(&scope.connectionsProvider(), &scope.connectionsProvider());
    EXPECT_EQ(httpClientsMade, 2);
    // The client reads the scope's credential store.
    auto* appStore = dynamic_cast<AppStoreConnectClient*>(&apple);
    ASSERT_NE(appStore, nullptr);
    // No credentials were stored for "c1", so loading them throws. The in-memory token store still
    // records the keys it was asked for, which shows the client read the scope's store.
    EXPECT_THROW(waitFor(appStore->loadCredentials("c1")), Exception);
    EXPECT_FALSE(tokens->readKeys().empty());
}

// Given a Google client and a pricing clock, the scope hands out those exact objects. No HTTP
// client is made, because neither of these providers needs one.
TEST_F(AppScopeTest, GivenStoreClientsAndClocksAreHandedOut)
{
    AppScope::Overrides given = overrides();
    auto google = std::make_shared<FakeGoogleClient>();
    auto pricingNow = std::make_shared<FixedClock>(DateTime::utc(2030, 5, 6));
    given.googleClient = google;
    given.pricingNow = pricingNow;
    AppScope scope(given);

    EXPECT_EQ(&scope.googleClientProvider(), google.get());
    EXPECT_EQ(scope.pricingNowProvider().now(), DateTime::utc(2030, 5, 6));
    EXPECT_EQ(httpClientsMade, 0);
}

// The computed value resolves to true through its future, and afterwards its current value holds
// the data true.
TEST_F(AppScopeTest, ShouldShowGooglePlaySettlesAtTrue)
{
    AppScope scope(overrides());
    Computed<bool>& shouldShow = scope.shouldShowGooglePlayProvider();

    EXPECT_TRUE(waitFor(shouldShow.future()));
    EXPECT_EQ(shouldShow.value(), AsyncValue<bool>::data(true));
}

// A scope built with no overrides. Each read throws an error whose message names the area lacking
// the dependency.
TEST_F(AppScopeTest, WhatStartUpMustGiveFailsClearlyWhenMissingNamingTheArea)
{
    AppScope scope;
    struct Case {
        std::function<void()> read;
        const char* expected;
    };
    const std::vector<Case> cases{
        // An area that needs the database refuses its first provider, even one that would not
        // read the database itself.
        {[&] { (void)scope.connectionsProvider(); }, "Bad state: AppScope's catalogue area has no database."},
        {[&] { (void)scope.appMetadataProvider(); }, "Bad state: AppScope's catalogue area has no database."},
        {[&] { (void)scope.selectedEntityProvider(); }, "Bad state: AppScope's pricing area has no database."},
        {[&] { (void)scope.competitorNowProvider(); }, "Bad state: AppScope's competitors area has no database."},
        {[&] { (void)scope.auditLogProvider(); }, "Bad state: AppScope's history area has no database."},
        {[&] { (void)scope.automationSchedulerProvider(); }, "Bad state: AppScope's automation area has no database."},
        {[&] { (void)scope.appUpdateServiceProvider(); },
         "Bad state: AppScope's settings area has no preferences service."},
        // What only some providers need fails when they are first read.
        {[&] { (void)scope.appleClientProvider(); }, "Bad state: AppScope's platform area has no credential store."},
        {[&] { (void)scope.databaseProvider(); }, "Bad state: AppScope's platform area has no database."},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.expected);
        // thrownText returns the message of what the call throws, compared here with the expected
        // text.
        EXPECT_EQ(test::thrownText(entry.read), entry.expected);
    }
    // The platform area needs nothing given up front.
    EXPECT_EQ(scope.homeNavigationState().homeTab.get(), HomeTab::home);
}

// With a fake Google client, an empty Apple catalogue and the Play account, a Google refresh
// succeeds, and the controller read afterwards is the one that was refreshed.
TEST_F(AppScopeTest, TheCatalogueReadsTheScopesAccountsAndApps)
{
    AppScope::Overrides given = overrides();
    given.googleClient = std::make_shared<FakeGoogleClient>();
    given.appleCatalogue = std::make_shared<NoAppleCatalogue>();
    AppScope scope(given);
    addPlayAccount(scope);
    PricingEntitiesController& catalogue = scope.pricingEntitiesProvider();
    runOneTurn();

    EXPECT_TRUE(waitFor(catalogue.refresh(StorePlatform::google)).success);
    EXPECT_EQ(&catalogue, &scope.pricingEntitiesProvider());
}

// The catalogue starts loading and holds empty data after two turns. After a Google refresh and
// selecting Google, the one product "com.g|inAppPurchase|coins" under connection "g1" appears as a
// single entry with key "g1::com.g" and the connection's label "Play".
TEST_F(AppScopeTest, TheAppCatalogueFollowsTheCatalogueAndTheSelectedStore)
{
    AppScope::Overrides given = overrides();
    auto google = std::make_shared<FakeGoogleClient>();
    PricingEntity product;
    product.id = "com.g|inAppPurchase|coins";
    product.name = "coins";
    product.type = EntityType::inAppPurchase;
    product.platform = StorePlatform::google;
    google->fetchResult = {.entities = {product}};
    given.googleClient = google;
    given.appleCatalogue = std::make_shared<NoAppleCatalogue>();
    AppScope scope(given);
    addPlayAccount(scope);
    Computed<std::vector<AppCatalogEntry>>& apps = scope.appCatalogProvider();
    EXPECT_TRUE(apps.value().isLoading());
    runOneTurn();
    runOneTurn();
    ASSERT_TRUE(apps.value().hasData());
    EXPECT_TRUE(apps.value().dataOrNull()->empty());  // no Apple account, no Apple products

    (void)waitFor(scope.pricingEntitiesProvider().refresh(StorePlatform::google));
    scope.selectedPlatformProvider().set(StorePlatform::google);
    const std::vector<AppCatalogEntry> shown = waitFor(apps.future());

    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].key(), "g1::com.g");
    EXPECT_EQ(shown[0].connectionLabel, "Play");
}

// Each controller's destroyed signal and the database's destructor write to one log. The expected
// order puts the audit log, read after the connections, first, and the database last, so no
// controller outlives the database.
TEST_F(AppScopeTest, DestroysControllersBeforeTheDatabase)
{
    std::vector<std::string> log;
    AppScope::Overrides given = overrides();
    given.database = std::make_shared<NotingDatabase>(&log);
    {
        AppScope scope(std::move(given));
        QObject::connect(&scope.connectionsProvider(), &QObject::destroyed, [&] { log.push_back("connections"); });
        QObject::connect(&scope.auditLogProvider(), &QObject::destroyed, [&] { log.push_back("audit log"); });
        runOneTurn();
        EXPECT_TRUE(scope.auditLogProvider().state().hasData());
    }

    EXPECT_EQ(log, (std::vector<std::string>{"audit log", "connections", "database"}));
}

// The dashboard watcher sets a flag on every rebuild, and settle runs four turns so chained
// updates finish. Adding a watch item rebuilds the dashboard, and refreshing that item with one
// "notFound" country result adds one snapshot to the item's history and rebuilds the dashboard
// again.
TEST_F(AppScopeTest, WatchListChangesRefreshTheHistoryAndDiscardTheDashboardSnapshot)
{
    AppScope::Overrides given = overrides();
    auto adapter = std::make_shared<FakeCompetitorStoreAdapter>();
    given.competitorStoreAdapter = adapter;
    AppScope scope(given);
    Computed<DashboardSnapshot>& dashboard = scope.dashboardSnapshotProvider();
    bool dashboardRebuilt = false;
    watch(dashboard, &dashboard, [&] { dashboardRebuilt = true; });
    CompetitorWatchController& watchList = scope.competitorWatchItemsProvider();
    const auto settle = [] {
        for (int turn = 0; turn < 4; ++turn) {
            runOneTurn();
        }
    };
    settle();
    ASSERT_TRUE(dashboard.value().hasData());
    dashboardRebuilt = false;
    CompetitorPriceResult found;
    found.app = {.id = "42", .name = "Journal"};
    found.overallStatus = "success";
    waitFor(watchList.addFromResult(found));
    settle();
    EXPECT_TRUE(dashboardRebuilt);
    dashboardRebuilt = false;
    const CompetitorWatchItem item = watchList.state().dataOrNull()->at(0);
    // The handle returned by watch is held while the refresh runs.
    auto changes = scope.competitorSnapshotChangesProvider().watch(item.id);
    Computed<std::vector<CompetitorSnapshot>>& history = *scope.competitorSnapshotsProvider().find(item.id);
    EXPECT_TRUE(history.value().dataOrNull()->empty());

    CompetitorFetchResult checked;
    checked.countryResults = {{.countryCode = "DE", .status = CompetitorCountryFetchStatus::notFound}};
    checked.fetchedAt = DateTime::utc(2025, 3, 1);
    adapter->answer(checked);
    waitFor(watchList.refreshNow(item));
    settle();

    EXPECT_EQ(history.value().dataOrNull()->size(), 1U);
    EXPECT_TRUE(dashboardRebuilt);
    EXPECT_EQ(&scope.competitorWatchItemsProvider(), &watchList);
}

// After the watcher's handle is released, the history is still found until the next turn of the
// event loop removes it.
TEST_F(AppScopeTest, AnEditHistoryGoesOneTurnAfterItsEditorStopsWatchingIt)
{
    AppScope scope(overrides());
    auto& histories = scope.pricingEditHistoryProvider();
    {
        auto history = histories.watch("apple:app:1");
        EXPECT_EQ(history->entityKey(), "apple:app:1");
    }
    EXPECT_NE(histories.find("apple:app:1"), nullptr);

    runOneTurn();

    EXPECT_EQ(histories.find("apple:app:1"), nullptr);
}

// The given service already stores the comfortable density, and one turn after the controller is
// read it shows that density.
TEST_F(AppScopeTest, ThePreferencesLoadThroughTheGivenService)
{
    AppScope::Overrides given = overrides();
    InMemoryKeyValueStore store;
    given.preferencesService = std::make_shared<PreferencesService>(store);
    given.preferencesService->initialize();
    given.preferencesService->setTableDensity(TableDensity::comfortable);
    AppScope scope(given);

    AppPreferencesController& preferences = scope.appPreferencesProvider();
    runOneTurn();

    EXPECT_EQ(preferences.state().requireValue().tableDensity, TableDensity::comfortable);
}

// The pages that offer both stores show first the one the settings name, and follow the setting;
// a user of one store still sees that store.
TEST_F(AppScopeTest, TheStoreShownFirstIsTheOneTheSettingsName)
{
    // The settings name Google as the default store. With both stores connected, Google is shown
    // first; with only the App Store connected, the App Store is shown. In both cases the shown
    // store then follows the setting when it changes to Apple, one turn later.
    for (const bool bothStores : {true, false}) {
        SCOPED_TRACE(bothStores);
        AppScope::Overrides given = overrides();
        InMemoryKeyValueStore store;
        given.preferencesService = std::make_shared<PreferencesService>(store);
        given.preferencesService->initialize();
        given.preferencesService->setDefaultPlatform("google");
        AppScope scope(given);
        addAppStoreAccount(scope);
        if (bothStores) {
            addPlayAccount(scope);
        }
        waitFor(scope.connectionsProvider().load());
        waitFor(scope.appPreferencesProvider().load());

        StateCell<StorePlatform>& shown = scope.selectedPlatformProvider();
        EXPECT_EQ(shown.get(), bothStores ? StorePlatform::google : StorePlatform::apple);

        waitFor(scope.appPreferencesProvider().updatePreferences([](const AppPreferences& current) {
            AppPreferences next = current;
            next.defaultPlatform = "apple";
            return next;
        }));
        runOneTurn();
        EXPECT_EQ(shown.get(), StorePlatform::apple);
    }
}

}  // namespace
}  // namespace ferrolin
