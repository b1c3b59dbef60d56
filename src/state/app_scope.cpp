#include "state/app_scope.h"

#include <QNetworkAccessManager>

#include "data/local_assets/local_asset_repository.h"
#include "data/local_db/local_database_api.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "logic/app_catalog.h"
#include "models/dashboard_snapshot.h"
#include "services/app_lifecycle.h"
#include "services/app_update_service.h"
#include "services/apple/app_store_connect_client.h"
#include "services/apple/apple_client.h"
#include "services/apple/apple_competitor_store_adapter.h"
#include "services/apple/competitor_price_service.h"
#include "services/google/google_play_client.h"
#include "services/http/qt_http_client.h"
#include "services/preferences_service.h"
#include "services/pricing/exchange_rate_repository.h"
#include "services/pricing/ppp_compute_service.h"
#include "services/progress_service.h"
#include "services/remote_config_service.h"
#include "services/security/secure_token_store.h"
#include "services/support/error_logger.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "services/support/qt_time_zone_database.h"
#include "services/support/sleeper.h"
#include "state/app_metadata_notifier.h"
#include "state/app_preferences_controller.h"
#include "state/audit_log_controller.h"
#include "state/automation_state.h"
#include "state/competitor_price_fetch_controller.h"
#include "state/competitor_snapshot_providers.h"
#include "state/competitor_watch_controller.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/custom_strategies_controller.h"
#include "state/dashboard_state.h"
#include "state/home_navigation.h"
#include "state/pricing_edit_history_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_options_notifier.h"
#include "state/pricing_providers.h"
#include "state/state_cell.h"
#include "state/strategy_coverage_provider.h"

namespace ferrolin {

namespace {

QCoro::Task<bool> readShouldShowGooglePlay(RemoteConfigService* service)
{
    co_return service->shouldShowGooglePlay();
}

}  // namespace

AppScope::AppScope(Overrides overrides)
    : overrides_(std::move(overrides))
{ }

AppScope::~AppScope()
{
    while (!owned_.empty()) {
        owned_.pop_back();
    }
}

template <typename T, typename Make>
T& AppScope::provide(T*& slot, Make&& make)
{
    if (slot == nullptr) {
        std::shared_ptr<T> created = std::forward<Make>(make)();
        slot = created.get();
        owned_.push_back(std::move(created));
    }
    return *slot;
}

template <typename T>
T& AppScope::provideGiven(T*& slot, const std::shared_ptr<T>& given, const char* name)
{
    return provide(slot, [&] {
        if (!given) {
            throw StateError(std::string("AppScope has no ") + name + ".");
        }
        return given;
    });
}

template <typename T, typename MakeDefault>
T& AppScope::provideOr(T*& slot, const std::shared_ptr<T>& given, MakeDefault&& makeDefault)
{
    return provide(slot,
                   [&]() -> std::shared_ptr<T> { return given ? given : std::forward<MakeDefault>(makeDefault)(); });
}

const Clock& AppScope::provideClock(const Clock*& slot, const std::shared_ptr<const Clock>& given)
{
    return provideOr(slot, given, [] { return std::make_shared<SystemClock>(); });
}

// ---- Providers -------------------------------------------------------------------------------

LocalDatabaseApi& AppScope::databaseProvider()
{
    return provideGiven(database_, overrides_.database, "database");
}

SecureTokenStore& AppScope::secureStoreProvider()
{
    return provideGiven(secureStore_, overrides_.secureStore, "credential store");
}

LocalAssetRepository& AppScope::assetRepositoryProvider()
{
    return provide(assetRepository_, [this] {
        return std::make_shared<LocalAssetRepository>(assets(), std::nullopt, overrides_.ladderFolder);
    });
}

ExchangeRateRepository& AppScope::exchangeRateRepositoryProvider()
{
    return provide(exchangeRateRepository_, [this] {
        return std::make_shared<ExchangeRateRepository>(makeHttpClient(), overrides_.hosts.exchangeRateApiBaseUrl);
    });
}

AppleClient& AppScope::appleClientProvider()
{
    return provideOr(appleClient_, overrides_.appleClient, [this] {
        SecureTokenStore& tokens = secureStoreProvider();
        return std::make_shared<AppStoreConnectClient>(
            tokens, makeHttpClient(), sleeper(), errorLogger(), clock(), assetRepositoryProvider(), assets(),
            usageEvents(), overrides_.hosts.appStoreConnectApiBaseUrl, overrides_.hosts.appStoreLookupBaseUrl);
    });
}

GoogleClient& AppScope::googleClientProvider()
{
    return provideOr(googleClient_, overrides_.googleClient, [this] {
        SecureTokenStore& tokens = secureStoreProvider();
        LocalAssetRepository& repository = assetRepositoryProvider();
        return std::make_shared<GooglePlayClient>(tokens, repository, makeHttpClient(), errorLogger(), clock(),
                                                  usageEvents(), overrides_.hosts.google);
    });
}

namespace {

// The catalogue sync reads the App Store through the scope's client.
class AppleClientCatalogue final : public AppleCatalogueSource {
public:
    explicit AppleClientCatalogue(AppleClient& client)
        : client_(client)
    { }

