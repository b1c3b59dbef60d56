#pragma once

#include <map>
#include <string>

#include "foundation/asset_bundle.h"
#include "foundation/errors.h"

namespace ferrolin {

// Assets held in memory, with a count of the reads, so tests can build asset texts of any size
// and see when an asset is read again.
class MemoryAssetBundle : public AssetBundle {
public:
    void put(std::string key, std::string text) { assets_[std::move(key)] = std::move(text); }

    [[nodiscard]] std::string loadString(const std::string& key) const override
    {
        ++loads_;
        const auto found = assets_.find(key);
        if (found == assets_.end()) {
            throw AssetError(key);
        }
        return found->second;
    }

    [[nodiscard]] int loads() const { return loads_; }

private:
    std::map<std::string, std::string> assets_;
    mutable int loads_ = 0;
};

}  // namespace ferrolin
