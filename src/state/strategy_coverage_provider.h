#pragma once

#include <memory>

#include "logic/strategy_coverage.h"
#include "models/pricing_enums.h"
#include "state/computed.h"
#include "state/family.h"

namespace ferrolin {

class LocalAssetRepository;
template <typename T>
class StateCell;

// The strategy coverage of each entity type's price-point ladder (the non-renewing ladder for
// non-renewing subscriptions, the subscription ladder for every other type). Computed on the
// first watch of a type and kept for the life of the family, error included, until the ladders
// change (a read of the user's account): then every kept type computes again.
//
//     auto coverage = scope.strategyCoverageProvider().watch(EntityType::subscription);
using StrategyCoverageFamily = Family<EntityType, Computed<StrategyCoverageSnapshot>>;

// The repository and the revision are not owned and must outlive the family.
[[nodiscard]] std::unique_ptr<StrategyCoverageFamily> makeStrategyCoverageFamily(LocalAssetRepository& assets,
                                                                                 const StateCell<int>& ladderRevision);

}  // namespace ferrolin
