#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "logic/message_translator.h"
#include "models/pricing_enums.h"
#include "services/service_hosts.h"

class QNetworkAccessManager;

namespace ferrolin {

class AppLifecycle;
class AppMetadataNotifier;
class AppPreferencesController;
class AppUpdateService;
struct AppCatalogEntry;
class AppleCatalogueSource;
class AppleClient;
struct AppleIntroductoryOffer;
struct AppleSubscriptionPlanAvailability;
struct AppleUpcomingPriceChange;
class AssetBundle;
class AuditLogController;
class AutomationSchedulerController;
class Clock;
class CompetitorPriceFetchController;
class CompetitorPriceService;
struct CompetitorSnapshot;
class CompetitorSnapshotChanges;
class CompetitorStoreAdapter;
class CompetitorWatchController;
class ConnectionSyncStatusesController;
class ConnectionsController;
class CustomStrategiesController;
struct DashboardSnapshot;
class ErrorLogger;
class ExchangeRateRepository;
class GoogleClient;
class HomeNavigationController;
enum class HomeTab;
struct HomeNavigationState;
class HttpClient;
class LocalAssetRepository;
class LocalDatabaseApi;
class Observable;
class PppComputeService;
class PendingChangeSetsController;
class PreferencesService;
struct PricingComputation;
class PricingDraftsController;
class PricingEditHistoryController;
class PricingEntitiesController;
struct PricingEntity;
class PricingOptionsNotifier;
class ProgressService;
class ProgressServiceBridge;
class QuentraService;
class RemoteConfigService;
class SecureTokenStore;
class TimeZoneDatabase;
class Sleeper;
struct StorePrice;
struct StrategyCoverageSnapshot;
template <typename T>
class Computed;
template <typename Key, typename Instance>
class Family;
template <typename T>
class StateCell;

// The one container of the process's long-lived objects and root state. Each provider has one
// accessor, named as the system names the provider; the object is created the first time
// something reads it and then lives as long as the scope. The scope destroys what it created in
// reverse order of creation, so nothing outlives what it was built from (controllers go before
// the database). Everything runs on the event thread.
//
// Screens and later state take the scope (by reference) and ask it for what they need:
//
//     ConnectionsController& connections = scope.connectionsProvider();
//     watch(connections, this, [this, &connections] { show(connections.state()); });
//
// A new provider gets a private pointer slot and an accessor that calls provide(): the objects
// it reads are created inside its factory, before it, and so are destroyed after it.
//
// Tests build the scope with Overrides (an in-memory database, fake store clients, fixed clocks,
// a virtual sleeper). What start-up must give (the database, the credential store, the remote
// configuration, the error logger, the usage-event service, the App Store catalogue, the
// preferences service, the in-app update service) throws StateError "AppScope has no <name>."
// when it is needed and missing; the rest has a default.
class AppScope {
public:
    struct Overrides {
        std::shared_ptr<LocalDatabaseApi> database;
        std::shared_ptr<SecureTokenStore> secureStore;
        std::shared_ptr<RemoteConfigService> remoteConfigService;
        std::shared_ptr<PreferencesService> preferencesService;
        // The process's in-app update service, which start-up builds over the host's updater.
        std::shared_ptr<AppUpdateService> appUpdateService;
        // Default: built over the credential store and the asset bundle.
        std::shared_ptr<AppleClient> appleClient;
        std::shared_ptr<GoogleClient> googleClient;
        // The App Store client as the catalogue sync reads it. Default: the scope's App Store client.
        std::shared_ptr<AppleCatalogueSource> appleCatalogue;
        // The public App Store readers of the watch list and of the analysis screen's lookups.
        // Default: each its own AppleCompetitorStoreAdapter over its own HTTP client, with a
        // 15-second limit per request.
        std::shared_ptr<CompetitorStoreAdapter> competitorStoreAdapter;
        std::shared_ptr<CompetitorStoreAdapter> competitorLookupAdapter;
        // Default: the assets compiled into the application.
        std::shared_ptr<const AssetBundle> assets;
        // The folder of the user's own exported price-point ladders, each read before the shipped
        // one of its name. Default: none, so only the shipped ladders are read; start-up names the
        // application's data folder.
        std::optional<std::filesystem::path> ladderFolder;
        // The hosts the default store clients and exchange-rate repository talk to.
        ServiceHosts hosts;
        // Makes the HTTP client of one owner (the exchange-rate repository, each store client).
        // Default: Qt's network stack.
        std::function<std::unique_ptr<HttpClient>()> httpClientFactory;
        // Default: waits on the event loop.
        std::shared_ptr<Sleeper> sleeper;
        std::shared_ptr<ErrorLogger> errorLogger;
        // The usage events of the store clients' price writes.
        std::shared_ptr<QuentraService> usageEvents;
        // "Now" of the services (tokens, caches) and of each area of the state. Default: the
        // system clock.
        std::shared_ptr<const Clock> clock;
        std::shared_ptr<const Clock> pricingNow;
        std::shared_ptr<const Clock> competitorNow;
        std::shared_ptr<const Clock> dashboardNow;
        std::shared_ptr<const Clock> automationNow;
        // The process's registry of long operations. Default: one of the scope's own.
        std::shared_ptr<ProgressService> progressService;
        // The application's foreground state, which pauses automation. Default: one of the
        // scope's own, resumed.
        std::shared_ptr<AppLifecycle> lifecycle;
        // Default: the system's time-zone database.
        std::shared_ptr<const TimeZoneDatabase> timeZones;
        // The texts of the computation's row messages. Default: the message keys themselves.
        MessageTranslator messageTranslator;
    };

