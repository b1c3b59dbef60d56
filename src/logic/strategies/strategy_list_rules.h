#pragma once

#include <vector>

#include "models/custom_strategy.h"

namespace ferrolin {

// The figures above the strategy list: how many strategies there are and how many factor
// entries they hold together (a territory in two strategies counts twice).
struct StrategyListSummary {
    int strategies = 0;
    int countries = 0;

    bool operator==(const StrategyListSummary&) const = default;
};
[[nodiscard]] StrategyListSummary strategyListSummary(const std::vector<CustomStrategy>& strategies);

// The list's columns at a width: 3 from 1200 px, 2 from 760, else 1.
[[nodiscard]] int strategyListColumns(int width);
// The list's side inset at a width: 24 from 960 px, else 16.
[[nodiscard]] int strategyListInset(int width);

}  // namespace ferrolin
