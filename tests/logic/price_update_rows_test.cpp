/*
 * Checks two helpers of the price update flow using the row, point and summary builders from the
 * shared fixture. buildStorePriceByIso3Map keys store prices by trimmed, upper-cased codes,
 * turning known two-letter codes into three-letter ones. filterRowsWithEffectiveChanges keeps only
 * rows whose new point would change the current price, where the current price is the old point
 * or, failing that, the store price.
 */
#include "logic/price_update_rows.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "models/pricing_models.h"
#include "territory_rows_fixture.h"

namespace ferrolin {
namespace {

using test::point;
using test::row;
using test::summary;

// "de", " DE " and "DEU" all collapse to DEU. The last amount, 5.0, wins, but the key keeps the
// position of its first occurrence. Blank codes are dropped. Unknown codes of any length stay
// upper-cased as they are, while a known two-letter code such as "xk" still maps to three letters.
TEST(BuildStorePriceByIso3Map, KeysByTrimmedUpperAlpha3Table)
{
    struct Case {
        const char* name;
        std::vector<StorePrice> prices;
        std::vector<std::pair<std::string, double>> entries;  // key → amount, in map order
    };
    const std::vector<Case> cases{
        {"DE in lower case, padded and as DEU collapse; the last wins at the first position",
         {{"FRA", "EUR", 1.0}, {"de", "EUR", 2.0}, {" DE ", "EUR", 3.0}, {"ITA", "EUR", 4.0}, {"DEU", "EUR", 5.0}},
         {{"FRA", 1.0}, {"DEU", 5.0}, {"ITA", 4.0}}},
        {"blank codes are ignored", {{"", "USD", 1.0}, {" \t", "USD", 2.0}, {"us", "USD", 3.0}}, {{"USA", 3.0}}},
        {"unknown two-letter and other lengths stay as they are",
         {{"zz", "USD", 1.0}, {"q", "USD", 2.0}, {" abcd ", "USD", 3.0}, {"xk", "EUR", 4.0}},
         {{"ZZ", 1.0}, {"Q", 2.0}, {"ABCD", 3.0}, {"XKS", 4.0}}},
        {"no prices", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, double>> entries;
        // The expected entries list FRA, DEU, ITA, which is not alphabetical, so the returned map
        // iterates in insertion order.
        for (const auto& [key, price] : buildStorePriceByIso3Map(c.prices)) {
            entries.emplace_back(key, price.amount);
        }
        EXPECT_EQ(entries, c.entries);
    }
}

// The change tolerance lies between 0.0000005 and 0.000002. A row with no current price at all is
// kept. NaN on either side counts as a change. Duplicate codes keep the later row at the first
// one's position under its raw code, as " FRA" shows. Rows without a new point or with a blank
// code are skipped.
TEST(FilterRowsWithEffectiveChanges, KeepsRowsThatChangeThePriceTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<TerritoryPricing> rows;
        std::vector<StorePrice> storePrices;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases{
        {"a difference of 0.0000005 is no change", {row("DEU", point("o", 4.99), point("n", 4.9900005))}, {}, {}},
        {"a difference of 0.000002 is a change", {row("DEU", point("o", 4.99), point("n", 4.990002))}, {}, {"DEU = n"}},
        {"without an old point the store price is current",
         {row("DEU", std::nullopt, point("same", 4.99)), row("FRA", std::nullopt, point("other", 3.99))},
         {{"de", "EUR", 4.99}, {"FRA", "EUR", 2.99}},
         {"FRA = other"}},
        {"the old point wins over the store price",
         {row("DEU", point("o", 5.99), point("n", 4.99))},
         {{"DEU", "EUR", 4.99}},
         {"DEU = n"}},
        {"without any current price the row stays", {row("DEU", std::nullopt, point("n", 4.99))}, {}, {"DEU = n"}},
        {"fra and FRA: the later row at the first position",
         {row("fra", std::nullopt, point("first", 1.0)), row("DEU", std::nullopt, point("d", 2.0)),
          row(" FRA", std::nullopt, point("second", 3.0))},
         {},
         {" FRA = second", "DEU = d"}},
        {"rows without a new point or a code are skipped",
         {row("DEU", point("o", 1.0), std::nullopt), row("  ", std::nullopt, point("n", 1.0))},
         {},
         {}},
        {"a NaN price is a change",
         {row("DEU", point("o", nan), point("n", 1.0)), row("FRA", point("o", 1.0), point("n", nan))},
         {},
         {"DEU = n", "FRA = n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summary(filterRowsWithEffectiveChanges(c.rows, c.storePrices)), c.kept);
    }
}

}  // namespace
}  // namespace ferrolin
