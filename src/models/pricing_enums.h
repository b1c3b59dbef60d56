#pragma once

#include <string>
#include <string_view>

#include "foundation/enum_table.h"

// The store, product kind and row status of the pricing values (declaration order is the index
// order; stored by name).

namespace ferrolin {

enum class StorePlatform { apple, google };
inline constexpr EnumTable<StorePlatform, 2> kStorePlatformNames{{
    {StorePlatform::apple, "apple"},
    {StorePlatform::google, "google"},
}};
[[nodiscard]] std::string_view name(StorePlatform value);
[[nodiscard]] StorePlatform storePlatformFromName(std::string_view text);
[[nodiscard]] std::string describe(StorePlatform value);

enum class EntityType { appPrice, subscription, nonRenewingSubscription, inAppPurchase };
inline constexpr EnumTable<EntityType, 4> kEntityTypeNames{{
    {EntityType::appPrice, "appPrice"},
    {EntityType::subscription, "subscription"},
    {EntityType::nonRenewingSubscription, "nonRenewingSubscription"},
    {EntityType::inAppPurchase, "inAppPurchase"},
}};
[[nodiscard]] std::string_view name(EntityType value);
[[nodiscard]] EntityType entityTypeFromName(std::string_view text);
[[nodiscard]] std::string describe(EntityType value);

// pending: a new price but no known store price; unchanged / updated: new vs current price;
// needsMapping: no alpha-2 mapping or no custom factor; error: no index value, exchange rate,
// ladder or matching point.
enum class PricingStatus { pending, unchanged, updated, needsMapping, error };
inline constexpr EnumTable<PricingStatus, 5> kPricingStatusNames{{
    {PricingStatus::pending, "pending"},
    {PricingStatus::unchanged, "unchanged"},
    {PricingStatus::updated, "updated"},
    {PricingStatus::needsMapping, "needsMapping"},
    {PricingStatus::error, "error"},
}};
[[nodiscard]] std::string_view name(PricingStatus value);
[[nodiscard]] PricingStatus pricingStatusFromName(std::string_view text);
[[nodiscard]] std::string describe(PricingStatus value);

}  // namespace ferrolin