    explicit AppScope(Overrides overrides = {});
    ~AppScope();
    AppScope(const AppScope&) = delete;
    AppScope& operator=(const AppScope&) = delete;

    // ---- Providers ---------------------------------------------------------------------------
    [[nodiscard]] LocalDatabaseApi& databaseProvider();
    [[nodiscard]] SecureTokenStore& secureStoreProvider();
    // One repository for every reader, so its caches are shared.
    [[nodiscard]] LocalAssetRepository& assetRepositoryProvider();
    [[nodiscard]] ExchangeRateRepository& exchangeRateRepositoryProvider();
    [[nodiscard]] AppleClient& appleClientProvider();
    [[nodiscard]] AppleCatalogueSource& appleCatalogueProvider();
    [[nodiscard]] GoogleClient& googleClientProvider();
    [[nodiscard]] ConnectionsController& connectionsProvider();
    [[nodiscard]] AuditLogController& auditLogProvider();
    [[nodiscard]] AppMetadataNotifier& appMetadataProvider();
    [[nodiscard]] PricingEntitiesController& pricingEntitiesProvider();
    // The store tab of the apps list and bulk pricing; apple at first.
    [[nodiscard]] StateCell<StorePlatform>& selectedPlatformProvider();
    // The apps of the selected store; loading or in error exactly when the catalogue is.
    [[nodiscard]] Computed<std::vector<AppCatalogEntry>>& appCatalogProvider();
    [[nodiscard]] RemoteConfigService& remoteConfigServiceProvider();
    // Whether screens show the Google Play parts: loading at first, then true.
    [[nodiscard]] Computed<bool>& shouldShowGooglePlayProvider();
    [[nodiscard]] const Clock& pricingNowProvider();
    [[nodiscard]] const Clock& competitorNowProvider();
    [[nodiscard]] const Clock& dashboardNowProvider();
    [[nodiscard]] const Clock& automationNowProvider();
    [[nodiscard]] CompetitorStoreAdapter& competitorStoreAdapterProvider();
    [[nodiscard]] CompetitorPriceService& competitorPriceServiceProvider();
    [[nodiscard]] CompetitorPriceFetchController& competitorPriceFetchProvider();
    [[nodiscard]] CompetitorWatchController& competitorWatchItemsProvider();
    // A watched app's stored prices, by watch id; instances live as long as the scope.
    [[nodiscard]] Family<std::string, Computed<std::vector<CompetitorSnapshot>>>& competitorSnapshotsProvider();
    [[nodiscard]] Family<std::string, CompetitorSnapshotChanges>& competitorSnapshotChangesProvider();
    // Says changed() whenever the dashboard's snapshot is out of date (the competitor watch list
    // changed); the dashboard's state reads its snapshot again then.
    [[nodiscard]] Observable& dashboardSnapshotInvalidation();
    // One undo history per entity key, gone one turn after its editor stops watching it.
    [[nodiscard]] Family<std::string, PricingEditHistoryController>& pricingEditHistoryProvider();
    [[nodiscard]] PreferencesService& preferencesServiceProvider();
    [[nodiscard]] AppPreferencesController& appPreferencesProvider();
    // The state of the in-app updates and the user's checks, for the settings screen.
    [[nodiscard]] AppUpdateService& appUpdateServiceProvider();

