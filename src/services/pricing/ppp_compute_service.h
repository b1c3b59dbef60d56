#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <qcoro/qcorotask.h>

#include "data/local_assets/local_asset_repository.h"
#include "logic/ladder_set.h"
#include "logic/ppp_computer.h"
#include "services/pricing/exchange_rate_repository.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

// The price computation with its data: the ladders for the product's type, the index of the
// strategy key and the exchange rates of the base currency, loaded in that order, then
// PppComputer's arithmetic. Ladders are prepared once per loaded ladder list and kept, like the
// list itself; so is one run (PppComputer::prepare) per ladders, index and kept rates, which a
// bulk preview, an automation pass or a drift check of many products then shares.
class PppComputeService {
public:
    // The repositories are not owned and must outlive the service and every computation.
    PppComputeService(LocalAssetRepository& assets, ExchangeRateRepository& rates, PppComputer computer);

    // Fails with the repositories' errors or PppComputer's base-territory errors; a
    // base-territory failure sends no rate request.
    [[nodiscard]] QCoro::Task<PricingComputation> compute(std::string strategyKey, PricingEntity entity,
                                                          PricingOptions options, PppComputeExtras extras = {});

private:
    using SharedRates = std::shared_ptr<const ExchangeRates>;
    // Rates are the repository's kept ones, which never change; the run holds them so that
    // their address is never reused by other rates while the key stands.
    struct PreparedRun {
        SharedRates rates;
        PppRun run;
    };
    using RunKey = std::tuple<const LadderSet*, const PppIndex*, const ExchangeRates*>;

    [[nodiscard]] const LadderSet& prepared(const std::vector<AppleTerritory>& territories);
    [[nodiscard]] const PppRun& preparedRun(const LadderSet& ladders, const PppIndex& index, const SharedRates& rates);

    LocalAssetRepository& assets_;
    ExchangeRateRepository& rates_;
    PppComputer computer_;
    // Keyed by the repository's cached list, which never changes or moves once loaded.
    std::map<const std::vector<AppleTerritory>*, std::unique_ptr<LadderSet>> prepared_;
    std::map<RunKey, PreparedRun> runs_;
    Liveness liveness_{"PppComputeService"};  // last, so that it dies first
};

}  // namespace ferrolin
