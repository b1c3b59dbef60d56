#include "logic/changed_price_rows.h"

#include <cmath>

#include "foundation/insertion_ordered_map.h"
#include "foundation/text.h"
#include "models/pricing_models.h"

namespace ferrolin {
namespace {

constexpr double kPriceTolerance = 1e-6;

std::vector<TerritoryPricing> filterChangedRowsBy(const std::vector<TerritoryPricing>& rows,
                                                  std::string (*key)(const TerritoryPricing&))
{
    InsertionOrderedMap<std::string, TerritoryPricing> changed;
    for (const TerritoryPricing& row : rows) {
        if (hasPriceChange(row)) {
            changed.insertOrAssign(key(row), row);
        }
    }
    return changed.values();
}

}  // namespace

bool hasPriceChange(const TerritoryPricing& row)
{
    // NaN compares false, so a NaN difference counts as a change.
    return row.newPricePoint
        && (!row.oldPricePoint
            || !(std::abs(row.oldPricePoint->customerPrice - row.newPricePoint->customerPrice) <= kPriceTolerance));
}

std::string changedRowKey(const TerritoryPricing& row)
{
    return upperTrimmed(row.iso3Code);
}

std::vector<TerritoryPricing> filterChangedRows(const std::vector<TerritoryPricing>& rows)
{
    return filterChangedRowsBy(rows, changedRowKey);
}

std::string changedRegionKey(const TerritoryPricing& row)
{
    return toUpperAscii(trim(row.countryCode));
}

}  // namespace ferrolin
