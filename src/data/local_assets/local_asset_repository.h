#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/local_assets/asset_formats.h"
#include "data/local_assets/price_index_kind.h"
#include "foundation/asset_bundle.h"
#include "models/ladder_values.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// The price indices and App Store price ladders that ship with the application, read through
// the asset bundle and kept for the life of the process. Only the ladders change while it runs:
// a read of the user's account replaces the files in the ladder folder, and reloadLadders() makes
// the next loads read them. Loads are synchronous: the bundle answers from memory. A failed load
// caches nothing, so the next call tries again. Returned references stay valid as long as the
// repository, reloaded ladders included.
class LocalAssetRepository {
public:
    static constexpr const char* kPppIndexAsset = "assets/data/ppp_index_latest.json";
    static constexpr const char* kBigMacIndexAsset = "assets/data/bigmac_index.json";
    static constexpr const char* kSpotifyIndexAsset = "assets/data/spotify_index.json";
    static constexpr const char* kNetflixIndexAsset = "assets/data/netflix_index.json";
    static constexpr const char* kSubscriptionLadderAsset = "assets/data/apple_subscription_price_points.json";
    static constexpr const char* kNonRenewingLadderAsset = "assets/data/apple_non_renewing_price_points.json";

    // The bundle is not owned and must outlive the repository. A ladder asset that the bundle
    // lacks is read from the same relative path under `fallbackRoot` when one is named; never
    // from the working directory, where anyone who can start the program could plant a file.
    // A file of a ladder asset's name in `ladderFolder` (the user's own export of the store's
    // ladders) is read before the shipped asset; one that cannot be read, or holds no
    // territory, is reported once in the log and the shipped asset is used instead.
    explicit LocalAssetRepository(const AssetBundle& bundle, std::optional<std::filesystem::path> fallbackRoot = {},
                                  std::optional<std::filesystem::path> ladderFolder = {});

    // Each throws the bundle's AssetError for a missing asset, FormatError or TypeError for a
    // malformed one.
    [[nodiscard]] const PppIndex& loadPppIndex();
    [[nodiscard]] const PppIndex& loadBigMacIndex();
    [[nodiscard]] const PppIndex& loadSpotifyIndex();
    [[nodiscard]] const PppIndex& loadNetflixIndex();
    [[nodiscard]] const PppIndex& loadIndex(PriceIndexKind kind);

    // The non-renewing ladders for nonRenewingSubscription, the subscription ladders otherwise.
    [[nodiscard]] const std::vector<AppleTerritory>& loadAppleTerritoriesFor(EntityType type);
    // Always the subscription ladders.
    [[nodiscard]] const std::vector<AppleTerritory>& loadAppleTerritories();
    // The user's own export of that ladder asset; none without a ladder folder, or when the
    // file is missing or cannot be read (reported once).
    [[nodiscard]] std::optional<std::vector<AppleTerritory>> exportedLadder(const std::string& key);

    // The folder the user's ladders are read from; none when only the shipped ones are.
    [[nodiscard]] const std::optional<std::filesystem::path>& ladderFolder() const { return ladderFolder_; }
    // Forgets the loaded ladders, so that the next loads read the ladder folder again. Lists
    // handed out before stay alive and unchanged (callers key prepared data by their address).
    void reloadLadders();
    // Counts the reloads: a cache of anything derived from the ladders is stale once it differs.
    [[nodiscard]] int ladderGeneration() const { return ladderGeneration_; }

private:
    [[nodiscard]] const PppIndex& loadIndexAsset(const std::string& key);
    [[nodiscard]] const std::vector<AppleTerritory>& loadAppleTerritoriesFromAsset(const std::string& key);
    [[nodiscard]] std::string ladderText(const std::string& key) const;

    const AssetBundle& bundle_;
    std::optional<DirectoryAssetBundle> files_;
    std::optional<std::filesystem::path> ladderFolder_;
    std::set<std::string> reportedLadderFiles_;
    // Keyed by asset path; a map keeps the returned references valid as entries are added.
    std::map<std::string, PppIndex> indices_;
    std::map<std::string, std::vector<AppleTerritory>> ladders_;
    // Ladders of earlier generations, kept so that their references and addresses stay valid.
    std::vector<std::map<std::string, std::vector<AppleTerritory>>> retiredLadders_;
    int ladderGeneration_ = 0;
};

}  // namespace ferrolin
