#pragma once

#include <string>

#include "foundation/asset_bundle.h"
#include "foundation/errors.h"

namespace ferrolin::test {

// The shipped assets without any translated help topic (assets/help/<language>/…): what a
// language reads that has no topics of its own.
class EnglishHelpAssets : public AssetBundle {
public:
    // `shipped` is not owned and must outlive this.
    explicit EnglishHelpAssets(const AssetBundle& shipped)
        : shipped_(shipped)
    { }

    [[nodiscard]] std::string loadString(const std::string& key) const override
    {
        const std::string folder = "assets/help/";
        if (key.starts_with(folder) && key.find('/', folder.size()) != std::string::npos) {
            throw AssetError(key);
        }
        return shipped_.loadString(key);
    }

private:
    const AssetBundle& shipped_;
};

}  // namespace ferrolin::test
