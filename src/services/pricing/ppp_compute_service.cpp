/*
 * Computes prices for an entity by combining territory ladders with a PppIndex and shared exchange
 * rates. App Store requests reuse one LadderSet per loaded territory list and one prepared PppRun
 * per triple of ladders, index and rates. Google Play requests build their territories from the
 * Google client's prices, cache them per entity, base and ladder list, and then call the computer
 * directly with Google Play rounding.
 */
#include "services/pricing/ppp_compute_service.h"

#include "logic/google_play_pricing.h"
#include "models/pricing_models.h"
#include "services/google/google_client.h"

namespace ferrolin {

PppComputeService::PppComputeService(LocalAssetRepository& assets, ExchangeRateRepository& rates, PppComputer computer,
                                     GoogleClient* google)
    : assets_(assets)
    , rates_(rates)
    , computer_(std::move(computer))
    , google_(google)
{ }

QCoro::Task<PricingComputation> PppComputeService::compute(std::string strategyKey, PricingEntity entity,
                                                           PricingOptions options, PppComputeExtras extras)
{
    // A Google entity with no Google client falls through to the App Store ladders below.
    if (entity.platform == StorePlatform::google && google_ != nullptr) {
        co_return co_await computeGooglePlay(std::move(strategyKey), std::move(entity), std::move(options),
                                             std::move(extras));
    }
    const Liveness::Token alive = liveness_.token();
    const LadderSet& ladders = prepared(assets_.loadAppleTerritoriesFor(entity.type));
    const PppIndex& index = assets_.loadIndex(PppComputer::indexForStrategy(strategyKey));
    const std::shared_ptr<const ExchangeRates> rates
        = co_await rates_.loadSharedRates(PppComputer::baseCurrency(ladders, options));
    // The ladders and index were taken before the await; this check keeps the code from using
    // prepared_ and runs_ after the service is gone.
    alive.check();
    co_return preparedRun(ladders, index, rates).compute(entity, options, extras);
}

QCoro::Task<PricingComputation> PppComputeService::computeGooglePlay(std::string strategyKey, PricingEntity entity,
                                                                     PricingOptions options, PppComputeExtras extras)
{
    const Liveness::Token alive = liveness_.token();
    const std::shared_ptr<const LadderSet> territories = co_await googleTerritories(entity, options);
    alive.check();
    const PppIndex& index = assets_.loadIndex(PppComputer::indexForStrategy(strategyKey));
    const std::shared_ptr<const ExchangeRates> rates
        = co_await rates_.loadSharedRates(PppComputer::baseCurrency(*territories, options));
    alive.check();
    // Set on this call's copy of extras, so the Google path rounds the Google Play way whatever
    // the caller passed.
    extras.googlePlayRounding = true;
    // Unlike the App Store path, this prepares no cached PppRun; the computer works on the
    // territories straight away.
    co_return computer_.compute(entity, options, *territories, index, *rates, extras);
}

QCoro::Task<std::shared_ptr<const LadderSet>> PppComputeService::googleTerritories(PricingEntity entity,
                                                                                   PricingOptions options)
{
    const std::string baseCode = PppComputer::resolveBaseTerritoryCode(options.baseCountryCode);
    // Keyed by the loaded ladder list too: a reload of the ladders may bring another base ladder.
    const std::vector<AppleTerritory>* loaded = &assets_.loadAppleTerritoriesFor(entity.type);
    const GoogleTerritoriesKey key{entity.id, baseCode, loaded};
    if (const auto known = googleTerritories_.find(key); known != googleTerritories_.end()) {
        // A copy: GCC 12 moves from the operand of co_return, which would empty the kept one.
        std::shared_ptr<const LadderSet> kept = known->second;
        co_return kept;
    }
    const Liveness::Token alive = liveness_.token();
    const std::vector<StorePrice> productPrices = co_await google_->fetchCurrentPrices(entity);
    alive.check();
    std::vector<StorePrice> sellingRegions;
    // Selling regions are asked for only when the product has no current prices.
    if (productPrices.empty()) {
        sellingRegions = co_await google_->fetchSellingRegions(entity);
        alive.check();
    }
    // The base price is a point of the base territory's App Store ladder, as the editor offers it.
    auto made = std::make_shared<const LadderSet>(
        googlePlayPricingTerritories(productPrices, sellingRegions, *loaded, baseCode));
    // Only Google's own answer is kept: without one the next computation asks again.
    if (!productPrices.empty() || !sellingRegions.empty()) {
        googleTerritories_[key] = made;
    }
    co_return made;
}

const LadderSet& PppComputeService::prepared(const std::vector<AppleTerritory>& territories)
{
    // Keyed by the address of the asset repository's vector, so a reload that returns another
    // vector builds a new LadderSet while the old entry stays.
    std::unique_ptr<LadderSet>& slot = prepared_[&territories];
    if (!slot) {
        slot = std::make_unique<LadderSet>(territories);
    }
    return *slot;
}

const PppRun& PppComputeService::preparedRun(const LadderSet& ladders, const PppIndex& index, const SharedRates& rates)
{
    // The rates pointer is part of the key, and the PreparedRun holds the shared_ptr, so those
    // rates cannot be freed, and their address reused, while the entry exists.
    const RunKey key{&ladders, &index, rates.get()};
    if (const auto found = runs_.find(key); found != runs_.end()) {
        return found->second.run;
    }
    PreparedRun made{.rates = rates, .run = computer_.prepare(ladders, index, *rates)};
    // emplace follows the miss above with no wait between them, so it always inserts, and the
    // returned reference points at the new run inside runs_.
    return runs_.emplace(key, std::move(made)).first->second.run;
}

}  // namespace ferrolin
