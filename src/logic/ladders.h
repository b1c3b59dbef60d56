#pragma once

#include <optional>
#include <vector>

#include "models/ladder_values.h"

// Price-point ladder matching, shared by the computation, the pricing editor and the store
// clients. Ladders are walked in the order given; callers that want "cheaper wins on a tie"
// sort them first.

namespace ferrolin {

// A copy of the points in ascending customer price; equal prices keep their given order.
[[nodiscard]] std::vector<ApplePricePoint> sortLadder(const std::vector<ApplePricePoint>& points);

// The point nearest to the target; on a tie the earlier point wins. With a preferred ending,
// findClosestByPriceWithEnding. None for an empty ladder.
[[nodiscard]] std::optional<ApplePricePoint> findClosestByPrice(const std::vector<ApplePricePoint>& ladder,
                                                                double target,
                                                                std::optional<double> preferredEnding = std::nullopt);

// How near the target a point with the preferred ending must lie to be taken: less than one whole
// unit of the ladder's currency. An ending refines a price within its unit; a ladder whose only
// points with the ending lie further away (a single 0.49 point under x.99 points, whole-unit
// ladders with a few low decimal points) would otherwise move the price by most of its value.
inline constexpr double kEndingReach = 1.0;

// Whether a point priced `price` lies within kEndingReach of the target (never for NaN).
[[nodiscard]] bool withinEndingReach(double price, double target);

// The point nearest to the target among those whose cents equal the ending's (0.99 → 99) when
// it lies within kEndingReach of the target; else the plain nearest point. None for an empty
// ladder.
[[nodiscard]] std::optional<ApplePricePoint> findClosestByPriceWithEnding(const std::vector<ApplePricePoint>& ladder,
                                                                          double target, double ending);

// The wanted cents of an ending (0.99 → 99), halves away from zero; not necessarily in 0…100.
[[nodiscard]] double endingCents(double ending);
// The cents of a price's fractional part (1.99 → 99), halves away from zero, in 0…100
// (NaN for non-finite prices).
[[nodiscard]] double priceCents(double price);

}  // namespace ferrolin
