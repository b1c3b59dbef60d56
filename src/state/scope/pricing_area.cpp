/*
 * Builds the pricing state: the selected entity and strategy, the options, the PPP computation and
 * price previews, the per-product store data families, custom strategies, drafts, edit history and
 * the price writer. Most inputs come through the scope from the platform area, whose clients,
 * asset repository, ladder revision and clock are shared here. The store price and upcoming-change
 * families are built with the price writer's settler. Reading either of those families therefore
 * builds the writer first.
 */
#include "state/scope/pricing_area.h"

#include "data/local_assets/local_asset_repository.h"
#include "foundation/clock.h"
#include "services/apple/apple_client.h"
#include "services/google/google_client.h"
#include "services/preferences_service.h"
#include "services/pricing/exchange_rate_repository.h"
#include "services/pricing/ppp_compute_service.h"
#include "state/app_scope.h"
#include "state/computed.h"
#include "state/custom_strategies_controller.h"
#include "state/dashboard_state.h"
#include "state/family.h"
#include "state/price_preview_provider.h"
#include "state/pricing_edit_history_controller.h"
#include "state/pricing_options_notifier.h"
#include "state/pricing_providers.h"
#include "state/product_prices/product_price_writer.h"
#include "state/state_cell.h"
#include "state/strategy_coverage_provider.h"

