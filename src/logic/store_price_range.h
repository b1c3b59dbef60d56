#pragma once

#include <optional>
#include <string_view>

#include "models/pricing_enums.h"

// How low and how high a price may go: every price the user types or imports (a US base price, a
// region's own price, a factor) is refused outside these bounds at input, a computed price outside
// its store's range is blocked in the review, and no conversion into a store's money goes beyond
// them.

namespace ferrolin {

// The App Store's highest price in US dollars: the top point of the United States storefront's
// ladder (tier 10900 of the points Apple publishes, $0.29 to $10,000.00). The shipped ladder in
// assets/data stops at $50.00, the part that could be checked offline; the ladders read from an
// account run to this point.
inline constexpr double kAppStoreHighestUsPrice = 10'000.0;

// The App Store's lowest price in US dollars: the bottom point of the United States storefront's
// ladder (tier 10001, $0.29), as the shipped ladder in assets/data has it too.
inline constexpr double kAppStoreLowestUsPrice = 0.29;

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

// The store's lowest price in US dollars: kAppStoreLowestUsPrice, or Google Play's cent.
[[nodiscard]] double lowestUsPrice(StorePlatform platform);

// Whether the amount is a price the store takes in the currency: finite, above 0 (for Google Play
// at least googlePlayLowestPrice(), for the App Store in US dollars at least its lowest point) and
// at most highestPrice().
[[nodiscard]] bool isWithinPriceRange(double amount, StorePlatform platform, std::string_view currencyCode);

// The lowest and the highest price a store takes in one currency, both included.
struct StorePriceRange {
    double lowest = 0.0;
    double highest = 0.0;

    // Whether the amount, as the store is sent it, lies in the range (never for NaN).
    [[nodiscard]] bool holds(double amount) const { return amount >= lowest && amount <= highest; }

    bool operator==(const StorePriceRange&) const = default;
};

// Google Play's smallest price in the currency (any case): the smallest amount above zero once
// rounded to the currency's units, 1 in a currency Google takes only whole units of, else 0.01.
[[nodiscard]] double googlePlayLowestPrice(std::string_view currencyCode);

// Google Play's range in the currency (any case): from googlePlayLowestPrice() up to
// kGooglePlayHighestUsPrice converted at the rate in use (`unitsPerUsDollar`, units of the
// currency one US dollar buys), rounded down to the currency's units. Without a rate (none, or
// not a positive number) the top is highestPrice().
[[nodiscard]] StorePriceRange googlePlayPriceRange(std::string_view currencyCode,
                                                   std::optional<double> unitsPerUsDollar = std::nullopt);

// The failure codes of a line a write did not send because its price lies outside the store's
// range: below its smallest amount, or above its top. Told as such, never as a failure to retry.
inline constexpr std::string_view kPriceBelowStoreRangeCode = "price_below_store_range";
inline constexpr std::string_view kPriceAboveStoreRangeCode = "price_above_store_range";

}  // namespace ferrolin
