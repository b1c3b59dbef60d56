#pragma once

#include <map>
#include <string>
#include <vector>

#include "models/ladder_values.h"

namespace ferrolin {

// The price points of one App Store territory in store order, for translating between price
// point ids and amounts.
struct TerritoryPriceLadder {
    std::string territoryCode{};            // upper-case alpha-3
    std::string currencyCode{};             // as the ladder asset gives it
    std::vector<ApplePricePoint> points{};  // ascending ordinal of their ids

    bool operator==(const TerritoryPriceLadder&) const = default;
};

// Upper-case alpha-2 code to the territory's ladder.
using TerritoryLadderMap = std::map<std::string, TerritoryPriceLadder>;

// The ladders of the asset territories that map to an alpha-2 code and keep at least one point
// whose id has an ordinal; points without one are left out, the rest ordered by ordinal (equal
// ordinals in asset order). A later territory with the same alpha-2 code replaces an earlier one.
[[nodiscard]] TerritoryLadderMap buildTerritoryLadders(const std::vector<AppleTerritory>& territories);

}  // namespace ferrolin
