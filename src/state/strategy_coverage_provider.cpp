#include "state/strategy_coverage_provider.h"

#include "data/local_assets/local_asset_repository.h"
#include "state/state_cell.h"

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

std::unique_ptr<StrategyCoverageFamily> makeStrategyCoverageFamily(LocalAssetRepository& assets,
                                                                   const StateCell<int>& ladderRevision)
{
    return std::make_unique<StrategyCoverageFamily>(
        [assets = &assets, revision = &ladderRevision](EntityType type) {
            return Computed<StrategyCoverageSnapshot>::makeAsync({revision},
                                                                 [assets, type] { return loadCoverage(assets, type); });
        },
        FamilyDisposal::keepAlive);
}

}  // namespace ferrolin
