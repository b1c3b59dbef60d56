/*
 * Wires the editor's pricing computation and each product's store reads into families of computed
 * values. The computation family builds one async value that depends on six state cells. When a
 * product and a base price point are set, it calls the compute engine with the custom strategy the
 * key selects. Each store-data family maps an entity to an async read. The Apple-only reads give
 * an empty list at once for other entities. The current-price and scheduled-change reads report to
 * an optional observer around the store call.
 */
#include "state/pricing_providers.h"

#include <algorithm>

#include "logic/strategy_selection_key.h"
#include "services/apple/apple_client.h"
#include "services/apple/upcoming_changes_repository.h"
#include "services/google/google_client.h"
#include "services/pricing/ppp_compute_service.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_options_notifier.h"

namespace ferrolin {

namespace {

// An already finished task with no result, so both branches of the computation give the same task
// type.
QCoro::Task<std::optional<PricingComputation>> noComputation()
{
    co_return std::nullopt;
}

// Takes its arguments by value, so they live in the coroutine frame after the caller's references
// are gone; the custom strategy travels to the engine inside the extras.
QCoro::Task<std::optional<PricingComputation>> computeWith(PppComputeService* engine, std::string strategyKey,
                                                           PricingEntity entity, PricingOptions options,
                                                           std::optional<CustomStrategy> custom)
{
    PppComputeExtras extras;
    extras.custom = std::move(custom);
    PricingComputation computed
        = co_await engine->compute(std::move(strategyKey), std::move(entity), std::move(options), std::move(extras));
    co_return computed;
}

// Only these entities have plan availabilities and introductory offers to read; the two readers
// below test this before any store call.
bool isAppleSubscription(const PricingEntity& entity)
{
    return entity.platform == StorePlatform::apple && entity.type == EntityType::subscription;
}

QCoro::Task<std::vector<StorePrice>> readStorePrices(AppleClient* apple, GoogleClient* google,
                                                     StorePriceReadObserver* observer, PricingEntity entity)
{
    // Taken before the store call and handed back with the result; without an observer nothing is
    // reported.
    const std::optional<StoreReadMark> mark
        = observer ? std::optional(observer->storeReadStarting(entity)) : std::nullopt;
    std::vector<StorePrice> prices;
    // Every entity not on Google goes to the Apple client.
    if (entity.platform == StorePlatform::google) {
        prices = co_await google->fetchCurrentPrices(entity);
    } else {
        // A read that fails is told as such: an empty list would read "no current prices".
        prices = co_await apple->fetchCurrentPricesOrFail(entity);
    }
    // The result is reported only while the observer the mark recorded is still alive, since the
    // read can outlast it; the prices are returned either way.
    if (mark && mark->observer.alive()) {
        observer->storePricesRead(entity, prices, mark->writes);
    }
    co_return prices;
}

QCoro::Task<std::vector<AppleSubscriptionPlanAvailability>> readPlanAvailabilities(AppleClient* apple,
                                                                                   PricingEntity entity)
{
    if (!isAppleSubscription(entity)) {
        co_return std::vector<AppleSubscriptionPlanAvailability>{};
    }
    std::vector<AppleSubscriptionPlanAvailability> availabilities
        = co_await apple->fetchSubscriptionPlanAvailabilities(entity);
    co_return availabilities;
}

QCoro::Task<std::vector<AppleIntroductoryOffer>> readIntroductoryOffers(AppleClient* apple, PricingEntity entity)
{
    if (!isAppleSubscription(entity)) {
        co_return std::vector<AppleIntroductoryOffer>{};
    }
    std::vector<AppleIntroductoryOffer> offers = co_await apple->fetchIntroductoryOffers(entity);
    co_return offers;
}

QCoro::Task<std::vector<AppleUpcomingPriceChange>> readUpcomingChanges(AppleClient* apple, LocalDatabaseApi* database,
                                                                       const Clock* clock,
                                                                       StorePriceReadObserver* observer,
                                                                       PricingEntity entity)
{
    // Google products have no scheduled changes: no store call and no observer report.
    if (entity.platform != StorePlatform::apple) {
        co_return std::vector<AppleUpcomingPriceChange>{};
    }
    const std::optional<StoreReadMark> mark
        = observer ? std::optional(observer->storeReadStarting(entity)) : std::nullopt;
    // A repository per read: it keeps nothing between reads.
    UpcomingChangesRepository repository(*apple, *database, *clock);
    std::vector<AppleUpcomingPriceChange> changes = co_await repository.fetchAndCache(entity);
    if (mark && mark->observer.alive()) {
        observer->scheduledPricesRead(entity, changes, mark->writes);
    }
    co_return changes;
}

// Each entity key gets a computed value with no dependencies, so it reads when created and again
// only when invalidated; the lambda keeps its own copies of the read and the entity.
template <typename T, typename Read>
std::unique_ptr<ProductStoreDataFamily<T>> makeFamily(Read read)
{
    return std::make_unique<ProductStoreDataFamily<T>>(
        [read](const PricingEntity& entity) {
            return Computed<std::vector<T>>::makeAsync({}, [read, entity] { return read(entity); });
        },
        FamilyDisposal::autoDispose);
}

}  // namespace

std::optional<CustomStrategy> selectedCustomStrategy(const std::string& strategyKey,
                                                     const AsyncValue<std::vector<CustomStrategy>>& loaded)
{
    // No id comes back for a key that is not custom, and null comes back while the strategies load
    // or after they failed; either gives no strategy.
    const std::optional<std::string> id = StrategySelectionKey::customIdOf(strategyKey);
    const std::vector<CustomStrategy>* strategies = loaded.dataOrNull();
    if (!id || strategies == nullptr) {
        return std::nullopt;
    }
    // A linear search by id; if ids repeat, the first match wins, and the strategy is returned as
    // a copy.
    const auto found
        = std::ranges::find_if(*strategies, [&id](const CustomStrategy& strategy) { return strategy.id == *id; });
    if (found == strategies->end()) {
        return std::nullopt;
    }
    return *found;
}

std::unique_ptr<PricingComputationFamily> makePricingComputationFamily(PricingComputationInputs inputs)
{
    return std::make_unique<PricingComputationFamily>(
        [inputs](const std::monostate&) {
            // The dependency list names the six cells whose changes compute again. The inner
            // lambda copies the inputs, which are all references, so each run reads the cells'
            // current values.
            const PricingComputationInputs& in = inputs;
            return PricingComputationValue::makeAsync(
                {&in.entity, &in.options, &in.strategyKey, &in.customStrategies, &in.trigger, &in.ladders}, [in] {
                    const std::optional<PricingEntity>& entity = in.entity.get();
                    const PricingOptions& options = in.options.get();
                    // With no product open or no base price point chosen, the value is empty
                    // rather than an error; for example, a fresh editor with an empty
                    // basePricePointId shows no computation.
                    if (!entity || options.basePricePointId.empty()) {
                        return noComputation();
                    }
                    const std::string& key = in.strategyKey.get();
                    // The custom strategy is looked up from the controller's state at each run;
                    // its controller is a dependency, so strategies that finish loading later
                    // cause a new computation.
                    return computeWith(&in.engine, key, *entity, options,
                                       selectedCustomStrategy(key, in.customStrategies.state()));
                });
        },
        FamilyDisposal::autoDispose);
}

std::unique_ptr<ProductStoreDataFamily<StorePrice>>
makeProductStorePricesFamily(AppleClient& apple, GoogleClient& google, StorePriceReadObserver* observer)
{
    // The clients and the observer are captured as pointers, so the lambda copies cheaply; they
    // must outlive the family.
    return makeFamily<StorePrice>([apple = &apple, google = &google, observer](const PricingEntity& entity) {
        return readStorePrices(apple, google, observer, entity);
    });
}

std::unique_ptr<ProductStoreDataFamily<AppleSubscriptionPlanAvailability>>
makeProductApplePlanAvailabilitiesFamily(AppleClient& apple)
{
    return makeFamily<AppleSubscriptionPlanAvailability>(
        [apple = &apple](const PricingEntity& entity) { return readPlanAvailabilities(apple, entity); });
}

std::unique_ptr<ProductStoreDataFamily<AppleIntroductoryOffer>>
makeProductAppleIntroductoryOffersFamily(AppleClient& apple)
{
    return makeFamily<AppleIntroductoryOffer>(
        [apple = &apple](const PricingEntity& entity) { return readIntroductoryOffers(apple, entity); });
}

std::unique_ptr<ProductStoreDataFamily<AppleUpcomingPriceChange>>
makeProductAppleUpcomingChangesFamily(AppleClient& apple, LocalDatabaseApi& database, const Clock& clock,
                                      StorePriceReadObserver* observer)
{
    return makeFamily<AppleUpcomingPriceChange>(
        [apple = &apple, database = &database, clock = &clock, observer](const PricingEntity& entity) {
            return readUpcomingChanges(apple, database, clock, observer, entity);
        });
}

}  // namespace ferrolin
