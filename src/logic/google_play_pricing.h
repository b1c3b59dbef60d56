#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/ladder_values.h"
#include "models/store_price.h"

// How a Google Play product is priced: in the regions Google sells it in, in each region's own
// currency, at amounts Google takes. App Store price points play no part: Google has none.

namespace ferrolin {

// Whether Google Play takes only whole units of the currency (upper case).
[[nodiscard]] bool isWholeUnitCurrency(std::string_view currencyCode);

// The amount a Google Play write sends in the currency (any case): whole units in a whole-unit
// currency, else cents, halves away from zero. A Google price is reviewed and recorded as this.
[[nodiscard]] double googleSentAmount(std::string_view currencyCode, double amount);

// A computed amount as Google Play takes it in the currency: whole units in a whole-unit
// currency, else cents; in a currency with cents, on the preferred ending (the fractional part,
// 0.99 for ".99") nearest to the amount, the higher one on a tie. Never below `atLeast` (the
// minimum in that currency; the nearest allowed amount above it then) and never 0 or less: the
// smallest allowed amount instead. A whole-unit currency has no fractional part for an ending.
[[nodiscard]] double roundGooglePlayPrice(double amount, std::string_view currencyCode,
                                          std::optional<double> preferredEnding, double atLeast = 0.0);

// The territories a Google Play product is priced in, as a computation takes them (alpha-3 code,
// the region's currency, no price points): the regions of the product's own regional prices
// when it has any, else the regions Google's price conversion covers, each in the currency Google
// gives it; when Google names neither, the territories of the App Store ladders in their currencies.
// A region whose alpha-2 code has no alpha-3 mapping keeps its code. The base territory
// (`baseCode`, alpha-3) keeps its App Store ladder from `ladders`: the computation takes only the
// base price from it. Sorted by alpha-3 code, one entry a region (the first one seen).
[[nodiscard]] std::vector<AppleTerritory> googlePlayPricingTerritories(const std::vector<StorePrice>& productPrices,
                                                                       const std::vector<StorePrice>& sellingRegions,
                                                                       const std::vector<AppleTerritory>& ladders,
                                                                       std::string_view baseCode);

}  // namespace ferrolin
