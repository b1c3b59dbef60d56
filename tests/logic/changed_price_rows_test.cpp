#include "logic/changed_price_rows.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/pricing_models.h"

namespace ferrolin {
namespace {

TerritoryPricing row(const std::string& iso3, std::optional<double> oldPrice, std::optional<double> newPrice,
                     const std::string& newId = "new")
{
    TerritoryPricing pricing;
    pricing.iso3Code = iso3;
    if (oldPrice) {
        pricing.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = *oldPrice};
    }
    if (newPrice) {
        pricing.newPricePoint = ApplePricePoint{.id = newId, .customerPrice = *newPrice};
    }
    return pricing;
}

TEST(ChangedPriceRows, KeepsRowsWhosePriceChanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        TerritoryPricing row;
        bool changes;
    };
    const std::vector<Case> cases{
        {"no new point", row("FRA", 1.0, std::nullopt), false}, {"no old point", row("FRA", std::nullopt, 1.0), true},
        {"within 1e-6", row("FRA", 1.0, 1.0000005), false},     {"beyond 1e-6", row("FRA", 1.0, 1.000002), true},
        {"a NaN old price", row("FRA", nan, 1.0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasPriceChange(c.row), c.changes);
        EXPECT_EQ(filterChangedRows({c.row}).size(), c.changes ? 1U : 0U);
    }
}

TEST(ChangedPriceRows, KeysRowsByTrimmedUpperCaseCodeLaterRowWinsAtEarlierPosition)
{
    const std::vector<TerritoryPricing> rows{
        row(" fra", std::nullopt, 1.0, "first"),
        row("DEU", std::nullopt, 2.0),
        row("FRA ", std::nullopt, 3.0, "second"),
        row("", std::nullopt, 4.0),
    };
    const std::vector<TerritoryPricing> expected{rows[2], rows[1], rows[3]};
    EXPECT_EQ(filterChangedRows(rows), expected);
    EXPECT_EQ(changedRowKey(rows[0]), "FRA");
}

}  // namespace
}  // namespace ferrolin
