#pragma once

#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

#include "logic/territory_price_ladder.h"
#include "models/pricing_enums.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class LocalAssetRepository;

// The territory ladders of the price-point assets per entity type, loaded on the first call for
// a type and kept until the repository reloads its ladders (a read of the user's account).
// Concurrent first calls share one load, and a failed load stays failed until then.
class AppleTerritoryLadders {
public:
    // The repository is not owned and must outlive the cache.
    explicit AppleTerritoryLadders(LocalAssetRepository& assets);

    // The non-renewing ladders for nonRenewingSubscription, the subscription ladders for every
    // other type. Throws what the asset load threw, on this and every later call for the type.
    [[nodiscard]] QCoro::Task<std::shared_ptr<const TerritoryLadderMap>> loadTerritoryLadders(EntityType type);

private:
    using Ladders = std::shared_ptr<const TerritoryLadderMap>;

    [[nodiscard]] static QCoro::Task<Ladders> load(LocalAssetRepository* assets, EntityType type);

    LocalAssetRepository& assets_;
    std::map<EntityType, SharedTask<Ladders>> cache_;
    int generation_ = 0;  // the repository's ladder generation the cache holds
};

}  // namespace ferrolin
