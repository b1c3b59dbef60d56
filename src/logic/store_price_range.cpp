/*
 * Works out the lowest and highest price each store accepts in a currency, upper-casing the
 * currency code before every comparison so "usd" and "USD" match. isWithinPriceRange and
 * googlePlayPriceRange both build on googlePlayLowestPrice and highestPrice.
 */
#include "logic/store_price_range.h"

#include <algorithm>
#include <cmath>

#include "foundation/locale_format.h"
#include "foundation/text.h"

namespace ferrolin {

double highestPrice(StorePlatform platform, std::string_view currencyCode)
{
    // Any currency other than US dollars gets the general bound, whichever the platform.
    if (toUpperAscii(std::string(currencyCode)) != "USD") {
        return kHighestAmountOfAnyCurrency;
    }
    return platform == StorePlatform::apple ? kAppStoreHighestUsPrice : kGooglePlayHighestUsPrice;
}

double lowestUsPrice(StorePlatform platform)
{
    // Google Play's US floor comes from the same whole-unit rule as other currencies, so it is
    // 0.01 or 1.0 as pricesInWholeUnits decides for "USD".
    return platform == StorePlatform::apple ? kAppStoreLowestUsPrice : googlePlayLowestPrice("USD");
}

bool isWithinPriceRange(double amount, StorePlatform platform, std::string_view currencyCode)
{
    // Lowest stays 0 for the App Store in any currency but US dollars, which leaves only "above
    // zero" below: App Store EUR 0.05 passes, App Store USD 0.10 fails against 0.29.
    double lowest = 0.0;
    if (platform == StorePlatform::google) {
        lowest = googlePlayLowestPrice(currencyCode);
    } else if (toUpperAscii(std::string(currencyCode)) == "USD") {
        lowest = kAppStoreLowestUsPrice;
    }
    const bool aboveLowest = lowest > 0.0 ? amount >= lowest : amount > 0.0;
    return std::isfinite(amount) && aboveLowest && amount <= highestPrice(platform, currencyCode);
}

double googlePlayLowestPrice(std::string_view currencyCode)
{
    // Whole-unit currencies start at 1; all others start at one hundredth.
    return pricesInWholeUnits(toUpperAscii(std::string(currencyCode))) ? 1.0 : 0.01;
}

StorePriceRange googlePlayPriceRange(std::string_view currencyCode, std::optional<double> unitsPerUsDollar)
{
    const std::string currency = toUpperAscii(std::string(currencyCode));
    const double lowest = googlePlayLowestPrice(currency);
    double highest = highestPrice(StorePlatform::google, currency);
    // The rate must be finite and positive; otherwise the top stays highestPrice, which is
    // kHighestAmountOfAnyCurrency for any non-US currency.
    if (currency != "USD" && unitsPerUsDollar && std::isfinite(*unitsPerUsDollar) && *unitsPerUsDollar > 0) {
        // Rounded down to the units the currency is sent in, so that the top itself is sent as it
        // reads; never above the bound of any currency.
        const double converted = kGooglePlayHighestUsPrice * *unitsPerUsDollar;
        // At 156.7 units per dollar with whole units the top is floor(1,567,000) = 1,567,000. The
        // 1e-6 lifts a product that lands just below a hundredth through binary error, such as
        // 123456.99999999, to 123457 before flooring, giving 1234.57.
        highest = std::min(lowest == 1.0 ? std::floor(converted) : std::floor(converted * 100.0 + 1e-6) / 100.0,
                           kHighestAmountOfAnyCurrency);
    }
    // Raising the top to at least the floor keeps the range from inverting: a rate of 1e-7
    // converts to 0.001, floors to 0.00 and becomes 0.01.
    return StorePriceRange{.lowest = lowest, .highest = std::max(highest, lowest)};
}

}  // namespace ferrolin
