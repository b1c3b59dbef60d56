#pragma once

#include <string>

#include "models/pricing_models_fwd.h"

namespace ferrolin {

// The key that addresses one product across the system (drafts, scheduled-change summaries,
// change sets, store-update results, dashboard items): platform name, "::", the connection id
// trimmed (or "none" when absent or blank), "::", the entity id unchanged.
[[nodiscard]] std::string pricingEntityKey(const PricingEntity& entity);

}  // namespace ferrolin
