#pragma once

#include <vector>

#include <qcoro/qcorotask.h>

#include "models/pricing_models_fwd.h"

namespace ferrolin {

// The Google Play client as the price writers see it.
class GoogleClient {
public:
    virtual ~GoogleClient() = default;

    // Writes the rows whose new price exists and whose old price is absent or differs by more
    // than 1e-6 (keyed by the trimmed, upper-cased territory code, a later row replacing an
    // earlier one) to the subscription's base plan or the one-time product's purchase option of
    // the entity's connection; with no such row it returns without a request. Completing
    // normally means that every given row was written or needed no write; any failure throws
    // (for example "Invalid entity ID format: <entity id>", "Failed to create auth client").
    [[nodiscard]] virtual QCoro::Task<> updatePrices(PricingEntity entity, std::vector<TerritoryPricing> rows) = 0;
};

}  // namespace ferrolin
