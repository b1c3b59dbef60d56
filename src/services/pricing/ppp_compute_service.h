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

class GoogleClient;

// The price computation with its data: the ladders for the product's type, the index of the
// strategy key and the exchange rates of the base currency, loaded in that order, then
// PppComputer's arithmetic. Ladders are prepared once per loaded ladder list and kept, like the
// list itself; so is one run (PppComputer::prepare) per ladders, index and kept rates, which a
// bulk preview, an automation pass or a drift check of many products then shares.
// A Google Play product is priced in the regions Google sells it in instead, each in the currency
// Google prices it in and rounded as Google takes prices (see googlePlayPricingTerritories); the
// App Store ladders give only its base price (the base territory's point), and without a Google
// client it is priced as an App Store product would be.
class PppComputeService {
public:
    // The repositories and the client are not owned and must outlive the service and every
    // computation.
    PppComputeService(LocalAssetRepository& assets, ExchangeRateRepository& rates, PppComputer computer,
                      GoogleClient* google = nullptr);

    // Fails with the repositories' errors or PppComputer's base-territory errors; a
    // base-territory failure sends no rate request. A Google Play product's computation also
    // fails with the Google client's read errors.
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
    // The territories a Google Play product is priced in; read from Google once per product and
    // kept (a region's currency changes only in the Play Console).
    [[nodiscard]] QCoro::Task<std::shared_ptr<const LadderSet>> googleTerritories(PricingEntity entity,
                                                                                  PricingOptions options);
    [[nodiscard]] QCoro::Task<PricingComputation> computeGooglePlay(std::string strategyKey, PricingEntity entity,
                                                                    PricingOptions options, PppComputeExtras extras);
    [[nodiscard]] const PppRun& preparedRun(const LadderSet& ladders, const PppIndex& index, const SharedRates& rates);

    LocalAssetRepository& assets_;
    ExchangeRateRepository& rates_;
    PppComputer computer_;
    GoogleClient* google_ = nullptr;
    // By entity id, base territory code and the ladder list the base price came from.
    using GoogleTerritoriesKey = std::tuple<std::string, std::string, const std::vector<AppleTerritory>*>;
    std::map<GoogleTerritoriesKey, std::shared_ptr<const LadderSet>> googleTerritories_;
    // Keyed by the repository's cached list, which never changes or moves once loaded.
    std::map<const std::vector<AppleTerritory>*, std::unique_ptr<LadderSet>> prepared_;
    std::map<RunKey, PreparedRun> runs_;
    Liveness liveness_{"PppComputeService"};  // last, so that it dies first
};

}  // namespace ferrolin
