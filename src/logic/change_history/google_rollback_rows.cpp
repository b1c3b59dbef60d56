#include "logic/change_history/google_rollback_rows.h"

#include <algorithm>
#include <string_view>

#include "foundation/insertion_ordered_map.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/google_play_pricing.h"
#include "logic/price_update_rows.h"
#include "models/iso_mappings.h"

namespace ferrolin {

namespace {

// The amount in its shortest round-trip text, so the id tells where the price came from.
ApplePricePoint madePoint(std::string_view prefix, double amount)
{
    return ApplePricePoint{.id = std::string(prefix) + numberText(amount), .customerPrice = amount};
}

// The recorded price is in a currency the region is no longer sold in: its amount means nothing
// in the new currency ($4.99 sent as 5 VND).
bool currencyChanged(const AuditLogChange& change, const StorePrice& storePrice)
{
    const std::string recorded = upperTrimmed(change.currencyCode.value_or(""));
    const std::string now = upperTrimmed(storePrice.currencyCode);
    return !recorded.empty() && !now.empty() && recorded != now;
}

}  // namespace

std::vector<std::string> googleRollbackCurrencyChanges(const std::vector<AuditLogChange>& changes,
                                                       const std::vector<StorePrice>& storePrices)
{
    const InsertionOrderedMap<std::string, StorePrice> byIso3 = buildStorePriceByIso3Map(storePrices);
    std::vector<std::string> regions;
    for (const AuditLogChange& change : changes) {
        const std::string iso3 = upperTrimmed(change.countryCode);
        const StorePrice* storePrice = byIso3.find(iso3);
        if (!change.created && storePrice != nullptr && currencyChanged(change, *storePrice)
            && std::ranges::find(regions, iso3) == regions.end()) {
            regions.push_back(iso3);
        }
    }
    return regions;
}

std::vector<TerritoryPricing> buildGoogleRollbackRows(const std::vector<AuditLogChange>& changes,
                                                      const std::vector<StorePrice>& storePrices)
{
    const InsertionOrderedMap<std::string, StorePrice> byIso3 = buildStorePriceByIso3Map(storePrices);
    std::vector<TerritoryPricing> rows;
    for (const AuditLogChange& change : changes) {
        // A created line has no old price to go back to: its stored 0 would write a free price.
        if (change.created) {
            continue;
        }
        const std::string iso3 = upperTrimmed(change.countryCode);
        const StorePrice* storePrice = byIso3.find(iso3);
        if (storePrice == nullptr || currencyChanged(change, *storePrice)) {
            continue;
        }
        const std::string currency = toUpperAscii(storePrice->currencyCode);
        rows.push_back(TerritoryPricing{
            .countryCode = iso2ForIso3(iso3).value_or(iso3),
            .iso3Code = iso3,
            .currencyCode = currency,
            .pppFactor = 1.0,
            .oldPricePoint = madePoint("store_", storePrice->amount),
            .newPricePoint = madePoint("rollback_", googleSentAmount(currency, change.oldPrice)),
            .status = PricingStatus::pending,
            .minimumAllowedPrice = 0.0,
        });
    }
    return filterRowsWithEffectiveChanges(rows, storePrices);
}

}  // namespace ferrolin
