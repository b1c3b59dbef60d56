#pragma once

#include <optional>
#include <string>

#include "models/pricing_models_fwd.h"

namespace ferrolin {

// The App Store Connect reference of an Apple entity: its product id (dotted, as the developer
// names it) and its App Store Connect resource id, each trimmed and possibly absent or empty.
struct EntityReference {
    std::optional<std::string> productId{};
    std::optional<std::string> resourceId{};

    [[nodiscard]] bool hasProductId() const { return productId && !productId->empty(); }
    [[nodiscard]] bool hasResourceId() const { return resourceId && !resourceId->empty(); }

    bool operator==(const EntityReference&) const = default;
};

// The stored product and resource ids, completed from the entity id's third "|" part (or the
// whole id when it has fewer parts) when the product id is absent or empty: a candidate with a
// "." is a product id, one without becomes the resource id unless one is stored, even an empty
// one.
[[nodiscard]] EntityReference parseEntityReference(const PricingEntity& entity);

}  // namespace ferrolin