    // ---- Dashboard ----------------------------------------------------------------------------
    [[nodiscard]] ProgressService& progressServiceProvider();
    [[nodiscard]] PricingDraftsController& pricingDraftsProvider();
    [[nodiscard]] ConnectionSyncStatusesController& connectionSyncStatusesProvider();
    // What the dashboard shows; invalidate() builds it again (the previous value stays meanwhile).
    [[nodiscard]] Computed<DashboardSnapshot>& dashboardSnapshotProvider();

    // ---- Automation ---------------------------------------------------------------------------
    // Runs the due rules; lives as long as the scope.
    [[nodiscard]] AutomationSchedulerController& automationSchedulerProvider();
    // The stored pending change sets; every load expires the overdue ones first.
    [[nodiscard]] PendingChangeSetsController& pendingChangeSetsProvider();
    [[nodiscard]] AppLifecycle& lifecycleProvider();
    [[nodiscard]] const TimeZoneDatabase& timeZonesProvider();

    // ---- Home navigation --------------------------------------------------------------------
    // The shell's tab and the audit entry the Changes tab singles out; home and none at first.
    [[nodiscard]] HomeNavigationState& homeNavigationState();
    [[nodiscard]] StateCell<HomeTab>& homeTabProvider();
    [[nodiscard]] StateCell<std::optional<std::string>>& selectedAuditIdProvider();
    // The one way other screens switch tabs.
    [[nodiscard]] HomeNavigationController& homeNavigationProvider();

    // ---- Pricing ----------------------------------------------------------------------------
    // The product open in the editor; none at first, and nothing clears it when the editor closes.
    [[nodiscard]] StateCell<std::optional<PricingEntity>>& selectedEntityProvider();
    [[nodiscard]] PricingOptionsNotifier& pricingOptionsProvider();
    // The computation with its data (ladders, indices, exchange rates); row times in local time.
    [[nodiscard]] PppComputeService& pppComputerProvider();
    // The editor adds 1 to compute again with unchanged inputs.
    [[nodiscard]] StateCell<int>& computeTriggerProvider();
    // The open product's computation; one instance (key {}), gone one turn after its last watcher.
    [[nodiscard]] Family<std::monostate, Computed<std::optional<PricingComputation>>>& pricingComputationProvider();
    // A product's live store data, one instance per equal entity, gone one turn after its last
    // watcher; Computed::invalidate() reads again.
    [[nodiscard]] Family<PricingEntity, Computed<std::vector<StorePrice>>>& productStorePricesProvider();
    [[nodiscard]] Family<PricingEntity, Computed<std::vector<AppleSubscriptionPlanAvailability>>>&
    productApplePlanAvailabilitiesProvider();
    [[nodiscard]] Family<PricingEntity, Computed<std::vector<AppleIntroductoryOffer>>>&
    productAppleIntroductoryOffersProvider();
    [[nodiscard]] Family<PricingEntity, Computed<std::vector<AppleUpcomingPriceChange>>>&
    productAppleUpcomingChangesProvider();

    // ---- Strategies -------------------------------------------------------------------------
    [[nodiscard]] CustomStrategiesController& customStrategiesProvider();
    // The editor's strategy key: the preferences' default strategy, else "ppp".
    [[nodiscard]] StateCell<std::string>& selectedStrategyKeyProvider();
    // Each entity type's coverage, computed on its first watch and kept.
    [[nodiscard]] Family<EntityType, Computed<StrategyCoverageSnapshot>>& strategyCoverageProvider();

    // ---- Process services the state passes on --------------------------------------------------
    [[nodiscard]] Sleeper& sleeper();
    [[nodiscard]] ErrorLogger& errorLogger();
    [[nodiscard]] QuentraService& usageEvents();
    [[nodiscard]] const Clock& clock();
    [[nodiscard]] const AssetBundle& assets();
    // A new HTTP client that the scope keeps until it ends.
    [[nodiscard]] HttpClient& makeHttpClient();

private:
    // Creates the slot's object on first use with `make()` (a shared_ptr of it) and keeps it.
    template <typename T, typename Make>
    T& provide(T*& slot, Make&& make);
    // `given` when start-up or a test gave one; else throws StateError "AppScope has no <name>.".
    template <typename T>
    T& provideGiven(T*& slot, const std::shared_ptr<T>& given, const char* name);
    // `given` when start-up or a test gave one; else what `makeDefault()` builds.
    template <typename T, typename MakeDefault>
    T& provideOr(T*& slot, const std::shared_ptr<T>& given, MakeDefault&& makeDefault);
    const Clock& provideClock(const Clock*& slot, const std::shared_ptr<const Clock>& given);
    // The preferences service when start-up gave one and initialised it, else null.
    [[nodiscard]] const PreferencesService* initialisedPreferences();

