#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/insertion_ordered_map.h"
#include "models/pricing_models_fwd.h"

// Which territory rows a store write sends. Prices count as the same when they differ by at
// most 1e-6; a NaN on either side always counts as a change. Territories are keyed by trimmed,
// upper-cased code, and a territory written twice keeps its first position with the later value.

namespace ferrolin {

// Current store prices keyed by territory: the code trimmed and upper-cased, a known alpha-2
// code replaced by its alpha-3 code, anything else kept as it is; blank codes are skipped.
[[nodiscard]] InsertionOrderedMap<std::string, StorePrice>
buildStorePriceByIso3Map(const std::vector<StorePrice>& storePrices);

// The point of the territory's ladder with that id; null when the territory or the id is missing.
[[nodiscard]] const ApplePricePoint*
findLadderPoint(const std::map<std::string, std::vector<ApplePricePoint>>& laddersByIso3, const std::string& iso3,
                const std::string& pricePointId);

// The rows with a new price point that would change the current price, one per territory.
// The current price is the row's old point, else the store price of its territory; a row
// without either is kept.
[[nodiscard]] std::vector<TerritoryPricing> filterRowsWithEffectiveChanges(const std::vector<TerritoryPricing>& rows,
                                                                           const std::vector<StorePrice>& storePrices);

// The row a manual choice of an App Store point sends: the computed row's factor and old point
// where there is one, else the territory's current store price as the old point.
[[nodiscard]] TerritoryPricing appleManualUpdateRow(const std::string& iso3, const ApplePricePoint& point,
                                                    const TerritoryPricing* computed,
                                                    const std::vector<StorePrice>& storePrices);

}  // namespace ferrolin
