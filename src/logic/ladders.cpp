/*
 * Matches target prices to price-point ladders by linear scans through one template, nearest,
 * which returns a pointer into the ladder that the public functions copy out. findClosestByPrice
 * and findClosestByPriceWithEnding call each other, but the ending variant falls back without an
 * ending, so the recursion stops after one step.
 */
#include "logic/ladders.h"

#include <algorithm>
#include <cmath>

namespace ferrolin {
namespace {

// The nearest point among those the filter accepts; a later point replaces the kept one only
// when strictly nearer.
template <typename Accept>
const ApplePricePoint* nearest(const std::vector<ApplePricePoint>& ladder, double target, Accept accept)
{
    const ApplePricePoint* best = nullptr;
    double bestDifference = 0.0;
    for (const ApplePricePoint& point : ladder) {
        if (!accept(point)) {
            continue;
        }
        const double difference = std::abs(point.customerPrice - target);
        // Strict < keeps the earlier point on a tie.
        if (best == nullptr || difference < bestDifference) {
            best = &point;
            bestDifference = difference;
        }
    }
    return best;
}

bool customerPriceLess(const ApplePricePoint& a, const ApplePricePoint& b)
{
    return a.customerPrice < b.customerPrice;
}

std::optional<ApplePricePoint> copyOf(const ApplePricePoint* point)
{
    return point != nullptr ? std::optional<ApplePricePoint>(*point) : std::nullopt;
}

}  // namespace

std::vector<ApplePricePoint> sortLadder(const std::vector<ApplePricePoint>& points)
{
    std::vector<ApplePricePoint> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(), customerPriceLess);
    return sorted;
}

std::optional<ApplePricePoint> findClosestByPrice(const std::vector<ApplePricePoint>& ladder, double target,
                                                  std::optional<double> preferredEnding)
{
    if (preferredEnding) {
        return findClosestByPriceWithEnding(ladder, target, *preferredEnding);
    }
    return copyOf(nearest(ladder, target, [](const ApplePricePoint&) { return true; }));
}

std::optional<ApplePricePoint> findClosestByPriceWithEnding(const std::vector<ApplePricePoint>& ladder, double target,
                                                            double ending)
{
    const double wanted = endingCents(ending);
    const ApplePricePoint* withEnding = nearest(
        ladder, target, [wanted](const ApplePricePoint& point) { return priceCents(point.customerPrice) == wanted; });
    // Example: with a ladder of 4.99, 5.49 and 5.99, target 5.40 and ending 0.99, 4.99 is taken
    // over the nearer 5.49. A lone 0.49 point for target 3.00 lies 2.51 away, so the plain nearest
    // point is taken instead.
    if (withEnding != nullptr && withinEndingReach(withEnding->customerPrice, target)) {
        return *withEnding;
    }
    return findClosestByPrice(ladder, target);
}

bool withinEndingReach(double price, double target)
{
    return std::abs(price - target) < kEndingReach;
}

double endingCents(double ending)
{
    // 1.5 gives 150, which no price's cents can equal, so such an ending always falls back to the
    // plain nearest point.
    return std::round(ending * 100.0);
}

double priceCents(double price)
{
    // The rounding absorbs float error: 2.99 - 2 is slightly off 0.99, yet it still gives 99.
    return std::round((price - std::floor(price)) * 100.0);
}

}  // namespace ferrolin
