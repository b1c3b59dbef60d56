#pragma once

#include <array>
#include <vector>

namespace ferrolin {

// The onboarding flow and its three looping demos. Every element a demo shows is a function of
// t, the fraction of its cycle (0 … 1), so that a state can be read without running frames; the
// widgets only paint these values.

inline constexpr int kOnboardingStepCount = 4;

inline constexpr int kBulkPricingCycleMs = 4200;
inline constexpr int kPriceHistoryCycleMs = 4800;
inline constexpr int kPricingAutomationCycleMs = 9000;
// Where the automation demo stands still when animations are to be reduced: its finished state.
inline constexpr double kPricingAutomationReducedMotionT = 0.92;
// Where every demo stands still once it has played its cycle: each one's finished state (the bulk
// update complete, the history line and its insight drawn, every territory updated).
inline constexpr double kOnboardingDemoStillT = 0.92;
// A demo's frame interval while it plays: 25 frames a second, smooth enough for its slow changes.
inline constexpr int kOnboardingDemoFrameMs = 40;

// The demos' sample prices are amounts in a currency, shown through the currency formatter in the
// user's locale, like every other price the app shows.

// The bulk demo's sample products, in row order, priced in kBulkDemoCurrency.
inline constexpr const char* kBulkDemoCurrency = "USD";
struct BulkDemoProduct {
    double oldPrice;
    double newPrice;
    // The sync progress at which the row shows its new price.
    double updatedAtProgress;
};
inline constexpr std::array<BulkDemoProduct, 3> kBulkDemoProducts{{
    {9.99, 11.99, 0.3},
    {79.99, 89.99, 0.62},
    {149.99, 169.99, 0.94},
}};

struct BulkPricingFrame {
    // Rows selected so far, one after the other in the first 34 % of the cycle (0 … 3).
    int selectedCount = 0;
    // Sync progress, 0 … 1.
    double progress = 0;
    bool complete = false;
    // Per row: shows its new price.
    std::array<bool, 3> updated{};
    // Per row: how far its price change has faded in (0 before the change, 1 when done).
    std::array<double, 3> priceChange{};

    bool operator==(const BulkPricingFrame&) const = default;
};
[[nodiscard]] BulkPricingFrame bulkPricingFrame(double t);

// The history chart's values, as fractions of its height measured from the bottom.
inline constexpr std::array<double, 8> kPriceHistoryValues{0.22, 0.31, 0.28, 0.46, 0.42, 0.67, 0.61, 0.82};

struct PriceHistoryFrame {
    // How much of the chart's width the line has drawn, 0 … 1.
    double chartProgress = 0;
    // The insight card's opacity; it also sits (1 − r) × 8 px lower.
    double insightReveal = 0;

    bool operator==(const PriceHistoryFrame&) const = default;
};
[[nodiscard]] PriceHistoryFrame priceHistoryFrame(double t);

struct ChartPoint {
    double x = 0;
    double y = 0;

    bool operator==(const ChartPoint&) const = default;
};

// The drawn part of the history line on a w × h canvas at chart progress c: the points up to
// x = c × w, ending at that x (interpolated) when it falls between two points. The marker sits at
// the path's end.
struct PriceHistoryChart {
    std::vector<ChartPoint> path;
    ChartPoint marker;
    // Where the drawn part ends: c × w.
    double visibleX = 0;
};
[[nodiscard]] PriceHistoryChart priceHistoryChart(double chartProgress, double width, double height);

enum class DemoStoreStatus { waiting, updating, updated };

struct PricingAutomationFrame {
    bool basePricePressed = false;
    bool basePriceSelected = false;
    bool suggestPressed = false;
    bool suggestDone = false;
    // The spinner beside the territory card's title.
    bool territoriesLoading = false;
    // Per territory row: shows its new price.
    std::array<bool, 6> territoryUpdated{};
    // Per territory row: how far its new price has faded in.
    std::array<double, 6> territoryChange{};
    bool applyEnabled = false;
    bool applyPressed = false;
    bool applyDone = false;
    DemoStoreStatus storeStatus = DemoStoreStatus::waiting;
    bool headerSuccess = false;
    // The whole phone screen's opacity: it fades out over the last 3 % of the cycle.
    double screenOpacity = 1;

    bool operator==(const PricingAutomationFrame&) const = default;
};
[[nodiscard]] PricingAutomationFrame pricingAutomationFrame(double t);

// The automation demo's sample territories, in row order; each had the old price of 9.99 in
// kAutomationOldCurrency, the base price.
inline constexpr const char* kAutomationOldCurrency = "USD";
inline constexpr double kAutomationOldPrice = 9.99;
struct AutomationDemoTerritory {
    const char* iso2;
    const char* currency;
    double newPrice;
};
inline constexpr std::array<AutomationDemoTerritory, 6> kAutomationDemoTerritories{{
    {"TR", "TRY", 199.99},
    {"JP", "JPY", 1000},
    {"BR", "BRL", 24.90},
    {"IN", "INR", 399},
    {"ID", "IDR", 79000},
    {"GB", "GBP", 8.99},
}};

}  // namespace ferrolin
