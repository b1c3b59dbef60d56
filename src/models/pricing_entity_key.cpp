/*
 * Example: an apple entity "a1|s2" with connectionId " c9 " gives "apple::c9::a1|s2"; a blank
 * connection id gives "apple::none::a1|s2".
 */
#include "models/pricing_entity_key.h"

#include "foundation/text.h"
#include "models/pricing_entity.h"

namespace ferrolin {

std::string pricingEntityKey(const PricingEntity& entity)
{
    const std::string connection = trim(entity.connectionId.value_or(""));
    return std::string(name(entity.platform)) + "::" + (connection.empty() ? "none" : connection) + "::" + entity.id;
}

}  // namespace ferrolin
