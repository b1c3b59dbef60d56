#pragma once

// For headers that only name the pricing records (references, declarations): touching
// pricing_models.h then rebuilds only the sources that use them.

namespace ferrolin {

struct ApplePricePoint;
struct AppleTerritory;
struct PppIndexEntry;
struct PricingEntity;
struct PricingOptions;
struct TerritoryPricing;
struct PricingComputation;
struct StorePrice;

}  // namespace ferrolin
