#include "state/strategy_coverage_provider.h"

#include "data/local_assets/local_asset_repository.h"

namespace ferrolin {

namespace {

QCoro::Task<StrategyCoverageSnapshot> loadCoverage(LocalAssetRepository* assets, EntityType type)
{
    const std::vector<AppleTerritory>& ladder = assets->loadAppleTerritoriesFor(type);
    const StrategyCoverageIndices indices{
        .ppp = assets->loadPppIndex(),
        .bigMac = assets->loadBigMacIndex(),
        .spotify = assets->loadSpotifyIndex(),
        .netflix = assets->loadNetflixIndex(),
    };
    co_return buildStrategyCoverage(ladder, indices);
}

}  // namespace

std::unique_ptr<StrategyCoverageFamily> makeStrategyCoverageFamily(LocalAssetRepository& assets)
{
    return std::make_unique<StrategyCoverageFamily>(
        [assets = &assets](EntityType type) {
            return Computed<StrategyCoverageSnapshot>::makeAsync({},
                                                                 [assets, type] { return loadCoverage(assets, type); });
        },
        FamilyDisposal::keepAlive);
}

}  // namespace ferrolin
