#pragma once

#include <memory>

#include "logic/strategy_coverage.h"
#include "models/pricing_enums.h"
#include "state/computed.h"
#include "state/family.h"

namespace ferrolin {

class AssetBundle;
class LocalAssetRepository;
template <typename T>
class StateCell;

// The products whose coverage is counted: an App Store entity type (whose ladder sets its
// territories) or Google Play products (every territory of the shipped territory list: Google
// prices without ladders). A bare entity type means the App Store's.
struct StrategyCoverageKey {
    EntityType type = EntityType::subscription;
    StorePlatform platform = StorePlatform::apple;

    // NOLINTNEXTLINE(google-explicit-constructor): an entity type alone names the App Store's.
    StrategyCoverageKey(EntityType entityType, StorePlatform store = StorePlatform::apple)
        : type(entityType)
        , platform(store)
    { }

    bool operator==(const StrategyCoverageKey&) const = default;
};

// The strategy coverage of each entity type's price-point ladder (the non-renewing ladder for
// non-renewing subscriptions, the subscription ladder for every other type), and of Google Play
// products. Computed on the first watch of a key and kept for the life of the family, error
// included, until the ladders change (a read of the user's account): then every kept key computes
// again.
//
//     auto coverage = scope.strategyCoverageProvider().watch(EntityType::subscription);
using StrategyCoverageFamily = Family<StrategyCoverageKey, Computed<StrategyCoverageSnapshot>>;

// The repository, the bundle and the revision are not owned and must outlive the family.
[[nodiscard]] std::unique_ptr<StrategyCoverageFamily> makeStrategyCoverageFamily(LocalAssetRepository& assets,
                                                                                 const AssetBundle& bundle,
                                                                                 const StateCell<int>& ladderRevision);

}  // namespace ferrolin
