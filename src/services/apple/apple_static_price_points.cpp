/*
 * Loads and caches the subscription price-point table. ensureStaticPricePointsLoaded first drops
 * the cached table when the ladder repository's generation has moved. It then prefers the
 * repository's exported subscription ladder, and otherwise parses the bundled asset, reading the
 * plain file under the file root when the bundle throws AssetError. Any failure is logged and
 * leaves an empty table cached, so table() can always dereference it.
 */
#include "services/apple/apple_static_price_points.h"

#include <string_view>

#include "data/local_assets/local_asset_repository.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "models/ladder_values.h"
#include "services/apple/apple_log.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = kAppleLogComponent;

}  // namespace

AppleStaticPricePoints::AppleStaticPricePoints(const AssetBundle& bundle, std::filesystem::path fileRoot)
    : bundle_(bundle)
    , files_(fileRoot.empty() ? std::filesystem::path(".") : std::move(fileRoot))
{ }

AppleStaticPricePoints::AppleStaticPricePoints(const AssetBundle& bundle, LocalAssetRepository& ladders)
    : AppleStaticPricePoints(bundle)
{
    ladders_ = &ladders;
}

void AppleStaticPricePoints::ensureStaticPricePointsLoaded()
{
    // Checked before the cache test, so a ladder reload discards even a table that loaded fine;
    // with no repository the first table is kept for good.
    if (ladders_ != nullptr && generation_ != ladders_->ladderGeneration()) {
        generation_ = ladders_->ladderGeneration();
        table_.reset();
    }
    if (table_) {
        return;
    }
    try {
        if (ladders_ != nullptr) {
            if (const auto exported = ladders_->exportedLadder(LocalAssetRepository::kSubscriptionLadderAsset)) {
                table_ = StaticPricePointTable::fromTerritories(*exported);
                logInfo(kLog,
                        "Loaded the exported price points with " + std::to_string(table_->territoryCount())
                            + " territories");
                return;
            }
        }
        const Json document = parseJson(assetText());
        // A parse that yields a non-object is turned into an exception so it ends in the same
        // catch as every other failure.
        if (!document.is_object()) {
            throw FormatError(std::string("Expected a JSON object for the static price points but found ")
                              + document.type_name());
        }
        table_ = StaticPricePointTable::fromAssetJson(document);
        logInfo(kLog,
                "Loaded static price points data with " + std::to_string(table_->territoryCount()) + " territories");
    } catch (const std::exception& e) {
        logWarning(kLog, "Failed to load static price points data: " + errorText(e));
        // An empty table counts as loaded, so the next call returns early instead of retrying.
        table_ = StaticPricePointTable();
    }
}

const StaticPricePointTable& AppleStaticPricePoints::table()
{
    ensureStaticPricePointsLoaded();
    return *table_;
}

std::string AppleStaticPricePoints::assetText() const
{
    try {
        return bundle_.loadString(kAssetKey);
    } catch (const AssetError&) {
        // Development runs start from the source tree, where the asset exists as a plain file
        // even when the bundle was built without it.
        return files_.loadString(kAssetKey);
    }
}

}  // namespace ferrolin
