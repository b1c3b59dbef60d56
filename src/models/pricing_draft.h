#pragma once

#include <optional>
#include <string>

#include "foundation/date_time.h"
#include "models/pricing_edit_snapshot.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// Unfinished editor work on one product, kept until it is applied, discarded or 30 days old
// (counted from updatedAt). At most one draft exists per entity key.
struct PricingDraft {
    std::string id{};  // "draft::" followed by entityKey
    std::string entityKey{};
    StorePlatform platform = StorePlatform::apple;
    std::optional<std::string> connectionId{};
    std::string entityId{};  // PricingEntity::id
    EntityType entityType = EntityType::appPrice;
    PricingEditSnapshot snapshot{};
    int schemaVersion = 1;
    DateTime createdAt{};  // UTC; first save since the editor last opened the product
    DateTime updatedAt{};  // UTC; latest save

    bool operator==(const PricingDraft&) const = default;
};

// "PricingDraft(id: …, entityKey: …, …)" naming every field.
[[nodiscard]] std::string describe(const PricingDraft& value);

}  // namespace ferrolin
