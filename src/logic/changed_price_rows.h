#pragma once

#include <string>
#include <vector>

#include "models/pricing_models_fwd.h"

// The rows a store price write really sends: those whose new price differs from the row's own
// old price. Unlike filterRowsWithEffectiveChanges, current store prices are not consulted, so
// a row without an old point is always written.

namespace ferrolin {

// The territory key of a row: its iso3Code trimmed and upper-cased (it may be empty).
[[nodiscard]] std::string changedRowKey(const TerritoryPricing& row);

// True when the row has a new point and no old point, or an old point whose price differs from
// the new one by more than 1e-6 (a NaN difference counts as a change).
[[nodiscard]] bool hasPriceChange(const TerritoryPricing& row);

// The rows with a price change, one per key: a later row replaces an earlier one at the earlier
// position.
[[nodiscard]] std::vector<TerritoryPricing> filterChangedRows(const std::vector<TerritoryPricing>& rows);

// The key Google Play writes use: the row's countryCode (its region code) trimmed and upper-cased.
[[nodiscard]] std::string changedRegionKey(const TerritoryPricing& row);

// As filterChangedRows, keyed by changedRegionKey.
[[nodiscard]] std::vector<TerritoryPricing> filterChangedRegionRows(const std::vector<TerritoryPricing>& rows);

}  // namespace ferrolin
