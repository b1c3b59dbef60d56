#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json_fwd.h"
#include "logic/google_play_pricing.h"
#include "models/pricing_models.h"
#include "services/google/google_play_products.h"

namespace ferrolin {

// The arithmetic of a Google Play price write, apart from the requests.

// The amount as Google's Money in the upper-cased currency: whole units for a whole-unit
// currency, else two decimals; both round halves away from zero. Throws ArgumentError for an
// amount that, so rounded, lies outside googlePlayPriceRange() of the currency (store_price_range.h):
// below its smallest amount (0 is no price) or above its top, which without a rate is
// highestPrice(). The review blocks a price above the top at the rate in use before any write.
[[nodiscard]] GoogleMoney priceToMoney(std::string_view currencyCode, double amount);

// {"currencyCode", "units" (as text), "nanos"}.
[[nodiscard]] Json moneyToJson(const GoogleMoney& money);

// new ÷ old of the first "US" row with a new price and an old price above 0 that differ by more
// than 1e-6, else of the first row that has such prices; none when no row has.
[[nodiscard]] std::optional<double> globalPriceRatio(const std::vector<TerritoryPricing>& rows);

// The new amount of a region whose price is `existing` (its currency upper case), for the row of
// that region: the row's new price when the currencies agree, else the existing amount scaled by
// the row's own change, else by the global ratio; none when the region must keep its price.
[[nodiscard]] std::optional<double> newRegionAmount(const GoogleMoney& existing, const TerritoryPricing& row,
                                                    const std::optional<double>& globalRatio);

}  // namespace ferrolin
