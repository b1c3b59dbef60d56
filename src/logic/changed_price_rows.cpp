#include "logic/changed_price_rows.h"

#include <cmath>

#include "foundation/insertion_ordered_map.h"
#include "foundation/text.h"
#include "models/pricing_models.h"

namespace ferrolin {
namespace {

constexpr double kPriceTolerance = 1e-6;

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
    InsertionOrderedMap<std::string, TerritoryPricing> changed;
    for (const TerritoryPricing& row : rows) {
        if (hasPriceChange(row)) {
            changed.insertOrAssign(changedRowKey(row), row);
        }
    }
    return changed.values();
}

}  // namespace ferrolin
