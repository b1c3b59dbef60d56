/*
 * Tests the onboarding animation timelines. Each frame function takes a cycle time t from 0 to 1
 * and returns one demo's state at that moment: the bulk-pricing list, the price-history chart, or
 * the pricing-automation screen. The cases sample just either side of phase boundaries, so moving
 * a phase in a timeline shifts these times. priceHistoryChart turns a frame's chartProgress into
 * path points and a marker inside a given width and height.
 */
#include "logic/onboarding/onboarding_timelines.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(OnboardingTimelines, BulkDemoSelectsThenUpdatesRowByRow)
{
    struct Case {
        double t;
        int selected;
        std::array<bool, 3> updated;
        bool complete;
    };
    // Rows are expected to be selected one by one until 0.34 and updated one at a time from about
    // 0.52 to 0.83. complete turns true from 0.84. Times between the cases are not pinned.
    const std::vector<Case> cases{
        {0.0, 0, {false, false, false}, false}, {0.05, 1, {false, false, false}, false},
        {0.2, 2, {false, false, false}, false}, {0.34, 3, {false, false, false}, false},
        {0.5, 3, {false, false, false}, false}, {0.52, 3, {true, false, false}, false},
        {0.7, 3, {true, true, false}, false},   {0.83, 3, {true, true, true}, false},
        {0.84, 3, {true, true, true}, true},    {1.0, 3, {true, true, true}, true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.t);
        const BulkPricingFrame frame = bulkPricingFrame(entry.t);
        EXPECT_EQ(frame.selectedCount, entry.selected);
        EXPECT_EQ(frame.updated, entry.updated);
        EXPECT_EQ(frame.complete, entry.complete);
    }
}

TEST(OnboardingTimelines, BulkSyncProgressRunsFromZeroToOne)
{
    EXPECT_DOUBLE_EQ(bulkPricingFrame(0).progress, 0);
    // Progress stays at zero through 0.38, after the selections, and reaches 1 at 0.84, when the
    // frame becomes complete.
    EXPECT_DOUBLE_EQ(bulkPricingFrame(0.38).progress, 0);
    EXPECT_NEAR(bulkPricingFrame(0.5).progress, 0.26, 0.005);
    EXPECT_NEAR(bulkPricingFrame(0.84).progress, 1, 1e-9);
    EXPECT_DOUBLE_EQ(bulkPricingFrame(1).progress, 1);
    // A new price fades in after its row is updated and is settled by the end of the cycle.
    const BulkPricingFrame end = bulkPricingFrame(1);
    EXPECT_EQ(end.priceChange, (std::array<double, 3>{1, 1, 1}));
    EXPECT_EQ(bulkPricingFrame(0.5).priceChange, (std::array<double, 3>{0, 0, 0}));
}

TEST(OnboardingTimelines, HistoryLineDrawsItselfThenStaysAtTheRightEdge)
{
    constexpr double width = 700;
    constexpr double height = 200;
    struct Case {
        double t;
        std::size_t pathPoints;
        ChartPoint marker;
    };
    // Points lie 100 apart, so eight points span 0 to 700, the width. A value v sits at y = (1 -
    // v) * height, measured from the top, so 0.22 gives 0.78 * 200 = 156. At t = 0.04 the marker
    // is half way: x = 50 and value (0.22 + 0.31) / 2 = 0.265.
    const std::vector<Case> cases{
        // Only the first point: the marker starts on it.
        {0, 1, {0, (1 - 0.22) * height}},
        // Half way between the first two points, interpolated.
        {0.04, 2, {50, (1 - 0.265) * height}},
        // Exactly on the second point: no extra end point.
        {0.08, 2, {100, (1 - 0.31) * height}},
        {0.56, 8, {width, (1 - 0.82) * height}},
        {0.9, 8, {width, (1 - 0.82) * height}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.t);
        const PriceHistoryChart chart = priceHistoryChart(priceHistoryFrame(entry.t).chartProgress, width, height);
        ASSERT_EQ(chart.path.size(), entry.pathPoints);
        EXPECT_NEAR(chart.marker.x, entry.marker.x, 1e-6);
        EXPECT_NEAR(chart.marker.y, entry.marker.y, 1e-6);
        // The path is expected to end at the marker, which is an interpolated end point when the
        // line lies between points.
        EXPECT_EQ(chart.path.back(), chart.marker);
    }
    // Beyond the last point the line has been whole: the marker at 0.82 of the height.
    EXPECT_NEAR(height - priceHistoryChart(1, width, height).marker.y, 0.82 * height, 1e-6);
}

