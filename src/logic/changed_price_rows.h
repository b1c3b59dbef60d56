#pragma once

#include <string>

#include "models/pricing_models_fwd.h"

// The keys store writes give rows. Which rows a write sends is the product price writer's decision
// alone: the store clients send every row they get, and match their answers to rows by these.

namespace ferrolin {

// The territory key of a row: its iso3Code trimmed and upper-cased (it may be empty).
[[nodiscard]] std::string changedRowKey(const TerritoryPricing& row);

// The key Google Play writes use: the row's countryCode (its region code) trimmed and upper-cased.
[[nodiscard]] std::string changedRegionKey(const TerritoryPricing& row);

}  // namespace ferrolin
