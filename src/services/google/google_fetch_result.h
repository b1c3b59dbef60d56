#pragma once

#include <string>
#include <vector>

#include "models/pricing_models.h"

namespace ferrolin {

// The priced products of one Google connection, and English texts naming what could not be read
// (one per package or credential problem). No errors means the whole catalogue was read.
struct GoogleFetchResult {
    std::vector<PricingEntity> entities{};
    std::vector<std::string> errors{};

    bool operator==(const GoogleFetchResult&) const = default;
};

}  // namespace ferrolin