namespace ferrolin {

PricingArea::PricingArea(AppScope& scope, ScopeStore& store)
    : ScopeArea(scope, store, "pricing")
{
    // Required at construction because the custom strategies, drafts and upcoming changes read the
    // database.
    require("database", given().database != nullptr);
}

// Gives null when start-up gave no preferences service or it has not finished initialising, so
// callers fall back to defaults instead of reading a service that is not ready.
const PreferencesService* PricingArea::initialisedPreferences()
{
    // Checked first so preferencesServiceProvider is never asked for a service that was not given.
    if (!given().preferencesService) {
        return nullptr;
    }
    const PreferencesService& preferences = scope().preferencesServiceProvider();
    return preferences.isInitialized() ? &preferences : nullptr;
}

StateCell<std::optional<PricingEntity>>& PricingArea::selectedEntityProvider()
{
    return provide(selectedEntity_, [] { return std::make_shared<StateCell<std::optional<PricingEntity>>>(); });
}

PricingOptionsNotifier& PricingArea::pricingOptionsProvider()
{
    // The notifier gets the preferences only if they are ready at the moment it is built, and
    // receives null otherwise.
    return provide(pricingOptions_,
                   [this] { return std::make_shared<PricingOptionsNotifier>(initialisedPreferences()); });
}

ExchangeRateRepository& PricingArea::exchangeRateRepositoryProvider()
{
    return provide(exchangeRateRepository_, [this] {
        // Takes a new HTTP client of its own from the scope.
        return std::make_shared<ExchangeRateRepository>(scope().makeHttpClient(), given().hosts.exchangeRateApiBaseUrl);
    });
}

PppComputeService& PricingArea::pppComputerProvider()
{
    return provide(pppComputer_, [this] {
        // Held as a pointer so the lambda can copy it; the clock must outlive the service.
        const Clock* now = &scope().clock();
        // Uses the same fallback as PlatformArea::messageTranslatorProvider, but reads given()
        // directly.
        MessageTranslator translate
            = given().messageTranslator ? given().messageTranslator : MessageTranslator(&untranslatedMessage);
        // The computer reads the clock's current time, in local time, each time it asks, not once
        // here.
        PppComputer computer([now] { return now->now().toLocal(); }, std::move(translate));
        // Asking for the Google client here builds it when start-up gave none.
        return std::make_shared<PppComputeService>(scope().assetRepositoryProvider(), exchangeRateRepositoryProvider(),
                                                   std::move(computer), &scope().googleClientProvider());
    });
}

StateCell<int>& PricingArea::computeTriggerProvider()
{
    return provide(computeTrigger_, [] { return std::make_shared<StateCell<int>>(0); });
}

Family<std::monostate, Computed<std::optional<PricingComputation>>>& PricingArea::pricingComputationProvider()
{
    return provide(pricingComputation_, [this] {
        // The family is keyed by std::monostate, so it has a single key and so a single
        // computation over all these inputs.
        PricingComputationInputs inputs{
            .entity = selectedEntityProvider(),
            .options = pricingOptionsProvider(),
            .strategyKey = selectedStrategyKeyProvider(),
            .customStrategies = customStrategiesProvider(),
            .trigger = computeTriggerProvider(),
            .ladders = scope().ladderRevisionProvider(),
            .engine = pppComputerProvider(),
        };
        return std::shared_ptr<PricingComputationFamily>(makePricingComputationFamily(inputs));
    });
}

Family<PricingEntity, Computed<std::vector<StorePrice>>>& PricingArea::productStorePricesProvider()
{
    return provide(productStorePrices_, [this] {
        AppleClient& apple = scope().appleClientProvider();
        GoogleClient& google = scope().googleClientProvider();
        // What a read shows settles the product's earlier writes: the writer's settler hears of it.
        return std::shared_ptr<ProductStoreDataFamily<StorePrice>>(
            makeProductStorePricesFamily(apple, google, &productPriceWriterProvider().settler()));
    });
}

Family<PricingEntity, Computed<std::vector<AppleSubscriptionPlanAvailability>>>&
PricingArea::productApplePlanAvailabilitiesProvider()
{
    return provide(productPlanAvailabilities_, [this] {
        // Reads from the App Store client only and gets no settler, unlike the store prices and
        // the upcoming changes.
        return std::shared_ptr<ProductStoreDataFamily<AppleSubscriptionPlanAvailability>>(
            makeProductApplePlanAvailabilitiesFamily(scope().appleClientProvider()));
    });
}

Family<PricingEntity, Computed<std::vector<AppleIntroductoryOffer>>>&
PricingArea::productAppleIntroductoryOffersProvider()
{
    return provide(productIntroductoryOffers_, [this] {
        return std::shared_ptr<ProductStoreDataFamily<AppleIntroductoryOffer>>(
            makeProductAppleIntroductoryOffersFamily(scope().appleClientProvider()));
    });
}

Family<PricingEntity, Computed<std::vector<AppleUpcomingPriceChange>>>&
PricingArea::productAppleUpcomingChangesProvider()
{
    return provide(productUpcomingChanges_, [this] {
        AppleClient& apple = scope().appleClientProvider();
        LocalDatabaseApi& database = scope().databaseProvider();
        // Like the store prices, it gets the writer's settler, plus the database and the scope
        // clock.
        return std::shared_ptr<ProductStoreDataFamily<AppleUpcomingPriceChange>>(makeProductAppleUpcomingChangesFamily(
            apple, database, scope().clock(), &productPriceWriterProvider().settler()));
    });
}

CustomStrategiesController& PricingArea::customStrategiesProvider()
{
    return provide(customStrategies_,
                   [this] { return std::make_shared<CustomStrategiesController>(scope().databaseProvider()); });
}

StateCell<std::string>& PricingArea::selectedStrategyKeyProvider()
{
    return provide(selectedStrategyKey_, [this] {
        const PreferencesService* preferences = initialisedPreferences();
        // The default key is read once, when the cell is made: "ppp" if preferences are absent or
        // not ready, and a later initialisation does not change an existing cell.
        return std::make_shared<StateCell<std::string>>(preferences ? preferences->defaultStrategy() : "ppp");
    });
}

Family<StrategyCoverageKey, Computed<StrategyCoverageSnapshot>>& PricingArea::strategyCoverageProvider()
{
    return provide(strategyCoverage_, [this] {
        return std::shared_ptr<StrategyCoverageFamily>(makeStrategyCoverageFamily(
            scope().assetRepositoryProvider(), scope().assets(), scope().ladderRevisionProvider()));
    });
}

Computed<std::vector<CustomStrategy>>& PricingArea::loadedCustomStrategies()
{
    return provide(loadedCustomStrategies_, [this] {
        // Captured by pointer so the synchronous computed reads the controller's current state on
        // each run; the controller is also its only dependency.
        const CustomStrategiesController* strategies = &customStrategiesProvider();
        return std::shared_ptr<Computed<std::vector<CustomStrategy>>>(
            Computed<std::vector<CustomStrategy>>::makeSync({strategies}, [strategies] {
                const std::vector<CustomStrategy>* loaded = strategies->state().dataOrNull();
                // While the strategies are still loading or have failed, this gives an empty list
                // as data rather than a loading or error state, so previews never wait on them.
                return AsyncValue<std::vector<CustomStrategy>>::data(loaded ? *loaded : std::vector<CustomStrategy>{});
            }));
    });
}

Family<PricePreviewRequest, Computed<PricePreviewData>>& PricingArea::pricePreviewProvider()
{
    return provide(pricePreview_, [this] {
        // Previews use the loaded list rather than the controller, so they see only the strategies
        // already read.
        PricePreviewSources sources{
            .assets = scope().assetRepositoryProvider(),
            .bundle = scope().assets(),
            .customStrategies = loadedCustomStrategies(),
            .ladders = scope().ladderRevisionProvider(),
            .rates = exchangeRateRepositoryProvider(),
            .engine = pppComputerProvider(),
        };
        return std::shared_ptr<PricePreviewFamily>(makePricePreviewFamily(sources));
    });
}

ProductPriceWriter& PricingArea::productPriceWriterProvider()
{
    return provide(productPriceWriter_, [this] {
        // A given factory receives the scope and may build a writer of another kind; otherwise the
        // stock writer is built over the scope.
        return given().productPriceWriter ? given().productPriceWriter(scope())
                                          : std::make_shared<ProductPriceWriter>(scope());
    });
}

PricingDraftsController& PricingArea::pricingDraftsProvider()
{
    return provide(pricingDrafts_, [this] {
        // Drafts are timed by the dashboard clock from the history area, not by the scope clock.
        return std::make_shared<PricingDraftsController>(scope().databaseProvider(), scope().dashboardNowProvider());
    });
}

Family<std::string, PricingEditHistoryController>& PricingArea::pricingEditHistoryProvider()
{
    return provide(pricingEditHistory_, [this] {
        // Captured by pointer; every controller in the family waits on the scope's shared sleeper.
        Sleeper* waits = &scope().sleeper();
        return std::make_shared<Family<std::string, PricingEditHistoryController>>(
            [waits](const std::string& entityKey) {
                // Each entity key gets its own controller, built from that key and the shared
                // sleeper.
                return std::make_unique<PricingEditHistoryController>(entityKey, *waits);
            },
            FamilyDisposal::autoDispose);
    });
}

}  // namespace ferrolin
