#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "models/apple_introductory_offer.h"
#include "models/apple_subscription_plan_availability.h"
#include "models/custom_strategy.h"
#include "models/pricing_entity.h"
#include "models/pricing_models.h"
#include "models/store_price.h"
#include "services/apple/apple_upcoming_price_change.h"
#include "state/computed.h"
#include "state/family.h"
#include "state/product_prices/store_price_read_observer.h"
#include "state/state_cell.h"

namespace ferrolin {

class AppleClient;
class Clock;
class CustomStrategiesController;
class GoogleClient;
class LocalDatabaseApi;
class PppComputeService;
class PricingOptionsNotifier;

// The computation of the product open in the editor: none without a product or a base price
// point. It follows its five inputs; several changes in one turn make one computation, and a
// newer computation drops the result of an older one, so fast typing never shows a stale one.
// One instance (the key is std::monostate), gone one turn after its last watcher:
//
//     auto computation = scope.pricingComputationProvider().watch({});
//     watch(*computation, this, [this, &computation] { show(computation->value()); });
using PricingComputationValue = Computed<std::optional<PricingComputation>>;
using PricingComputationFamily = Family<std::monostate, PricingComputationValue>;

// What the computation follows and what it calls; none is owned, all must outlive the family.
struct PricingComputationInputs {
    StateCell<std::optional<PricingEntity>>& entity;
    PricingOptionsNotifier& options;
    StateCell<std::string>& strategyKey;
    CustomStrategiesController& customStrategies;
    // Adding 1 computes again with unchanged inputs.
    StateCell<int>& trigger;
    // The price-point ladders' revision: new ladders compute again.
    StateCell<int>& ladders;
    PppComputeService& engine;
};

[[nodiscard]] std::unique_ptr<PricingComputationFamily> makePricingComputationFamily(PricingComputationInputs inputs);

// The custom strategy a key selects among the loaded ones: none for a key that is not custom,
// while the strategies load or failed, and when no loaded strategy has the key's id.
[[nodiscard]] std::optional<CustomStrategy>
selectedCustomStrategy(const std::string& strategyKey, const AsyncValue<std::vector<CustomStrategy>>& loaded);

// Live store data of one product, keyed by the whole entity: equal entities share one instance
// (and its one request), an entity that differs in any field gets its own. Instances are read
// once when first watched and go one turn after their last watcher, so every opening of a
// product reads anew; invalidate() reads again (after a store write). A failed read is the
// instance's error until then.
template <typename T>
using ProductStoreDataFamily = Family<PricingEntity, Computed<std::vector<T>>>;

// None of the dependencies is owned; all must outlive the family. The observer, where given, is
// told of every read.
[[nodiscard]] std::unique_ptr<ProductStoreDataFamily<StorePrice>>
makeProductStorePricesFamily(AppleClient& apple, GoogleClient& google, StorePriceReadObserver* observer = nullptr);
// Only Apple auto-renewable subscriptions ask the store; everything else is empty at once.
[[nodiscard]] std::unique_ptr<ProductStoreDataFamily<AppleSubscriptionPlanAvailability>>
makeProductApplePlanAvailabilitiesFamily(AppleClient& apple);
[[nodiscard]] std::unique_ptr<ProductStoreDataFamily<AppleIntroductoryOffer>>
makeProductAppleIntroductoryOffersFamily(AppleClient& apple);
// Apple products read their scheduled changes and store the product's summary of them (with
// `clock`'s time); Google products have none.
[[nodiscard]] std::unique_ptr<ProductStoreDataFamily<AppleUpcomingPriceChange>>
makeProductAppleUpcomingChangesFamily(AppleClient& apple, LocalDatabaseApi& database, const Clock& clock,
                                      StorePriceReadObserver* observer = nullptr);

}  // namespace ferrolin