    Overrides overrides_;
    // Everything the scope keeps, in order of creation; released from the back.
    std::vector<std::shared_ptr<const void>> owned_;

    LocalDatabaseApi* database_ = nullptr;
    SecureTokenStore* secureStore_ = nullptr;
    LocalAssetRepository* assetRepository_ = nullptr;
    ExchangeRateRepository* exchangeRateRepository_ = nullptr;
    AppleClient* appleClient_ = nullptr;
    GoogleClient* googleClient_ = nullptr;
    ConnectionsController* connections_ = nullptr;
    AuditLogController* auditLog_ = nullptr;
    AppMetadataNotifier* appMetadata_ = nullptr;
    AppleCatalogueSource* appleCatalogue_ = nullptr;
    PricingEntitiesController* pricingEntities_ = nullptr;
    StateCell<StorePlatform>* selectedPlatform_ = nullptr;
    Computed<std::vector<AppCatalogEntry>>* appCatalog_ = nullptr;
    RemoteConfigService* remoteConfigService_ = nullptr;
    Computed<bool>* shouldShowGooglePlay_ = nullptr;
    const Clock* pricingNow_ = nullptr;
    const Clock* competitorNow_ = nullptr;
    const Clock* dashboardNow_ = nullptr;
    const Clock* automationNow_ = nullptr;
    CompetitorStoreAdapter* competitorStoreAdapter_ = nullptr;
    CompetitorStoreAdapter* competitorLookupAdapter_ = nullptr;
    CompetitorPriceService* competitorPriceService_ = nullptr;
    CompetitorPriceFetchController* competitorPriceFetch_ = nullptr;
    CompetitorWatchController* competitorWatchItems_ = nullptr;
    Family<std::string, Computed<std::vector<CompetitorSnapshot>>>* competitorSnapshots_ = nullptr;
    Family<std::string, CompetitorSnapshotChanges>* competitorSnapshotChanges_ = nullptr;
    Observable* dashboardSnapshotInvalidation_ = nullptr;
    Family<std::string, PricingEditHistoryController>* pricingEditHistory_ = nullptr;
    PreferencesService* preferencesService_ = nullptr;
    ProgressService* progressService_ = nullptr;
    ProgressServiceBridge* progressBridge_ = nullptr;
    AppLifecycle* lifecycle_ = nullptr;
    PricingDraftsController* pricingDrafts_ = nullptr;
    ConnectionSyncStatusesController* connectionSyncStatuses_ = nullptr;
    Computed<DashboardSnapshot>* dashboardSnapshot_ = nullptr;
    AutomationSchedulerController* automationScheduler_ = nullptr;
    PendingChangeSetsController* pendingChangeSets_ = nullptr;
    const TimeZoneDatabase* timeZones_ = nullptr;
    HomeNavigationState* homeNavigation_ = nullptr;
    HomeNavigationController* homeNavigationController_ = nullptr;
    AppPreferencesController* appPreferences_ = nullptr;
    AppUpdateService* appUpdateService_ = nullptr;
    StateCell<std::optional<PricingEntity>>* selectedEntity_ = nullptr;
    PricingOptionsNotifier* pricingOptions_ = nullptr;
    PppComputeService* pppComputer_ = nullptr;
    StateCell<int>* computeTrigger_ = nullptr;
    Family<std::monostate, Computed<std::optional<PricingComputation>>>* pricingComputation_ = nullptr;
    Family<PricingEntity, Computed<std::vector<StorePrice>>>* productStorePrices_ = nullptr;
    Family<PricingEntity, Computed<std::vector<AppleSubscriptionPlanAvailability>>>* productPlanAvailabilities_
        = nullptr;
    Family<PricingEntity, Computed<std::vector<AppleIntroductoryOffer>>>* productIntroductoryOffers_ = nullptr;
    Family<PricingEntity, Computed<std::vector<AppleUpcomingPriceChange>>>* productUpcomingChanges_ = nullptr;
    CustomStrategiesController* customStrategies_ = nullptr;
    StateCell<std::string>* selectedStrategyKey_ = nullptr;
    Family<EntityType, Computed<StrategyCoverageSnapshot>>* strategyCoverage_ = nullptr;
    Sleeper* sleeper_ = nullptr;
    ErrorLogger* errorLogger_ = nullptr;
    QuentraService* usageEvents_ = nullptr;
    const Clock* clock_ = nullptr;
    const AssetBundle* assets_ = nullptr;
    QNetworkAccessManager* network_ = nullptr;
};

}  // namespace ferrolin
