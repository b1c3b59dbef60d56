#pragma once

#include <string>

#include "models/pricing_entity.h"

namespace ferrolin {

// The id of a product's store price update in the progress registry: "price_update_", the
// platform name, "_" and the entity id. Its sub-operations append "::" and a part of their own,
// so every writer of the product checks the one id family.
[[nodiscard]] std::string priceUpdateOperationId(const PricingEntity& entity);

}  // namespace ferrolin
