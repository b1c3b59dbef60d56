#pragma once

#include <map>
#include <string>
#include <vector>

#include "models/app_metadata.h"
#include "models/pricing_models.h"

namespace ferrolin {

// A read of one app's products that failed: the products of these types of that app could not
// be listed, so their absence from the catalogue says nothing about the store.
struct AppleUnreadCataloguePart {
    std::string bundleId{};
    std::vector<EntityType> types{};
    // What went wrong, in English, as the failed request reported it.
    std::string error{};

    bool operator==(const AppleUnreadCataloguePart&) const = default;
};

// The catalogue of one App Store Connect connection: the priced products of all its apps in app
// order, each app's display data by bundle id, and the parts of apps that could not be read (no
// parts means the whole catalogue was read).
struct AppleFetchResult {
    std::vector<PricingEntity> entities{};
    std::map<std::string, AppMetadata> metadata{};
    std::vector<AppleUnreadCataloguePart> unreadParts{};

    bool operator==(const AppleFetchResult&) const = default;
};

}  // namespace ferrolin
