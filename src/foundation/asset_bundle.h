#pragma once

#include <filesystem>
#include <string>

namespace ferrolin {

// The text of a shipped asset by its key ("assets/data/bigmac_index.json").
// A key the bundle does not hold throws AssetError.
class AssetBundle {
public:
    virtual ~AssetBundle() = default;
    [[nodiscard]] virtual std::string loadString(const std::string& key) const = 0;
};

// Reads keys as paths relative to a root directory. Keys that leave the root ("..", absolute
// paths) are refused with AssetError.
class DirectoryAssetBundle : public AssetBundle {
public:
    explicit DirectoryAssetBundle(std::filesystem::path root);
    [[nodiscard]] std::string loadString(const std::string& key) const override;
    [[nodiscard]] const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace ferrolin
