#pragma once

#include <filesystem>
#include <optional>

#include "foundation/asset_bundle.h"
#include "logic/static_price_point_table.h"

namespace ferrolin {

class LocalAssetRepository;

// The built-in subscription price-point table of one AppStoreConnectClient: loaded on first use from the
// subscription ladder asset and kept for the client's life, or until the ladder repository
// reloads its ladders. A failed load is logged and leaves the table empty until then, so every
// later lookup finds nothing instead of re-reading a broken asset on each write.
class AppleStaticPricePoints {
public:
    static constexpr const char* kAssetKey = "assets/data/apple_subscription_price_points.json";

    // The bundle is not owned and must outlive the table. When the bundle lacks the asset, the
    // same relative path is read under `fileRoot` (the working directory when empty).
    explicit AppleStaticPricePoints(const AssetBundle& bundle, std::filesystem::path fileRoot = {});
    // The user's own export of the subscription ladders in `ladders`, when it has one, is read
    // before the asset: the editor offers its points, so the write must find them.
    AppleStaticPricePoints(const AssetBundle& bundle, LocalAssetRepository& ladders);

    // Loads the table unless it is loaded already; never throws.
    void ensureStaticPricePointsLoaded();

    // The table, loaded when needed.
    [[nodiscard]] const StaticPricePointTable& table();

private:
    [[nodiscard]] std::string assetText() const;

    const AssetBundle& bundle_;
    DirectoryAssetBundle files_;
    LocalAssetRepository* ladders_ = nullptr;
    std::optional<StaticPricePointTable> table_;
    int generation_ = 0;  // the ladder repository's generation the table was loaded from
};

}  // namespace ferrolin
