#include "logic/apple_entity_reference.h"

#include <vector>

#include "foundation/text.h"
#include "models/pricing_entity.h"

namespace ferrolin {
namespace {

std::optional<std::string> trimmed(const std::optional<std::string>& value)
{
    return value ? std::optional<std::string>(trim(*value)) : std::nullopt;
}

}  // namespace

EntityReference parseEntityReference(const PricingEntity& entity)
{
    const std::vector<std::string> parts = split(entity.id, "|");
    const std::string candidate = parts.size() >= 3 ? trim(parts[2]) : trim(entity.id);
    EntityReference reference{.productId = trimmed(entity.storeProductId),
                              .resourceId = trimmed(entity.storeResourceId)};
    if (!reference.hasProductId()) {
        // A dotted candidate is the developer's product id; one without a dot is taken as the
        // App Store Connect id, unless the entity already carries one (even an empty one).
        if (contains(candidate, ".")) {
            reference.productId = candidate;
        } else if (!reference.resourceId) {
            reference.resourceId = candidate;
        }
    }
    return reference;
}

}  // namespace ferrolin
