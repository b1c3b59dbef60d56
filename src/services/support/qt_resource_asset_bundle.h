#pragma once

#include "foundation/asset_bundle.h"

namespace ferrolin {

// The assets compiled into the application as Qt resources: the key "assets/data/x.json" is the
// resource ":/assets/data/x.json". A key without a resource throws AssetError.
class QtResourceAssetBundle : public AssetBundle {
public:
    [[nodiscard]] std::string loadString(const std::string& key) const override;
};

}  // namespace ferrolin
