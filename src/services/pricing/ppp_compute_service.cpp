#include "services/pricing/ppp_compute_service.h"

#include "models/pricing_models.h"

namespace ferrolin {

PppComputeService::PppComputeService(LocalAssetRepository& assets, ExchangeRateRepository& rates, PppComputer computer)
    : assets_(assets)
    , rates_(rates)
    , computer_(std::move(computer))
{ }

QCoro::Task<PricingComputation> PppComputeService::compute(std::string strategyKey, PricingEntity entity,
                                                           PricingOptions options, PppComputeExtras extras)
{
    const Liveness::Token alive = liveness_.token();
    const LadderSet& ladders = prepared(assets_.loadAppleTerritoriesFor(entity.type));
    const PppIndex& index = assets_.loadIndex(PppComputer::indexForStrategy(strategyKey));
    const std::shared_ptr<const ExchangeRates> rates
        = co_await rates_.loadSharedRates(PppComputer::baseCurrency(ladders, options));
    alive.check();
    co_return preparedRun(ladders, index, rates).compute(entity, options, extras);
}

const LadderSet& PppComputeService::prepared(const std::vector<AppleTerritory>& territories)
{
    std::unique_ptr<LadderSet>& slot = prepared_[&territories];
    if (!slot) {
        slot = std::make_unique<LadderSet>(territories);
    }
    return *slot;
}

const PppRun& PppComputeService::preparedRun(const LadderSet& ladders, const PppIndex& index, const SharedRates& rates)
{
    const RunKey key{&ladders, &index, rates.get()};
    if (const auto found = runs_.find(key); found != runs_.end()) {
        return found->second.run;
    }
    PreparedRun made{.rates = rates, .run = computer_.prepare(ladders, index, *rates)};
    return runs_.emplace(key, std::move(made)).first->second.run;
}

}  // namespace ferrolin
