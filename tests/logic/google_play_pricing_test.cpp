#include "logic/google_play_pricing.h"

#include <cmath>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(GooglePlayPricingTest, RoundsToTheCurrencysPrecisionAndTheChosenEnding)
{
    struct Case {
        double amount;
        const char* currency;
        std::optional<double> ending;
        double atLeast;
        double rounded;
    };
    const Case cases[] = {
        // Cents, half away from zero; never 0.
        {2.28735, "EUR", std::nullopt, 0, 2.29},
        {0.004, "USD", std::nullopt, 0, 0.01},
        {12.5, "USD", std::nullopt, 0, 12.5},
        // A whole-unit currency takes whole units, at least 1; an ending has no fractional part there.
        {269.1, "JPY", std::nullopt, 0, 269},
        {269.5, "jpy", 0.99, 0, 270},
        {0.2, "KRW", std::nullopt, 0, 1},
        {1234.4, "IDR", 0.49, 0, 1234},
        // The nearest amount on the ending, the higher one on a tie.
        {2.28735, "EUR", 0.99, 0, 1.99},
        {2.6, "EUR", 0.99, 0, 2.99},
        {2.49, "USD", 0.99, 0, 2.99},
        {4.99, "USD", 0.99, 0, 4.99},
        {4.989999999, "USD", 0.99, 0, 4.99},
        {10.2, "GBP", 0.49, 0, 10.49},
        {9.7, "GBP", 0.0, 0, 10.0},
        // Never 0: the smallest amount on the ending.
        {0.3, "USD", 0.0, 0, 1.0},
        {0.1, "USD", 0.99, 0, 0.99},
        // The minimum raises the amount to the nearest allowed one above it.
        {2.28735, "EUR", 0.99, 2.25, 2.99},
        {269.1, "JPY", std::nullopt, 375, 375},
        {300, "JPY", std::nullopt, 374.2, 375},
        {1.0, "USD", std::nullopt, 1.234, 1.24},
        {1.0, "USD", 0.49, 3.0, 3.49},
        {std::nan(""), "USD", std::nullopt, 0, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + " " + std::to_string(c.amount));
        EXPECT_NEAR(roundGooglePlayPrice(c.amount, c.currency, c.ending, c.atLeast), c.rounded, 1e-9);
    }
}

TEST(GooglePlayPricingTest, TerritoriesComeFromTheProductElseFromGoogleElseFromTheLadders)
{
    const std::vector<AppleTerritory> ladders{
        {.countryCode = "USA", .countryName = "United States", .currencyCode = "USD", .points = {{"u1", 1.99}}},
        {.countryCode = "DEU", .countryName = "Germany", .currencyCode = "EUR", .points = {{"d1", 1.99}}},
    };
    const std::vector<StorePrice> product{
        {.territoryCode = "US", .currencyCode = "usd", .amount = 4.99},
        {.territoryCode = "DE", .currencyCode = "USD", .amount = 5.99},
        {.territoryCode = "ZZ", .currencyCode = "EUR", .amount = 4.99},
        {.territoryCode = "US", .currencyCode = "EUR", .amount = 1},
    };
    const std::vector<StorePrice> selling{
        {.territoryCode = "JP", .currencyCode = "JPY", .amount = 160},
        {.territoryCode = "US", .currencyCode = "USD", .amount = 1},
    };

    // The product's own regions in its own currencies (Germany in dollars); the base keeps its
    // App Store ladder for the base price; another territory keeps none.
    const std::vector<AppleTerritory> fromProduct = googlePlayPricingTerritories(product, selling, ladders, "USA");
    ASSERT_EQ(fromProduct.size(), 3U);
    EXPECT_EQ(fromProduct[0], (AppleTerritory{.countryCode = "DEU", .currencyCode = "USD"}));
    EXPECT_EQ(fromProduct[1], ladders[0]);
    EXPECT_EQ(fromProduct[2].countryCode, "ZZ");
    EXPECT_EQ(fromProduct[2].currencyCode, "EUR");

    // A product without regional prices: the regions Google converts into.
    const std::vector<AppleTerritory> fromGoogle = googlePlayPricingTerritories({}, selling, ladders, "USA");
    ASSERT_EQ(fromGoogle.size(), 2U);
    EXPECT_EQ(fromGoogle[0], (AppleTerritory{.countryCode = "JPN", .currencyCode = "JPY"}));
    EXPECT_EQ(fromGoogle[1].points, ladders[0].points);

    // Google names none: the ladders' territories, without their points but the base's.
    const std::vector<AppleTerritory> fromLadders = googlePlayPricingTerritories({}, {}, ladders, "DEU");
    ASSERT_EQ(fromLadders.size(), 2U);
    EXPECT_EQ(fromLadders[0], ladders[1]);
    EXPECT_TRUE(fromLadders[1].points.empty());
}

}  // namespace
}  // namespace ferrolin
