#pragma once

#include <string>
#include <vector>

#include "models/pricing_models_fwd.h"

// Rows whose new price differs from the row's own old price, and the keys store writes give
// rows. Unlike filterRowsWithEffectiveChanges, current store prices are not consulted, so a row
// without an old point always counts as a change. Which rows a write sends is the product price
// writer's decision alone: the store clients send every row they get.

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

}  // namespace ferrolin