    QCoro::Task<AppleCatalogue> fetchEntities(std::string connectionId) override
    {
        // Nothing of this object is touched after the wait, so it needs no liveness check.
        co_return co_await client_.fetchEntities(std::move(connectionId));
    }

private:
    AppleClient& client_;
};

}  // namespace

AppleCatalogueSource& AppScope::appleCatalogueProvider()
{
    return provideOr(appleCatalogue_, overrides_.appleCatalogue,
                     [this] { return std::make_shared<AppleClientCatalogue>(appleClientProvider()); });
}

ConnectionsController& AppScope::connectionsProvider()
{
    return provide(connections_, [this] { return std::make_shared<ConnectionsController>(databaseProvider()); });
}

AuditLogController& AppScope::auditLogProvider()
{
    return provide(auditLog_, [this] { return std::make_shared<AuditLogController>(databaseProvider()); });
}

AppMetadataNotifier& AppScope::appMetadataProvider()
{
    return provide(appMetadata_, [] { return std::make_shared<AppMetadataNotifier>(); });
}

PricingEntitiesController& AppScope::pricingEntitiesProvider()
{
    return provide(pricingEntities_, [this] {
        PricingEntitiesController::Sources sources{
            .database = databaseProvider(),
            .connections = connectionsProvider(),
            .metadata = appMetadataProvider(),
            .apple = appleCatalogueProvider(),
            .google = googleClientProvider(),
            .sleeper = sleeper(),
            .now = pricingNowProvider(),
        };
        return std::make_shared<PricingEntitiesController>(sources);
    });
}

StateCell<StorePlatform>& AppScope::selectedPlatformProvider()
{
    return provide(selectedPlatform_, [] { return std::make_shared<StateCell<StorePlatform>>(StorePlatform::apple); });
}

Computed<std::vector<AppCatalogEntry>>& AppScope::appCatalogProvider()
{
    return provide(appCatalog_, [this] {
        using Catalog = AsyncValue<std::vector<AppCatalogEntry>>;
        StateCell<StorePlatform>* platform = &selectedPlatformProvider();
        AppMetadataNotifier* metadata = &appMetadataProvider();
        PricingEntitiesController* products = &pricingEntitiesProvider();
        ConnectionsController* connections = &connectionsProvider();
        return std::shared_ptr<Computed<std::vector<AppCatalogEntry>>>(Computed<std::vector<AppCatalogEntry>>::makeSync(
            {platform, metadata, products, connections}, [platform, metadata, products, connections] {
                const AsyncValue<std::vector<PricingEntity>>& catalogue = products->state();
                if (catalogue.hasError()) {
                    return Catalog::error(catalogue.error());
                }
                if (!catalogue.hasData()) {
                    return Catalog::loading();
                }
                return Catalog::data(buildAppCatalog(platform->get(), metadata->get(), *catalogue.dataOrNull(),
                                                     connections->state().dataOrNull()));
            }));
    });
}

RemoteConfigService& AppScope::remoteConfigServiceProvider()
{
    return provideGiven(remoteConfigService_, overrides_.remoteConfigService, "remote configuration");
}

Computed<bool>& AppScope::shouldShowGooglePlayProvider()
{
    return provide(shouldShowGooglePlay_, [this] {
        RemoteConfigService* service = &remoteConfigServiceProvider();
        return std::shared_ptr<Computed<bool>>(
            Computed<bool>::makeAsync({}, [service] { return readShouldShowGooglePlay(service); }));
    });
}

const Clock& AppScope::pricingNowProvider()
{
    return provideClock(pricingNow_, overrides_.pricingNow);
}

const Clock& AppScope::competitorNowProvider()
{
    return provideClock(competitorNow_, overrides_.competitorNow);
}

const Clock& AppScope::dashboardNowProvider()
{
    return provideClock(dashboardNow_, overrides_.dashboardNow);
}

const Clock& AppScope::automationNowProvider()
{
    return provideClock(automationNow_, overrides_.automationNow);
}

CompetitorStoreAdapter& AppScope::competitorStoreAdapterProvider()
{
    return provideOr(competitorStoreAdapter_, overrides_.competitorStoreAdapter, [this] {
        const Clock& now = competitorNowProvider();
        return std::make_shared<AppleCompetitorStoreAdapter>(makeHttpClient(), now);
    });
}

CompetitorPriceService& AppScope::competitorPriceServiceProvider()
{
    return provide(competitorPriceService_, [this] {
        CompetitorStoreAdapter& adapter
            = provideOr(competitorLookupAdapter_, overrides_.competitorLookupAdapter,
                        [this] { return std::make_shared<AppleCompetitorStoreAdapter>(makeHttpClient(), clock()); });
        return std::make_shared<CompetitorPriceService>(adapter);
    });
}

CompetitorPriceFetchController& AppScope::competitorPriceFetchProvider()
{
    return provide(competitorPriceFetch_, [this] {
        return std::make_shared<CompetitorPriceFetchController>(competitorPriceServiceProvider());
    });
}

CompetitorWatchController& AppScope::competitorWatchItemsProvider()
{
    return provide(competitorWatchItems_, [this] {
        Observable* dashboard = &dashboardSnapshotInvalidation();
        CompetitorWatchController::Sources sources{
            .database = databaseProvider(),
            .adapter = competitorStoreAdapterProvider(),
            .now = competitorNowProvider(),
            .snapshots = competitorSnapshotsProvider(),
            .invalidateDashboard = [dashboard] { emit dashboard->changed(); },
        };
        return std::make_shared<CompetitorWatchController>(std::move(sources));
    });
}

Family<std::string, Computed<std::vector<CompetitorSnapshot>>>& AppScope::competitorSnapshotsProvider()
{
    return provide(competitorSnapshots_, [this] {
        return std::shared_ptr<CompetitorSnapshotsFamily>(makeCompetitorSnapshotsFamily(databaseProvider()));
    });
}

Family<std::string, CompetitorSnapshotChanges>& AppScope::competitorSnapshotChangesProvider()
{
    return provide(competitorSnapshotChanges_, [this] {
        return std::shared_ptr<CompetitorSnapshotChangesFamily>(
            makeCompetitorSnapshotChangesFamily(competitorSnapshotsProvider()));
    });
}

Observable& AppScope::dashboardSnapshotInvalidation()
{
    return provide(dashboardSnapshotInvalidation_, [] { return std::make_shared<Observable>(); });
}

Family<std::string, PricingEditHistoryController>& AppScope::pricingEditHistoryProvider()
{
    return provide(pricingEditHistory_, [this] {
        Sleeper* waits = &sleeper();
        return std::make_shared<Family<std::string, PricingEditHistoryController>>(
            [waits](const std::string& entityKey) {
                return std::make_unique<PricingEditHistoryController>(entityKey, *waits);
            },
            FamilyDisposal::autoDispose);
    });
}

PreferencesService& AppScope::preferencesServiceProvider()
{
    return provideGiven(preferencesService_, overrides_.preferencesService, "preferences service");
}

AppPreferencesController& AppScope::appPreferencesProvider()
{
    return provide(appPreferences_,
                   [this] { return std::make_shared<AppPreferencesController>(preferencesServiceProvider()); });
}

AppUpdateService& AppScope::appUpdateServiceProvider()
{
    return provideGiven(appUpdateService_, overrides_.appUpdateService, "in-app update service");
}

const PreferencesService* AppScope::initialisedPreferences()
{
    if (!overrides_.preferencesService) {
        return nullptr;
    }
    const PreferencesService& preferences = preferencesServiceProvider();
    return preferences.isInitialized() ? &preferences : nullptr;
}

// ---- Pricing ---------------------------------------------------------------------------------

StateCell<std::optional<PricingEntity>>& AppScope::selectedEntityProvider()
{
    return provide(selectedEntity_, [] { return std::make_shared<StateCell<std::optional<PricingEntity>>>(); });
}

PricingOptionsNotifier& AppScope::pricingOptionsProvider()
{
    return provide(pricingOptions_,
                   [this] { return std::make_shared<PricingOptionsNotifier>(initialisedPreferences()); });
}

PppComputeService& AppScope::pppComputerProvider()
{
    return provide(pppComputer_, [this] {
        const Clock* now = &clock();
        MessageTranslator translate
            = overrides_.messageTranslator ? overrides_.messageTranslator : MessageTranslator(&untranslatedMessage);
        PppComputer computer([now] { return now->now().toLocal(); }, std::move(translate));
        return std::make_shared<PppComputeService>(assetRepositoryProvider(), exchangeRateRepositoryProvider(),
                                                   std::move(computer));
    });
}

StateCell<int>& AppScope::computeTriggerProvider()
{
    return provide(computeTrigger_, [] { return std::make_shared<StateCell<int>>(0); });
}

Family<std::monostate, Computed<std::optional<PricingComputation>>>& AppScope::pricingComputationProvider()
{
    return provide(pricingComputation_, [this] {
        PricingComputationInputs inputs{
            .entity = selectedEntityProvider(),
            .options = pricingOptionsProvider(),
            .strategyKey = selectedStrategyKeyProvider(),
            .customStrategies = customStrategiesProvider(),
            .trigger = computeTriggerProvider(),
            .engine = pppComputerProvider(),
        };
        return std::shared_ptr<PricingComputationFamily>(makePricingComputationFamily(inputs));
    });
}

Family<PricingEntity, Computed<std::vector<StorePrice>>>& AppScope::productStorePricesProvider()
{
    return provide(productStorePrices_, [this] {
        AppleClient& apple = appleClientProvider();
        GoogleClient& google = googleClientProvider();
        return std::shared_ptr<ProductStoreDataFamily<StorePrice>>(makeProductStorePricesFamily(apple, google));
    });
}

Family<PricingEntity, Computed<std::vector<AppleSubscriptionPlanAvailability>>>&
AppScope::productApplePlanAvailabilitiesProvider()
{
    return provide(productPlanAvailabilities_, [this] {
        return std::shared_ptr<ProductStoreDataFamily<AppleSubscriptionPlanAvailability>>(
            makeProductApplePlanAvailabilitiesFamily(appleClientProvider()));
    });
}

Family<PricingEntity, Computed<std::vector<AppleIntroductoryOffer>>>& AppScope::productAppleIntroductoryOffersProvider()
{
    return provide(productIntroductoryOffers_, [this] {
        return std::shared_ptr<ProductStoreDataFamily<AppleIntroductoryOffer>>(
            makeProductAppleIntroductoryOffersFamily(appleClientProvider()));
    });
}

Family<PricingEntity, Computed<std::vector<AppleUpcomingPriceChange>>>& AppScope::productAppleUpcomingChangesProvider()
{
    return provide(productUpcomingChanges_, [this] {
        AppleClient& apple = appleClientProvider();
        LocalDatabaseApi& database = databaseProvider();
        return std::shared_ptr<ProductStoreDataFamily<AppleUpcomingPriceChange>>(
            makeProductAppleUpcomingChangesFamily(apple, database, clock()));
    });
}

// ---- Strategies ------------------------------------------------------------------------------

CustomStrategiesController& AppScope::customStrategiesProvider()
{
    return provide(customStrategies_,
                   [this] { return std::make_shared<CustomStrategiesController>(databaseProvider()); });
}

StateCell<std::string>& AppScope::selectedStrategyKeyProvider()
{
    return provide(selectedStrategyKey_, [this] {
        const PreferencesService* preferences = initialisedPreferences();
        return std::make_shared<StateCell<std::string>>(preferences ? preferences->defaultStrategy() : "ppp");
    });
}

Family<EntityType, Computed<StrategyCoverageSnapshot>>& AppScope::strategyCoverageProvider()
{
    return provide(strategyCoverage_, [this] {
        return std::shared_ptr<StrategyCoverageFamily>(makeStrategyCoverageFamily(assetRepositoryProvider()));
    });
}

// ---- Dashboard -------------------------------------------------------------------------------

ProgressService& AppScope::progressServiceProvider()
{
    return provideOr(progressService_, overrides_.progressService,
                     [this] { return std::make_shared<ProgressService>(clock(), sleeper()); });
}

PricingDraftsController& AppScope::pricingDraftsProvider()
{
    return provide(pricingDrafts_, [this] {
        return std::make_shared<PricingDraftsController>(databaseProvider(), dashboardNowProvider());
    });
}

ConnectionSyncStatusesController& AppScope::connectionSyncStatusesProvider()
{
    return provide(connectionSyncStatuses_, [this] {
        return std::make_shared<ConnectionSyncStatusesController>(databaseProvider(), pricingEntitiesProvider());
    });
}

Computed<DashboardSnapshot>& AppScope::dashboardSnapshotProvider()
{
    return provide(dashboardSnapshot_, [this] {
        ProgressServiceBridge& progress = provide(
            progressBridge_, [this] { return std::make_shared<ProgressServiceBridge>(progressServiceProvider()); });
        DashboardSnapshotSources sources{
            .database = databaseProvider(),
            .now = dashboardNowProvider(),
            .connections = connectionsProvider(),
            .catalogue = pricingEntitiesProvider(),
            .syncStatuses = connectionSyncStatusesProvider(),
            .drafts = pricingDraftsProvider(),
            .metadata = appMetadataProvider(),
            .progress = progress,
            .invalidation = dashboardSnapshotInvalidation(),
        };
        return std::shared_ptr<Computed<DashboardSnapshot>>(makeDashboardSnapshot(sources));
    });
}

// ---- Automation ------------------------------------------------------------------------------

AutomationSchedulerController& AppScope::automationSchedulerProvider()
{
    return provide(automationScheduler_, [this] {
        AutomationSchedulerController::Sources sources{
            .database = databaseProvider(),
            .now = automationNowProvider(),
            .catalogue = pricingEntitiesProvider(),
            .progress = progressServiceProvider(),
            .computer = pppComputerProvider(),
            .storePrices = productStorePricesProvider(),
            .timeZones = timeZonesProvider(),
            .lifecycle = lifecycleProvider(),
            .sleeper = sleeper(),
            // Only a list somebody already reads is read again.
            .invalidatePendingChangeSets =
                [this] {
                    if (pendingChangeSets_ != nullptr) {
                        pendingChangeSets_->invalidate();
                    }
                },
        };
        return std::make_shared<AutomationSchedulerController>(std::move(sources));
    });
}

PendingChangeSetsController& AppScope::pendingChangeSetsProvider()
{
    return provide(pendingChangeSets_, [this] {
        return std::make_shared<PendingChangeSetsController>(databaseProvider(), automationNowProvider());
    });
}

AppLifecycle& AppScope::lifecycleProvider()
{
    return provideOr(lifecycle_, overrides_.lifecycle, [] { return std::make_shared<AppLifecycle>(); });
}

const TimeZoneDatabase& AppScope::timeZonesProvider()
{
    return provideOr(timeZones_, overrides_.timeZones, [] { return std::make_shared<QtTimeZoneDatabase>(); });
}

// ---- Home navigation -------------------------------------------------------------------------

HomeNavigationState& AppScope::homeNavigationState()
{
    return provide(homeNavigation_, [] { return std::make_shared<HomeNavigationState>(); });
}

StateCell<HomeTab>& AppScope::homeTabProvider()
{
    return homeNavigationState().homeTab;
}

StateCell<std::optional<std::string>>& AppScope::selectedAuditIdProvider()
{
    return homeNavigationState().selectedAuditId;
}

HomeNavigationController& AppScope::homeNavigationProvider()
{
    return provide(homeNavigationController_,
                   [this] { return std::make_shared<HomeNavigationController>(homeNavigationState()); });
}

// ---- Process services ----------------------------------------------------------------------------

Sleeper& AppScope::sleeper()
{
    return provideOr(sleeper_, overrides_.sleeper, [] { return std::make_shared<TimerSleeper>(); });
}

ErrorLogger& AppScope::errorLogger()
{
    return provideGiven(errorLogger_, overrides_.errorLogger, "error logger");
}

QuentraService& AppScope::usageEvents()
{
    return provideGiven(usageEvents_, overrides_.usageEvents, "usage-event service");
}

const Clock& AppScope::clock()
{
    return provideClock(clock_, overrides_.clock);
}

const AssetBundle& AppScope::assets()
{
    return provideOr(assets_, overrides_.assets, [] { return std::make_shared<QtResourceAssetBundle>(); });
}

HttpClient& AppScope::makeHttpClient()
{
    std::shared_ptr<HttpClient> client;
    if (overrides_.httpClientFactory) {
        client = overrides_.httpClientFactory();
    } else {
        QNetworkAccessManager& network = provide(network_, [] { return std::make_shared<QNetworkAccessManager>(); });
        client = std::make_shared<QtHttpClient>(&network);
    }
    HttpClient& created = *client;
    owned_.push_back(std::move(client));
    return created;
}

}  // namespace ferrolin
