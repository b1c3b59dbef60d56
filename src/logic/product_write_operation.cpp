/*
 * Builds a product's price-update id from its platform's name and its entity id.
 */
#include "logic/product_write_operation.h"

#include "models/pricing_enums.h"

namespace ferrolin {

std::string priceUpdateOperationId(const PricingEntity& entity)
{
    return "price_update_" + std::string(name(entity.platform)) + "_" + entity.id;
}

}  // namespace ferrolin
