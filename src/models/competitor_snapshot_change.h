#pragma once

#include <optional>
#include <string>

#include "models/competitor_snapshot.h"

namespace ferrolin {

// The price change between the two newest complete observations of one product, market and
// currency.
struct CompetitorSnapshotChange {
    CompetitorSnapshot current{};   // the newer observation
    CompetitorSnapshot previous{};  // the older observation
    double amountDelta = 0.0;       // current minus previous amount
    // amountDelta as a percentage of the previous amount; 0 when that amount is 0.
    double percentDelta = 0.0;

    bool operator==(const CompetitorSnapshotChange&) const = default;
};

[[nodiscard]] std::string describe(const CompetitorSnapshotChange& value);

// The change from `previous` to `current`; none when either observation has no price amount,
// because a missing price is no change of price.
[[nodiscard]] std::optional<CompetitorSnapshotChange> competitorSnapshotChange(const CompetitorSnapshot& current,
                                                                               const CompetitorSnapshot& previous);

}  // namespace ferrolin
