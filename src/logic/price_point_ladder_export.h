#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/ladder_values.h"

// The check that stands between the price points App Store Connect lists for one territory and
// a ladder file the price computation will trust. A ladder is written only when every point is
// the territory's own, in its currency, and the prices rise with the tiers.

namespace ferrolin {

// One price point as App Store Connect listed it.
struct ListedPricePoint {
    std::string id{};
    std::optional<double> customerPrice{};  // none when the answer held no number

    bool operator==(const ListedPricePoint&) const = default;
};

// The price points listed for one territory, with the currency of the territory resource that
// came with them.
struct ListedTerritoryLadder {
    std::vector<ListedPricePoint> points{};
    std::optional<std::string> currency{};

    bool operator==(const ListedTerritoryLadder&) const = default;
};

// The ladder in the form of the shipped asset, or why the territory cannot have one.
struct ExportedTerritoryLadder {
    std::optional<AppleTerritory> ladder{};
    std::string problem{};  // empty when there is a ladder

    bool operator==(const ExportedTerritoryLadder&) const = default;
};

// The territory's ladder: the free point (a price of 0) left out, the others in ascending tier
// order with ids of the product-independent form the shipped files use ("s" "0"), the name from
// the territory list and the currency from the answer. A problem instead when the answer holds
// no priced point, names no currency or another one than the territory list, holds a point whose
// id cannot be read or names another territory, a price that is missing or below 0, a tier twice,
// or prices that do not rise with the tiers.
[[nodiscard]] ExportedTerritoryLadder exportedTerritoryLadder(const AppStoreTerritory& territory,
                                                              const ListedTerritoryLadder& listed);

}  // namespace ferrolin
