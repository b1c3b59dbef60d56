/*
 * Builds the two row keys store writes match answers by, each from one trimmed, upper-cased row
 * field.
 */
#include "logic/changed_price_rows.h"

#include "foundation/text.h"
#include "models/pricing_models.h"

namespace ferrolin {

std::string changedRowKey(const TerritoryPricing& row)
{
    return upperTrimmed(row.iso3Code);
}

std::string changedRegionKey(const TerritoryPricing& row)
{
    return toUpperAscii(trim(row.countryCode));
}

}  // namespace ferrolin
