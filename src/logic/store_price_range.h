#pragma once

#include <string_view>

#include "models/pricing_enums.h"

// How high a price may go before it is taken for a typing slip: every price the user types or
// imports (a US base price, a region's own price, a factor) is refused above these bounds at
// input, and no conversion into a store's money goes beyond them.

namespace ferrolin {

// The App Store's highest price in US dollars: the top point of the United States storefront's
// ladder (tier 10900 of the points Apple publishes, $0.29 to $10,000.00). The shipped ladder in
// assets/data stops at $50.00, the part that could be checked offline; the ladders read from an
// account run to this point.
inline constexpr double kAppStoreHighestUsPrice = 10'000.0;

// Google Play's bound in US dollars. Its per-currency price ranges are published only in the Play
// Console's help, not in its API (nothing in the Android Publisher reference states them), so
// this is a stated bound rather than Google's own: the App Store's top, which Play's US range
// stays below, so that no price Google takes is refused here.
inline constexpr double kGooglePlayHighestUsPrice = 10'000.0;

// The highest amount of any currency: the App Store's top of $10,000.00 is under 1,000,000,000
// units of every currency the stores sell in (the weakest, the Vietnamese dong and the Lebanese
// pound, trade at under 100,000 to the dollar), so ten times that is never a real price. Below
// 2^53 hundredths, so that such an amount still holds its cents exactly in a double.
inline constexpr double kHighestAmountOfAnyCurrency = 10'000'000'000.0;

// The highest factor a custom strategy takes for a territory: a price index puts no country above
// 10 (the World Bank's price level ratios stay under 4); 100 leaves room for a deliberate mark-up
// while a base price times the factor stays in the stores' ranges.
inline constexpr double kHighestStrategyFactor = 100.0;

// The highest price the store takes in the currency (any case): the store's US bound in US
// dollars, kHighestAmountOfAnyCurrency in any other currency, whose prices the stores bound per
// currency without publishing the bounds.
[[nodiscard]] double highestPrice(StorePlatform platform, std::string_view currencyCode);

// Whether the amount is a price the store takes in the currency: finite, above 0 and at most
// highestPrice().
[[nodiscard]] bool isWithinPriceRange(double amount, StorePlatform platform, std::string_view currencyCode);

}  // namespace ferrolin
