#pragma once

#include <map>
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

// Google Play would not take the amount: which bound it crosses (kPriceBelowStoreRangeCode or
// kPriceAboveStoreRangeCode, store_price_range.h) and the English sentence that names the amount
// and the range.
struct GoogleRangeRefusal {
    std::string code;
    std::string message;

    bool operator==(const GoogleRangeRefusal&) const = default;
};

// None when the amount, rounded as it is sent (googleSentAmount), lies within googlePlayPriceRange()
// of the currency at `unitsPerUsDollar` (units of the currency one US dollar buys; without one
// the top is highestPrice()); else why not. NaN and amounts that round to 0 or less are below.
[[nodiscard]] std::optional<GoogleRangeRefusal>
googleRangeRefusal(std::string_view currencyCode, double amount, std::optional<double> unitsPerUsDollar = std::nullopt);

// The amount as Google's Money in the upper-cased currency: whole units for a whole-unit
// currency, else two decimals; both round halves away from zero. Throws ArgumentError with the
// message of googleRangeRefusal() for an amount outside the range at that rate: beyond it a cast
// to whole units is undefined, and no price there is meant.
[[nodiscard]] GoogleMoney priceToMoney(std::string_view currencyCode, double amount,
                                       std::optional<double> unitsPerUsDollar = std::nullopt);

// The rate of the currency (any case) in `usdRates` (units of each currency one US dollar buys,
// keyed by upper-case code); none where it has no positive finite rate.
[[nodiscard]] std::optional<double> usdRateOf(const std::map<std::string, double>& usdRates,
                                              std::string_view currencyCode);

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
