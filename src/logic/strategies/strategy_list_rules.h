#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/custom_strategy.h"

namespace ferrolin {

// One factor of a strategy as its card shows it.
struct StrategyFactorPreview {
    std::string territory{};  // the name in the user's language, else the code
    double factor = 0.0;

    bool operator==(const StrategyFactorPreview&) const = default;
};
// The first `count` factors of the strategy in the alphabetical order of their territories'
// names in `locale`, named by territoryDisplayName (`englishNames`: upper-case alpha-3 → name).
[[nodiscard]] std::vector<StrategyFactorPreview>
strategyFactorPreview(const CustomStrategy& strategy, const std::map<std::string, std::string>& englishNames,
                      std::string_view locale, std::size_t count);

// When the strategy last changed, as its card shows it; none for a strategy stored without a
// date, whose time is the epoch's default (or earlier), so its card shows no date at all rather
// than 1 January 1970.
[[nodiscard]] std::optional<DateTime> strategyCardDate(const CustomStrategy& strategy);

// The list's columns at a width: 3 from 1200 px, 2 from 760, else 1.
[[nodiscard]] int strategyListColumns(int width);
// The list's side inset at a width: 24 from 960 px, else 16.
[[nodiscard]] int strategyListInset(int width);

}  // namespace ferrolin
