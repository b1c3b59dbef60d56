#pragma once

#include <string>

#include "models/pricing_explanation.h"
#include "models/pricing_models_fwd.h"
#include "models/pricing_options.h"

namespace ferrolin {

// What a row was computed with, besides the row itself.
struct PricingExplanationContext {
    PricingOptions options{};
    std::string indexKey{};  // the strategy key in use
    std::string baseCurrencyCode{};
    double basePrice = 0.0;       // the selected base point's price, 0 without one
    bool manualOverride = false;  // the user set this territory's price by hand
};

// Explains one computed territory row for the explanation sheet. Stateless; never throws.
class PricingExplanationBuilder {
public:
    [[nodiscard]] PricingExplanation build(const TerritoryPricing& row, const PricingExplanationContext& context) const;
};

}  // namespace ferrolin
