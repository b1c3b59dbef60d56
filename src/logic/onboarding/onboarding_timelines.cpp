/*
 * Computes every demo frame as a pure function of t, the fraction of the cycle, from fixed phase
 * boundaries. Each derived fraction is clamped with unit. changeProgress turns a change that began
 * at some fraction into a fade of fixed length in milliseconds, using the demo's cycle length to
 * convert between the two. priceHistoryChart stands apart from priceHistoryFrame: it takes the
 * chart progress the frame produced and lays the line out on a canvas.
 */
#include "logic/onboarding/onboarding_timelines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ferrolin {

namespace {

double unit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// How far a change that happened at `since` (a fraction of the cycle) has run after `durationMs`,
// at t.
double changeProgress(double t, double since, int durationMs, int cycleMs)
{
    if (t < since) {
        return 0;
    }
    // The elapsed fraction times the cycle length gives milliseconds: 0.1 of a 4200 ms cycle is
    // 420 ms, past a 260 ms change, so the result clamps to 1.
    return unit((t - since) * cycleMs / durationMs);
}

constexpr double kBulkSelectionEnd = 0.34;
constexpr double kBulkSyncStart = 0.38;
constexpr double kBulkSyncLength = 0.46;
constexpr double kBulkComplete = 0.84;
constexpr int kBulkPriceChangeMs = 260;

constexpr double kHistoryChartEnd = 0.56;
constexpr double kHistoryInsightStart = 0.52;
constexpr double kHistoryInsightLength = 0.2;

constexpr double kTerritoriesUpdated = 0.43;
constexpr double kTerritoryStagger = 0.025;
constexpr int kTerritoryChangeMs = 350;
constexpr double kFadeOutStart = 0.97;

}  // namespace

BulkPricingFrame bulkPricingFrame(double t)
{
    BulkPricingFrame frame;
    // ceil spreads the three selections over 0 … 0.34: t = 0.1 gives ceil(0.88) = 1 row, t = 0.2
    // gives 2, and everything past 0.34 stays clamped at 3.
    frame.selectedCount = std::clamp(static_cast<int>(std::ceil(t / kBulkSelectionEnd * 3)), 0, 3);
    frame.progress = unit((t - kBulkSyncStart) / kBulkSyncLength);
    frame.complete = t >= kBulkComplete;
    for (std::size_t row = 0; row < kBulkDemoProducts.size(); ++row) {
        const double threshold = kBulkDemoProducts[row].updatedAtProgress;
        frame.updated[row] = frame.progress >= threshold;
        frame.priceChange[row] = frame.updated[row]
            ? changeProgress(t, kBulkSyncStart + threshold * kBulkSyncLength, kBulkPriceChangeMs, kBulkPricingCycleMs)
            : 0;
    }
    return frame;
}

PriceHistoryFrame priceHistoryFrame(double t)
{
    return {.chartProgress = unit(t / kHistoryChartEnd),
            .insightReveal = unit((t - kHistoryInsightStart) / kHistoryInsightLength)};
}

PriceHistoryChart priceHistoryChart(double chartProgress, double width, double height)
{
    // x spaces the values evenly from 0 to the width, and y flips them so that a value of 1 sits
    // at the top (y = 0).
    const std::size_t last = kPriceHistoryValues.size() - 1;
    const auto point = [&](std::size_t index) {
        return ChartPoint{static_cast<double>(index) * width / static_cast<double>(last),
                          (1 - kPriceHistoryValues[index]) * height};
    };
    PriceHistoryChart chart;
    chart.visibleX = unit(chartProgress) * width;
    // The first point is always kept, so the path and the marker exist even at progress 0.
    chart.path.push_back(point(0));
    for (std::size_t index = 1; index <= last; ++index) {
        const ChartPoint next = point(index);
        if (next.x <= chart.visibleX) {
            chart.path.push_back(next);
            continue;
        }
        const ChartPoint previous = chart.path.back();
        // When the visible edge falls strictly between two points, the segment is cut there by
        // linear interpolation. At progress 0.5 on a width of 700, the points reach x = 300 and a
        // point at 350 is added on the way to 400.
        if (chart.visibleX > previous.x) {
            const double along = (chart.visibleX - previous.x) / (next.x - previous.x);
            chart.path.push_back({chart.visibleX, previous.y + (next.y - previous.y) * along});
        }
        break;
    }
    chart.marker = chart.path.back();
    return chart;
}

PricingAutomationFrame pricingAutomationFrame(double t)
{
    PricingAutomationFrame frame;
    // Fixed fractions of the 9000 ms cycle. Each press is a short window, so 0.08 … 0.13 lasts 450
    // ms, and each done state stays on until the end.
    frame.basePricePressed = t >= 0.08 && t < 0.13;
    frame.basePriceSelected = t >= 0.10;
    frame.suggestPressed = t >= 0.25 && t < 0.31;
    frame.suggestDone = t >= kTerritoriesUpdated;
    frame.territoriesLoading = t >= 0.28 && t < kTerritoriesUpdated;
    for (std::size_t row = 0; row < kAutomationDemoTerritories.size(); ++row) {
        // Rows update 0.025 of the cycle apart (225 ms each), so the sixth one updates at 0.43 + 5
        // × 0.025 = 0.555.
        const double since = kTerritoriesUpdated + kTerritoryStagger * static_cast<double>(row);
        frame.territoryUpdated[row] = t >= since;
        frame.territoryChange[row] = changeProgress(t, since, kTerritoryChangeMs, kPricingAutomationCycleMs);
    }
    frame.applyEnabled = t >= kTerritoriesUpdated;
    frame.applyPressed = t >= 0.65 && t < 0.71;
    frame.applyDone = t >= 0.82;
    frame.storeStatus = t < 0.68 ? DemoStoreStatus::waiting
        : t < 0.82               ? DemoStoreStatus::updating
                                 : DemoStoreStatus::updated;
    frame.headerSuccess = t >= 0.82;
    // Over the last 3 % the opacity falls linearly to 0: at t = 0.985 it is 0.015 / 0.03 = 0.5.
    frame.screenOpacity = t < kFadeOutStart ? 1.0 : unit((1 - t) / (1 - kFadeOutStart));
    return frame;
}

}  // namespace ferrolin
