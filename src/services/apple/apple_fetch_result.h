#pragma once

#include <map>
#include <string>
#include <vector>

#include "models/app_metadata.h"
#include "models/pricing_models.h"

namespace ferrolin {

// The catalogue of one App Store Connect connection: the priced products of all its apps in app
// order, and each app's display data by bundle id.
struct AppleFetchResult {
    std::vector<PricingEntity> entities{};
    std::map<std::string, AppMetadata> metadata{};

    bool operator==(const AppleFetchResult&) const = default;
};

}  // namespace ferrolin
