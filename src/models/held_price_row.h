#pragma once

#include <cmath>

#include "models/pricing_models.h"

namespace ferrolin {

// A row sent only to keep its territory at the price it holds, as a fixed price (an in-app
// purchase's territory that follows a new base price): unchanged, at the same old and new price.
// It changes no price.
[[nodiscard]] inline bool holdsItsPrice(const TerritoryPricing& row)
{
    constexpr double kSamePrice = 1e-6;
    return row.status == PricingStatus::unchanged && row.oldPricePoint && row.newPricePoint
        && std::abs(row.oldPricePoint->customerPrice - row.newPricePoint->customerPrice) <= kSamePrice;
}

}  // namespace ferrolin
