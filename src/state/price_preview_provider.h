#pragma once

#include <memory>
#include <vector>

#include "logic/price_preview/price_preview.h"
#include "models/custom_strategy.h"
#include "state/computed.h"
#include "state/family.h"

namespace ferrolin {

class AssetBundle;
class ExchangeRateRepository;
class LocalAssetRepository;
class PppComputeService;
template <typename T>
class StateCell;

// The price preview of each request, computed on its first watch and kept for the life of the
// family, so that going back to an earlier combination shows its result at once. Every kept
// request computes again when the custom strategies change; Computed::invalidate() computes one
// request again (the page's retry). A failure is a PricePreviewError whose kind the page shows.
//
//     auto preview = scope.pricePreviewProvider().watch({.basePriceUsd = 4.99});
using PricePreviewFamily = Family<PricePreviewRequest, Computed<PricePreviewData>>;

// What a preview reads; none is owned, all must outlive the family.
struct PricePreviewSources {
    LocalAssetRepository& assets;
    // Where the territory names asset is read from.
    const AssetBundle& bundle;
    // The loaded custom strategies; every kept request computes again when they say changed().
    const Computed<std::vector<CustomStrategy>>& customStrategies;
    // The price-point ladders' revision; every kept request computes again when it changes.
    const StateCell<int>& ladders;
    ExchangeRateRepository& rates;
    PppComputeService& engine;
};

[[nodiscard]] std::unique_ptr<PricePreviewFamily> makePricePreviewFamily(PricePreviewSources sources);

}  // namespace ferrolin
