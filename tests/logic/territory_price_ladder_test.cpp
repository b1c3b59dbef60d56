/*
 * Tests building price ladders keyed by upper-case alpha-2 code. Each ladder orders a territory's
 * price points by the tier number carried inside each point's id, and drops points whose id cannot
 * be read.
 */
#include "logic/territory_price_ladder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/base64.h"

namespace ferrolin {
namespace {

// The id is unpadded URL-safe base64 of a small JSON object whose "p" field holds `tierJson`. This
// lets a test give the tier as a quoted string, a bare number or junk.
ApplePricePoint point(const std::string& tierJson, double price)
{
    return ApplePricePoint{.id
                           = base64Encode(R"({"s":"0","t":"X","p":)" + tierJson + "}", Base64Alphabet::urlSafe, false),
                           .customerPrice = price};
}

TEST(TerritoryPriceLadder, OrdersReadablePointsByOrdinalPerAlpha2Code)
{
    const std::vector<AppleTerritory> territories{
        {.countryCode = "gbr",
         .countryName = "United Kingdom",
         .currencyCode = "GBP",
         .points = {point(R"("10003")", 2.99), point(R"("10001")", 0.99), point("\"junk\"", 5.0),
                    ApplePricePoint{.id = "not an id", .customerPrice = 6.0}, point("10002", 1.99)}},
        {.countryCode = "XXX", .countryName = "Nowhere", .currencyCode = "XXX", .points = {point("1", 1.0)}},
        {.countryCode = "DEU",
         .countryName = "Germany",
         .currencyCode = "EUR",
         .points = {ApplePricePoint{.id = "broken", .customerPrice = 1.0}}},
        {.countryCode = "USA", .countryName = "United States", .currencyCode = "USD", .points = {point("3", 3.0)}},
    };
    // Trace: "gbr" becomes key GB with code GBR. The points with the junk tier and with the id
    // "not an id" are dropped, and tiers 10001, 10002 and 10003 order the prices as 0.99, 1.99,
    // 2.99. XXX has no alpha-2 code and DEU has no readable point, so only two ladders remain.
    const TerritoryLadderMap ladders = buildTerritoryLadders(territories);
    ASSERT_EQ(ladders.size(), 2u);
    const TerritoryPriceLadder& gb = ladders.at("GB");
    EXPECT_EQ(gb.territoryCode, "GBR");
    EXPECT_EQ(gb.currencyCode, "GBP");
    std::vector<double> prices;
    for (const ApplePricePoint& p : gb.points) {
        prices.push_back(p.customerPrice);
    }
    EXPECT_EQ(prices, (std::vector<double>{0.99, 1.99, 2.99}));
    EXPECT_EQ(ladders.at("US").points, (std::vector<ApplePricePoint>{point("3", 3.0)}));
}

}  // namespace
}  // namespace ferrolin
