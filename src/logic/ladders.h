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

// The point nearest to the target among those whose cents equal the ending's (0.99 → 99);
// the plain nearest point when no point has that ending. None for an empty ladder.
[[nodiscard]] std::optional<ApplePricePoint> findClosestByPriceWithEnding(const std::vector<ApplePricePoint>& ladder,
                                                                          double target, double ending);

// The wanted cents of an ending (0.99 → 99), halves away from zero; not necessarily in 0…100.
[[nodiscard]] double endingCents(double ending);
// The cents of a price's fractional part (1.99 → 99), halves away from zero, in 0…100
// (NaN for non-finite prices).
[[nodiscard]] double priceCents(double price);

}  // namespace ferrolin
