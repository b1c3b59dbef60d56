#include "services/apple/apple_territory_ladders.h"

#include <utility>

#include "data/local_assets/local_asset_repository.h"

namespace ferrolin {

AppleTerritoryLadders::AppleTerritoryLadders(LocalAssetRepository& assets)
    : assets_(assets)
{ }

QCoro::Task<std::shared_ptr<const TerritoryLadderMap>> AppleTerritoryLadders::loadTerritoryLadders(EntityType type)
{
    if (generation_ != assets_.ladderGeneration()) {
        generation_ = assets_.ladderGeneration();
        cache_.clear();
    }
    auto cached = cache_.find(type);
    if (cached == cache_.end()) {
        // Stored before anyone awaits it, so every later call, even one made while the load is
        // still running, shares this load and its outcome.
        cached = cache_.emplace(type, SharedTask<Ladders>(load(&assets_, type))).first;
    }
    return cached->second.get();
}

QCoro::Task<AppleTerritoryLadders::Ladders> AppleTerritoryLadders::load(LocalAssetRepository* assets, EntityType type)
{
    co_return std::make_shared<const TerritoryLadderMap>(buildTerritoryLadders(assets->loadAppleTerritoriesFor(type)));
}

}  // namespace ferrolin
