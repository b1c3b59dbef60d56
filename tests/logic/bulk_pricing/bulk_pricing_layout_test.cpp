/*
 * Tests for the bulk pricing layout: the product list's height from its row count, the table width
 * and the density; the width breakpoints for the pricing rules; and the six-line cap of the
 * warning panel.
 */
#include "logic/bulk_pricing/bulk_pricing_layout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(BulkPricingLayout, ListHeightIsTheRowsClampedToTheTableBounds)
{
    struct Case {
        std::size_t rows;
        int width;
        std::optional<TableDensity> density;
        double height;
    };
    // Wide rows are 74 high and narrow ones 166, scaled by density: comfortable ×1.15 (190.9) and
    // compact ×0.88 (65.12). The height is clamped to 96–620. For example, 5 × 74 = 370, while 9 ×
    // 74 = 666 is clamped to 620.
    const std::vector<Case> cases{
        {0, 1300, TableDensity::standard, 96.0},
        {1, 1300, TableDensity::standard, 96.0},
        {5, 1300, TableDensity::standard, 370.0},
        {9, 1300, TableDensity::standard, 620.0},
        {1, 500, TableDensity::standard, 166.0},
        {3, 500, TableDensity::comfortable, 572.7},
        {4, 500, TableDensity::comfortable, 620.0},
        {2, 720, TableDensity::compact, 130.24},
        {2, 719, std::nullopt, 332.0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(std::to_string(testCase.rows) + " rows at " + std::to_string(testCase.width));
        EXPECT_NEAR(productListHeight(testCase.rows, isNarrowProductTable(testCase.width), testCase.density),
                    testCase.height, 1e-9);
    }
    EXPECT_NEAR(productRowExtent(true, TableDensity::comfortable), 190.9, 1e-9);
    EXPECT_NEAR(productRowExtent(false, TableDensity::compact), 65.12, 1e-9);
}

TEST(BulkPricingLayout, UnloadedPreferencesUseTheStandardDensity)
{
    EXPECT_DOUBLE_EQ(densityFactor(std::nullopt), 1.0);
    // Without loaded preferences, a wide row keeps the standard height of 74.
    EXPECT_DOUBLE_EQ(productRowExtent(false, std::nullopt), 74.0);
}

TEST(BulkPricingLayout, WidthThresholds)
{
    EXPECT_FALSE(isNarrowProductTable(720));
    EXPECT_TRUE(isNarrowProductTable(719));
    // At 980 and wider the rules share one row. From 640 to 979 they go two per line. Below 640
    // they go one per line.
    const std::vector<std::pair<int, PricingRulesLayout>> rules{
        {1300, PricingRulesLayout::oneRow},    {980, PricingRulesLayout::oneRow},
        {979, PricingRulesLayout::twoPerLine}, {640, PricingRulesLayout::twoPerLine},
        {639, PricingRulesLayout::onePerLine}, {300, PricingRulesLayout::onePerLine},
    };
    for (const auto& [width, layout] : rules) {
        SCOPED_TRACE(width);
        EXPECT_EQ(pricingRulesLayout(width), layout);
    }
}

TEST(BulkPricingLayout, WarningPanelShowsSixLinesThenACountOfTheRest)
{
    const std::vector<std::string> six{"a", "b", "c", "d", "e", "f"};
    EXPECT_EQ(warningLines(six), (BulkWarningLines{.shown = six, .moreCount = 0}));
    std::vector<std::string> seven = six;
    seven.push_back("g");
    EXPECT_EQ(warningLines(seven), (BulkWarningLines{.shown = six, .moreCount = 1}));
    // No warnings give an empty result.
    EXPECT_EQ(warningLines({}), BulkWarningLines{});
}

}  // namespace
}  // namespace ferrolin