TEST(OnboardingTimelines, HistoryInsightAppearsAfterTheLine)
{
    EXPECT_DOUBLE_EQ(priceHistoryFrame(0.5).insightReveal, 0);
    // The insight is half revealed at 0.62 and whole from 0.72, after the line has finished.
    EXPECT_NEAR(priceHistoryFrame(0.62).insightReveal, 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(priceHistoryFrame(0.72).insightReveal, 1);
    EXPECT_DOUBLE_EQ(priceHistoryFrame(1).insightReveal, 1);
}

TEST(OnboardingTimelines, AutomationDemoRunsItsStepsInOrder)
{
    struct Case {
        double t;
        PricingAutomationFrame expected;
    };
    const std::array<bool, 6> none{};
    const std::array<bool, 6> all{true, true, true, true, true, true};
    // Expected frames are designated-initialised, so every field not named must keep its default,
    // and EXPECT_EQ compares whole frames. The pressed flags are brief: basePricePressed is gone
    // by 0.11, and suggestPressed is gone by 0.35 while the territories still load.
    const std::vector<Case> cases{
        {0, {}},
        {0.09, {.basePricePressed = true}},
        {0.11, {.basePricePressed = true, .basePriceSelected = true}},
        {0.26, {.basePriceSelected = true, .suggestPressed = true}},
        {0.3, {.basePriceSelected = true, .suggestPressed = true, .territoriesLoading = true}},
        {0.35, {.basePriceSelected = true, .territoriesLoading = true}},
        {0.66,
         {.basePriceSelected = true,
          .suggestDone = true,
          .territoryUpdated = all,
          .territoryChange = {1, 1, 1, 1, 1, 1},
          .applyEnabled = true,
          .applyPressed = true}},
        {0.7,
         {.basePriceSelected = true,
          .suggestDone = true,
          .territoryUpdated = all,
          .territoryChange = {1, 1, 1, 1, 1, 1},
          .applyEnabled = true,
          .applyPressed = true,
          .storeStatus = DemoStoreStatus::updating}},
        {0.92,
         {.basePriceSelected = true,
          .suggestDone = true,
          .territoryUpdated = all,
          .territoryChange = {1, 1, 1, 1, 1, 1},
          .applyEnabled = true,
          .applyDone = true,
          .storeStatus = DemoStoreStatus::updated,
          .headerSuccess = true}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.t);
        EXPECT_EQ(pricingAutomationFrame(entry.t), entry.expected);
    }
    EXPECT_EQ(pricingAutomationFrame(0.42).territoryUpdated, none);
}

TEST(OnboardingTimelines, AutomationTerritoriesUpdateOneAfterAnother)
{
    // 0.43 + 0.025 * 2 = 0.48. Three territories are flagged updated, but the third's change has
    // not started and the first has moved further than the second.
    const PricingAutomationFrame frame = pricingAutomationFrame(0.43 + 0.025 * 2);
    EXPECT_EQ(frame.territoryUpdated, (std::array<bool, 6>{true, true, true, false, false, false}));
    EXPECT_DOUBLE_EQ(frame.territoryChange[2], 0);
    EXPECT_GT(frame.territoryChange[0], frame.territoryChange[1]);
}

TEST(OnboardingTimelines, AutomationScreenFadesOutAtTheEndOfEachCycle)
{
    EXPECT_DOUBLE_EQ(pricingAutomationFrame(0).screenOpacity, 1);
    EXPECT_DOUBLE_EQ(pricingAutomationFrame(0.96).screenOpacity, 1);
    EXPECT_NEAR(pricingAutomationFrame(0.985).screenOpacity, 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(pricingAutomationFrame(1).screenOpacity, 0);
    // The reduced-motion still is the finished, fully visible state.
    const PricingAutomationFrame still = pricingAutomationFrame(kPricingAutomationReducedMotionT);
    EXPECT_DOUBLE_EQ(still.screenOpacity, 1);
    EXPECT_TRUE(still.applyDone);
    EXPECT_TRUE(still.suggestDone);
    EXPECT_EQ(still.storeStatus, DemoStoreStatus::updated);
}

}  // namespace
}  // namespace ferrolin
