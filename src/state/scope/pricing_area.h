#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "models/pricing_enums.h"
#include "state/scope/scope_area.h"

namespace ferrolin {

struct AppleIntroductoryOffer;
struct AppleSubscriptionPlanAvailability;
struct AppleUpcomingPriceChange;
class CustomStrategiesController;
struct CustomStrategy;
class ExchangeRateRepository;
class PppComputeService;
class PricingDraftsController;
class PricingEditHistoryController;
class PricingOptionsNotifier;
class ProductPriceWriter;
struct PricePreviewData;
struct PricePreviewRequest;
struct PricingComputation;
struct PricingEntity;
struct StorePrice;
struct StrategyCoverageKey;
struct StrategyCoverageSnapshot;
template <typename T>
class Computed;
template <typename Key, typename Instance>
class Family;
template <typename T>
class StateCell;

// The pricing editor's state: the open product, its options and strategy, the computation with
// its data, the product's live store data, the strategies, drafts and undo history. Needs the
// database.
class PricingArea : protected ScopeArea {
public:
    PricingArea(AppScope& scope, ScopeStore& store);

    // The product open in the editor; none at first, and nothing clears it when the editor closes.
    [[nodiscard]] StateCell<std::optional<PricingEntity>>& selectedEntityProvider();
    [[nodiscard]] PricingOptionsNotifier& pricingOptionsProvider();
    [[nodiscard]] ExchangeRateRepository& exchangeRateRepositoryProvider();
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

    [[nodiscard]] CustomStrategiesController& customStrategiesProvider();
    // The editor's strategy key: the preferences' default strategy, else "ppp".
    [[nodiscard]] StateCell<std::string>& selectedStrategyKeyProvider();
    // Each entity type's coverage, computed on its first watch and kept.
    [[nodiscard]] Family<StrategyCoverageKey, Computed<StrategyCoverageSnapshot>>& strategyCoverageProvider();

    // The price preview of each request, kept for the life of the scope; every kept request
    // computes again when the custom strategies change.
    [[nodiscard]] Family<PricePreviewRequest, Computed<PricePreviewData>>& pricePreviewProvider();

    [[nodiscard]] PricingDraftsController& pricingDraftsProvider();
    // The one writer of product prices to the stores, whose writes outlive the page that starts them.
    [[nodiscard]] ProductPriceWriter& productPriceWriterProvider();
    // One undo history per entity key, gone one turn after its editor stops watching it.
    [[nodiscard]] Family<std::string, PricingEditHistoryController>& pricingEditHistoryProvider();

private:
    // The loaded custom strategies, empty while they load or when they failed; says changed()
    // only when the list itself changes, so their first load recomputes no preview.
    [[nodiscard]] Computed<std::vector<CustomStrategy>>& loadedCustomStrategies();
    // The preferences service when start-up gave one and initialised it, else null.
    [[nodiscard]] const PreferencesService* initialisedPreferences();

    StateCell<std::optional<PricingEntity>>* selectedEntity_ = nullptr;
    PricingOptionsNotifier* pricingOptions_ = nullptr;
    ExchangeRateRepository* exchangeRateRepository_ = nullptr;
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
    Family<StrategyCoverageKey, Computed<StrategyCoverageSnapshot>>* strategyCoverage_ = nullptr;
    Computed<std::vector<CustomStrategy>>* loadedCustomStrategies_ = nullptr;
    Family<PricePreviewRequest, Computed<PricePreviewData>>* pricePreview_ = nullptr;
    PricingDraftsController* pricingDrafts_ = nullptr;
    ProductPriceWriter* productPriceWriter_ = nullptr;
    Family<std::string, PricingEditHistoryController>* pricingEditHistory_ = nullptr;
};

}  // namespace ferrolin
