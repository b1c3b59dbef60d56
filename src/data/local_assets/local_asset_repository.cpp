/*
 * Serves indices and ladders from maps keyed by asset path, filled on first load. Indices come
 * straight from the bundle through loadIndexAsset. Ladders go through
 * loadAppleTerritoriesFromAsset, which tries the user's export in the ladder folder first, then
 * ladderText (the bundle, then the fallback root). reloadLadders retires the current ladder map,
 * clears the one-report-per-file record and bumps the generation, so the next ladder loads read
 * the files again.
 */
#include "data/local_assets/local_asset_repository.h"

#include "foundation/errors.h"
#include "foundation/log.h"

namespace ferrolin {

LocalAssetRepository::LocalAssetRepository(const AssetBundle& bundle, std::optional<std::filesystem::path> fallbackRoot,
                                           std::optional<std::filesystem::path> ladderFolder)
    : bundle_(bundle)
    , ladderFolder_(std::move(ladderFolder))
{
    // Without a fallback root files_ stays empty, and ladderText rethrows the bundle's error.
    if (fallbackRoot) {
        files_.emplace(std::move(*fallbackRoot));
    }
}

const PppIndex& LocalAssetRepository::loadPppIndex()
{
    return loadIndexAsset(kPppIndexAsset);
}

const PppIndex& LocalAssetRepository::loadBigMacIndex()
{
    return loadIndexAsset(kBigMacIndexAsset);
}

const PppIndex& LocalAssetRepository::loadSpotifyIndex()
{
    return loadIndexAsset(kSpotifyIndexAsset);
}

const PppIndex& LocalAssetRepository::loadNetflixIndex()
{
    return loadIndexAsset(kNetflixIndexAsset);
}

const PppIndex& LocalAssetRepository::loadIndex(PriceIndexKind kind)
{
    switch (kind) {
    case PriceIndexKind::bigMac:
        return loadBigMacIndex();
    case PriceIndexKind::spotify:
        return loadSpotifyIndex();
    case PriceIndexKind::netflix:
        return loadNetflixIndex();
    case PriceIndexKind::ppp:
        // Breaking out lets the return below serve ppp and any value outside the enum alike.
        break;
    }
    return loadPppIndex();
}

const std::vector<AppleTerritory>& LocalAssetRepository::loadAppleTerritoriesFor(EntityType type)
{
    // For example nonRenewingSubscription reads kNonRenewingLadderAsset; every other type reads
    // the subscription ladder.
    return loadAppleTerritoriesFromAsset(type == EntityType::nonRenewingSubscription ? kNonRenewingLadderAsset
                                                                                     : kSubscriptionLadderAsset);
}

const std::vector<AppleTerritory>& LocalAssetRepository::loadAppleTerritories()
{
    return loadAppleTerritoriesFromAsset(kSubscriptionLadderAsset);
}

const PppIndex& LocalAssetRepository::loadIndexAsset(const std::string& key)
{
    if (const auto cached = indices_.find(key); cached != indices_.end()) {
        return cached->second;
    }
    // Parsed before the emplace, so a throw leaves the cache without an entry and the next call
    // reads the asset again.
    PppIndex index = pppIndexFromAssetText(bundle_.loadString(key));
    return indices_.emplace(key, std::move(index)).first->second;
}

const std::vector<AppleTerritory>& LocalAssetRepository::loadAppleTerritoriesFromAsset(const std::string& key)
{
    if (const auto cached = ladders_.find(key); cached != ladders_.end()) {
        return cached->second;
    }
    // None means no usable export, so the shipped or fallback text is parsed instead.
    std::optional<std::vector<AppleTerritory>> territories = exportedLadder(key);
    if (!territories) {
        territories = appleTerritoriesFromAssetText(ladderText(key));
    }
    return ladders_.emplace(key, std::move(*territories)).first->second;
}

std::optional<std::vector<AppleTerritory>> LocalAssetRepository::exportedLadder(const std::string& key)
{
    if (!ladderFolder_) {
        return std::nullopt;
    }
    // Only the file name of the key is used: "assets/data/apple_subscription_price_points.json" is
    // looked up as apple_subscription_price_points.json directly in the ladder folder.
    const std::string fileName = std::filesystem::path(key).filename().string();
    const std::filesystem::path file = *ladderFolder_ / fileName;
    std::error_code error;
    // The error_code overload does not throw; a file whose existence cannot be checked is treated
    // as missing and is not reported.
    if (!std::filesystem::exists(file, error)) {
        return std::nullopt;
    }
    try {
        std::vector<AppleTerritory> territories
            = appleTerritoriesFromAssetText(DirectoryAssetBundle(*ladderFolder_).loadString(fileName));
        if (territories.empty()) {
            // An export never writes an empty ladder; prices for no storefront at all would be
            // a worse answer than the shipped ones.
            throw FormatError("the file holds no territory");
        }
        return territories;
    } catch (const std::exception& e) {
        // insert returns true only the first time for this key since the last reload, so each bad
        // file is logged once.
        if (reportedLadderFiles_.insert(key).second) {
            logWarning("LocalAssets",
                       "Ignoring the exported price-point ladder " + file.string() + " (" + errorText(e)
                           + "); using the built-in ladder");
        }
        return std::nullopt;
    }
}

void LocalAssetRepository::reloadLadders()
{
    if (!ladders_.empty()) {
        // Moving the map keeps its nodes, and so every reference already handed out, alive in
        // retiredLadders_; clear then makes the moved-from map reliably empty.
        retiredLadders_.push_back(std::move(ladders_));
        ladders_.clear();
    }
    // A file that could not be read before may be readable now, and is worth a new report.
    reportedLadderFiles_.clear();
    // Bumped on every reload, even when no ladder had been loaded.
    ++ladderGeneration_;
}

std::string LocalAssetRepository::ladderText(const std::string& key) const
{
    try {
        // Only AssetError falls back; a malformed bundled ladder is raised by the parse in the
        // caller.
        return bundle_.loadString(key);
    } catch (const AssetError&) {
        // Development runs name the source tree, where the ladders exist as plain files even
        // when the bundle was built without them.
        if (!files_) {
            // Rethrows the bundle's own AssetError.
            throw;
        }
        return files_->loadString(key);
    }
}

}  // namespace ferrolin
