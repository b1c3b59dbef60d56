#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/app_metadata.h"
#include "models/pricing_entity.h"

namespace ferrolin {

// One app of one store connection with its priced products grouped by type (each list sorted by
// name by whoever builds the entry; any may be empty).
struct AppCatalogEntry {
    AppMetadata metadata{};
    StorePlatform platform = StorePlatform::apple;
    std::vector<PricingEntity> inAppPurchases{};
    std::vector<PricingEntity> subscriptions{};
    std::vector<PricingEntity> nonRenewingSubscriptions{};
    std::vector<PricingEntity> appPrices{};
    std::optional<std::string> connectionId{};
    std::optional<std::string> connectionLabel{};

    // True when any of the four product lists is not empty.
    [[nodiscard]] bool hasAnyProducts() const;
    // The catalogue key: the trimmed connection id, "::" and metadata.appId; the appId alone
    // when the connection id is absent or blank.
    [[nodiscard]] std::string key() const;

    bool operator==(const AppCatalogEntry&) const = default;
};

}  // namespace ferrolin
