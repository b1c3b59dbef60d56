#include "logic/changed_price_rows.h"

#include <gtest/gtest.h>

#include "models/pricing_models.h"

namespace ferrolin {
namespace {

// Answers are matched to rows by these keys: a stray space or a lower-case code still matches.
TEST(ChangedPriceRows, KeysAreTheTrimmedUpperCaseCodes)
{
    TerritoryPricing row;
    row.iso3Code = " fra";
    row.countryCode = "fr ";
    EXPECT_EQ(changedRowKey(row), "FRA");
    EXPECT_EQ(changedRegionKey(row), "FR");
}

}  // namespace
}  // namespace ferrolin
