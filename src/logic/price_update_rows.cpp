/*
 * Builds and filters the rows of an App Store price update. appleManualUpdateRow turns a
 * hand-picked ladder point into a pending TerritoryPricing, taking the old price from the computed
 * row or else from the store's reported price. findLadderPoint looks a point up by id in the
 * ladder of one alpha-3 code. filterRowsWithEffectiveChanges keeps one row per code whose new
 * price differs from the current one by more than the tolerance. It indexes the store prices by
 * code so that a row without an old point can still be compared.
 */
#include "logic/price_update_rows.h"

#include <algorithm>
#include <cmath>

#include "foundation/text.h"
#include "foundation/text_form.h"
#include "models/iso_mappings.h"
#include "models/pricing_models.h"

namespace ferrolin {
namespace {

constexpr double kPriceTolerance = 1e-6;

// NaN compares false, so a NaN difference counts as a change.
bool samePrice(double left, double right)
{
    // Example: 0.99 against 0.9900001 differ by 1e-7, which is within tolerance, so no change is
    // seen.
    return std::abs(left - right) <= kPriceTolerance;
}

std::string storePriceKey(const std::string& territoryCode)
{
    // Codes are trimmed and upper-cased before going through iso3OrSame, so that store entries
    // meet the rows' upper-cased iso3Code.
    return iso3OrSame(upperTrimmed(territoryCode));
}

std::optional<double> currentPrice(const TerritoryPricing& row, const StorePrice* storePrice)
{
    // A computed old point outranks the store's reported amount.
    if (row.oldPricePoint) {
        return row.oldPricePoint->customerPrice;
    }
    if (storePrice != nullptr) {
        return storePrice->amount;
    }
    return std::nullopt;
}

// App Store Connect reports alpha-3 codes, so the manual path matches them as reported.
const StorePrice* findStorePrice(const std::vector<StorePrice>& storePrices, const std::string& iso3)
{
    const auto found = std::ranges::find_if(
        storePrices, [&iso3](const StorePrice& price) { return toUpperAscii(price.territoryCode) == iso3; });
    return found == storePrices.end() ? nullptr : &*found;
}

// Without a computed old point the store's current price stands in, so that the final filter
// can drop a manual choice equal to it.
std::optional<ApplePricePoint> oldPointFor(const TerritoryPricing* computed, const StorePrice* storePrice)
{
    if (computed != nullptr && computed->oldPricePoint) {
        return computed->oldPricePoint;
    }
    if (storePrice != nullptr) {
        // The synthetic id is "store_" followed by textFormValue of the amount.
        return ApplePricePoint{.id = "store_" + textFormValue(storePrice->amount), .customerPrice = storePrice->amount};
    }
    return std::nullopt;
}

}  // namespace

TerritoryPricing appleManualUpdateRow(const std::string& iso3, const ApplePricePoint& point,
                                      const TerritoryPricing* computed, const std::vector<StorePrice>& storePrices)
{
    const StorePrice* storePrice = findStorePrice(storePrices, iso3);
    // Without a store price the currency falls back to USD; without a computed row the factor
    // falls back to 1.0; without an alpha-2 code the alpha-3 code is used.
    return TerritoryPricing{.countryCode = iso2ForIso3(iso3).value_or(iso3),
                            .iso3Code = iso3,
                            .currencyCode = storePrice != nullptr ? toUpperAscii(storePrice->currencyCode) : "USD",
                            .pppFactor = computed != nullptr ? computed->pppFactor : 1.0,
                            .oldPricePoint = oldPointFor(computed, storePrice),
                            .newPricePoint = point,
                            .status = PricingStatus::pending,
                            .minimumAllowedPrice = 0.0};
}

const ApplePricePoint* findLadderPoint(const std::map<std::string, std::vector<ApplePricePoint>>& laddersByIso3,
                                       const std::string& iso3, const std::string& pricePointId)
{
    // Null means either no ladder for the code or no point with that id; a non-null result points
    // into laddersByIso3 and is valid only while that map is.
    const auto ladder = laddersByIso3.find(iso3);
    if (ladder == laddersByIso3.end()) {
        return nullptr;
    }
    const auto point = std::ranges::find_if(ladder->second,
                                            [&pricePointId](const ApplePricePoint& p) { return p.id == pricePointId; });
    return point == ladder->second.end() ? nullptr : &*point;
}

InsertionOrderedMap<std::string, StorePrice> buildStorePriceByIso3Map(const std::vector<StorePrice>& storePrices)
{
    InsertionOrderedMap<std::string, StorePrice> byIso3;
    for (const StorePrice& price : storePrices) {
        std::string key = storePriceKey(price.territoryCode);
        // Codes that trim to nothing are skipped.
        if (!key.empty()) {
            byIso3.insertOrAssign(key, price);
        }
    }
    return byIso3;
}

std::vector<TerritoryPricing> filterRowsWithEffectiveChanges(const std::vector<TerritoryPricing>& rows,
                                                             const std::vector<StorePrice>& storePrices)
{
    const auto storeByIso3 = buildStorePriceByIso3Map(storePrices);
    InsertionOrderedMap<std::string, TerritoryPricing> changed;
    for (const TerritoryPricing& row : rows) {
        const std::string key = upperTrimmed(row.iso3Code);
        // Rows without a code or without a new point cannot be compared and are left out.
        if (key.empty() || !row.newPricePoint) {
            continue;
        }
        const auto current = currentPrice(row, storeByIso3.find(key));
        // When no current price is known at all, the row counts as a change.
        if (current && samePrice(*current, row.newPricePoint->customerPrice)) {
            continue;
        }
        // Keying by code means a later row for the same territory takes the earlier row's place.
        changed.insertOrAssign(key, row);
    }
    return changed.values();
}

}  // namespace ferrolin
