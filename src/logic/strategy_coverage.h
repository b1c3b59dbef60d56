#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/local_assets/asset_formats.h"
#include "models/ladder_values.h"

namespace ferrolin {

struct CustomStrategy;

// How many territories of one price-point ladder each strategy has data for, shown next to the
// strategies in the selectors.
struct StrategyCoverageSnapshot {
    int territoryCount = 0;
    // The ladder's alpha-3 codes, upper-cased.
    std::set<std::string> ladderTerritories{};
    // "nearest": every ladder territory; "ppp", "bigmac", "spotify", "netflix": the ladder
    // territories the index has a value for.
    std::map<std::string, int> countsByKey{};

    // The factor keys (any case) that name a ladder territory.
    [[nodiscard]] int countForCustom(const CustomStrategy& strategy) const;

    bool operator==(const StrategyCoverageSnapshot&) const = default;
};

// The four indices a coverage snapshot counts, keyed by alpha-2 code as the assets are.
struct StrategyCoverageIndices {
    const PppIndex& ppp;
    const PppIndex& bigMac;
    const PppIndex& spotify;
    const PppIndex& netflix;
};

// Indices are keyed by alpha-2, ladders by alpha-3: a ladder code without an alpha-2 mapping
// counts for "nearest" only.
[[nodiscard]] StrategyCoverageSnapshot buildStrategyCoverage(const std::vector<AppleTerritory>& ladder,
                                                             const StrategyCoverageIndices& indices);

}  // namespace ferrolin
