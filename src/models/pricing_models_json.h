#pragma once

#include "foundation/json_fwd.h"
#include "models/pricing_models_fwd.h"

// JSON readers are strict: a missing required key fails with FormatError, a value of the wrong
// JSON type with TypeError, an unknown enum name with FormatError; nothing half-read escapes.
// Writers emit every key in field order, absent optionals as null, enums by name.

namespace ferrolin {

[[nodiscard]] Json applePricePointToJson(const ApplePricePoint& value);
[[nodiscard]] ApplePricePoint applePricePointFromJson(const Json& json);

// "countryName" and "points" may be absent or null (empty name, no points).
[[nodiscard]] Json appleTerritoryToJson(const AppleTerritory& value);
[[nodiscard]] AppleTerritory appleTerritoryFromJson(const Json& json);

// "year" accepts any number and is truncated ("year": 2024.0 reads 2024).
[[nodiscard]] Json pppIndexEntryToJson(const PppIndexEntry& value);
[[nodiscard]] PppIndexEntry pppIndexEntryFromJson(const Json& json);

[[nodiscard]] Json pricingEntityToJson(const PricingEntity& value);
[[nodiscard]] PricingEntity pricingEntityFromJson(const Json& json);

[[nodiscard]] Json pricingOptionsToJson(const PricingOptions& value);
[[nodiscard]] PricingOptions pricingOptionsFromJson(const Json& json);

// Written only: rows and computations are never read back.
[[nodiscard]] Json territoryPricingToJson(const TerritoryPricing& value);
[[nodiscard]] Json pricingComputationToJson(const PricingComputation& value);

}  // namespace ferrolin
