/*
 * Builds the family that computes strategy coverage for each key. Each key's Computed reads a
 * ladder (the shipped territory list for Google Play, otherwise the repository's Apple ladder for
 * the entity type) and the four price indices, then passes both to buildStrategyCoverage. Its only
 * dependency is the ladder revision cell, so changing that cell recomputes every kept key, and
 * keepAlive disposal keeps a key's value after its watchers go.
 */
#include "state/strategy_coverage_provider.h"

#include "data/local_assets/asset_formats.h"
#include "data/local_assets/local_asset_repository.h"
#include "foundation/asset_bundle.h"
#include "state/state_cell.h"

namespace ferrolin {

namespace {

constexpr const char* kTerritoryListAsset = "assets/data/apple_territories.json";

// Every territory of the shipped list, as a ladder without points.
std::vector<AppleTerritory> shippedTerritories(const AssetBundle& bundle)
{
    std::vector<AppleTerritory> territories;
    for (const AppStoreTerritory& territory :
         appStoreTerritoriesFromAssetText(bundle.loadString(kTerritoryListAsset))) {
        // A territory without a currency gets an empty currency code.
        territories.push_back(AppleTerritory{.countryCode = territory.code,
                                             .countryName = territory.name,
                                             .currencyCode = territory.currency.value_or("")});
    }
    return territories;
}

QCoro::Task<StrategyCoverageSnapshot> loadCoverage(LocalAssetRepository* assets, const AssetBundle* bundle,
                                                   StrategyCoverageKey key)
{
    // All reads run in the coroutine body before its single co_return; an exception from any of
    // them fails that key's computed value.
    const std::vector<AppleTerritory> ladder = key.platform == StorePlatform::google
        ? shippedTerritories(*bundle)
        : assets->loadAppleTerritoriesFor(key.type);
    const StrategyCoverageIndices indices{
        .ppp = assets->loadPppIndex(),
        .bigMac = assets->loadBigMacIndex(),
        .spotify = assets->loadSpotifyIndex(),
        .netflix = assets->loadNetflixIndex(),
    };
    co_return buildStrategyCoverage(ladder, indices);
}

}  // namespace

std::unique_ptr<StrategyCoverageFamily> makeStrategyCoverageFamily(LocalAssetRepository& assets,
                                                                   const AssetBundle& bundle,
                                                                   const StateCell<int>& ladderRevision)
{
    return std::make_unique<StrategyCoverageFamily>(
        [assets = &assets, bundle = &bundle, revision = &ladderRevision](const StrategyCoverageKey& key) {
            return Computed<StrategyCoverageSnapshot>::makeAsync(
                {revision}, [assets, bundle, key] { return loadCoverage(assets, bundle, key); });
        },
        FamilyDisposal::keepAlive);
}

}  // namespace ferrolin
