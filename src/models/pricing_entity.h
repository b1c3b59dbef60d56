#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/ladder_values.h"
#include "models/price_map.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// One priced product of one store connection. Entity ids join their parts with "|".
struct PricingEntity {
    std::string id{};
    std::string name{};
    EntityType type = EntityType::appPrice;
    StorePlatform platform = StorePlatform::apple;
    // The base territory's points, in the order the store client produced them; may be empty.
    std::vector<ApplePricePoint> baseLadder{};
    // Current store price per upper-case alpha-3 code, in that territory's currency.
    std::optional<PriceMap> historicalPrices{};
    std::optional<std::string> storeProductId{};
    std::optional<std::string> storeResourceId{};
    std::optional<std::string> basePlanId{};           // Google Play subscriptions
    std::optional<std::string> purchaseOptionId{};     // Google Play one-time products
    std::optional<std::string> purchaseOptionType{};   // "buy" or "rent"
    std::optional<std::string> purchaseOptionState{};  // lower-cased store state
    std::optional<bool> isFreeApp{};                   // app prices: no active paid price
    std::optional<std::string> connectionId{};
    std::optional<std::string> connectionLabel{};

    // The app the product belongs to: the id up to its first "|" (an app's own price has no "|" and
    // is the app id itself).
    [[nodiscard]] std::string appId() const { return id.substr(0, id.find('|')); }

    bool operator==(const PricingEntity&) const = default;
};

[[nodiscard]] std::string describe(const PricingEntity& value);

}  // namespace ferrolin
