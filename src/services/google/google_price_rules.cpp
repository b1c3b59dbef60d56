/*
 * Turns a requested amount into Google's Money after checking it against the store's price range,
 * and works out the new amount of each region in a price write. googleRangeRefusal rounds the
 * amount as it will be sent and tests it against googlePlayPriceRange; priceToMoney runs that
 * check first and only then splits the value into units and nanos. globalPriceRatio picks one
 * row's price change as a fallback, which newRegionAmount applies to a region whose row is in
 * another currency and has no usable old price. usdRateOf supplies the rate both range functions
 * take.
 */
#include "services/google/google_price_rules.h"

#include <algorithm>
#include <cmath>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/store_price_range.h"

namespace ferrolin {
namespace {

// Nanos are billionths of a unit, so 0.99 of a unit is 990000000 nanos.
constexpr double kNanosPerUnit = 1e9;

// Prices closer than this count as unchanged, so rounding noise in prices read back never yields a
// ratio a hair away from 1.
constexpr double kPriceTolerance = 1e-6;

// A row written at its old price says nothing of how the write moves prices: it gives no ratio.
std::optional<double> ratioOf(const TerritoryPricing& row)
{
    // The old price must be above 0 because it is the divisor.
    if (row.newPricePoint && row.oldPricePoint && row.oldPricePoint->customerPrice > 0
        && std::abs(row.newPricePoint->customerPrice - row.oldPricePoint->customerPrice) > kPriceTolerance) {
        // Example: old 4.99, new 5.99 gives about 1.2004.
        return row.newPricePoint->customerPrice / row.oldPricePoint->customerPrice;
    }
    return std::nullopt;
}

}  // namespace

std::optional<GoogleRangeRefusal> googleRangeRefusal(std::string_view currencyCode, double amount,
                                                     std::optional<double> unitsPerUsDollar)
{
    const std::string currency = toUpperAscii(std::string(currencyCode));
    const double value = googleSentAmount(currency, amount);
    const StorePriceRange range = googlePlayPriceRange(currency, unitsPerUsDollar);
    if (range.holds(value)) {
        return std::nullopt;
    }
    // A bottom below 1, such as 0.5, needs two decimals to read as "0.50"; whole-number bounds
    // print without decimals.
    const int decimals = range.lowest < 1.0 ? 2 : 0;
    // Whatever is out of range and not above counts as below, NaN included, since NaN > highest is
    // false.
    const bool above = value > range.highest;
    return GoogleRangeRefusal{.code = std::string(above ? kPriceAboveStoreRangeCode : kPriceBelowStoreRangeCode),
                              .message = "Cannot send the amount " + fixedNumberText(amount, 2) + " " + currency
                                  + " to Google Play: a price there must lie between "
                                  + fixedNumberText(range.lowest, decimals) + " and "
                                  + fixedNumberText(range.highest, decimals) + "."};
}

GoogleMoney priceToMoney(std::string_view currencyCode, double amount, std::optional<double> unitsPerUsDollar)
{
    // Beyond the range a cast to whole units is undefined, an amount that rounds to 0 is no price
    // Google takes, and above the store's top no price is meant: the write stops here, before any
    // request is built.
    if (std::optional<GoogleRangeRefusal> refusal = googleRangeRefusal(currencyCode, amount, unitsPerUsDollar)) {
        throw ArgumentError(std::move(refusal->message));
    }
    // Upper-cased as in the range check, so the stored code matches the one checked.
    GoogleMoney money{.currencyCode = toUpperAscii(std::string(currencyCode))};
    const double value = googleSentAmount(money.currencyCode, amount);
    // The range check has already ensured a positive value, so floor gives its whole part: 5.99
    // gives 5 units.
    const double whole = std::floor(value);
    money.units = static_cast<std::int64_t>(whole);
    money.nanos = isWholeUnitCurrency(money.currencyCode)
        ? 0
        : static_cast<std::int32_t>(std::round((value - whole) * kNanosPerUnit));
    return money;
}

std::optional<double> usdRateOf(const std::map<std::string, double>& usdRates, std::string_view currencyCode)
{
    const auto rate = usdRates.find(toUpperAscii(std::string(currencyCode)));
    // A NaN rate fails isfinite; a zero or negative rate is treated as no rate.
    if (rate == usdRates.end() || !std::isfinite(rate->second) || rate->second <= 0.0) {
        return std::nullopt;
    }
    return rate->second;
}

Json moneyToJson(const GoogleMoney& money)
{
    // Google's Money carries its int64 units as JSON text.
    return Json{{"currencyCode", money.currencyCode}, {"units", std::to_string(money.units)}, {"nanos", money.nanos}};
}

std::optional<double> globalPriceRatio(const std::vector<TerritoryPricing>& rows)
{
    // The US row, when it has a ratio, wins over any earlier row.
    const auto us = std::find_if(rows.begin(), rows.end(),
                                 [](const TerritoryPricing& row) { return toUpperAscii(row.countryCode) == "US"; });
    if (us != rows.end()) {
        if (std::optional<double> ratio = ratioOf(*us)) {
            return ratio;
        }
    }
    for (const TerritoryPricing& row : rows) {
        if (std::optional<double> ratio = ratioOf(row)) {
            return ratio;
        }
    }
    return std::nullopt;
}

std::optional<double> newRegionAmount(const GoogleMoney& existing, const TerritoryPricing& row,
                                      const std::optional<double>& globalRatio)
{
    if (!row.newPricePoint) {
        return std::nullopt;
    }
    const double newPrice = row.newPricePoint->customerPrice;
    // The row already prices the region in its own currency, so it is taken as is;
    // existing.currencyCode is expected upper case.
    if (toUpperAscii(row.currencyCode) == existing.currencyCode) {
        return newPrice;
    }
    // A missing old price reads as 0, which skips the row's own ratio.
    const double oldPrice = row.oldPricePoint ? row.oldPricePoint->customerPrice : 0.0;
    if (oldPrice > 0) {
        // Example: existing 100 INR, row 4.99 → 5.99 USD gives 100 × 5.99 / 4.99 ≈ 120.04 INR.
        return existing.amount() * newPrice / oldPrice;
    }
    if (globalRatio) {
        return existing.amount() * *globalRatio;
    }
    return std::nullopt;
}

}  // namespace ferrolin
