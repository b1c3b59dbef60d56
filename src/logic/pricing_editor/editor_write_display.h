#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/date_time.h"
#include "models/pricing_models.h"

// What the editor shows around a store write: the territory the write is at, and the scheduled
// changes its revert dialog offers.

namespace ferrolin {

// The territory a write is at once `completed` of its rows are done: the next row, named as the
// user reads it (territoryDisplayName in `locale` over `names`, upper-cased alpha-3 → English
// name; its code when unnamed). None before the write knows its progress (a negative count) and
// once every row is done. The store reports a row when it is done, so the row it names last is no
// longer the one in progress.
[[nodiscard]] std::optional<std::string> writingTerritoryName(const std::vector<TerritoryPricing>& rows, int completed,
                                                              const std::map<std::string, std::string>& names,
                                                              std::string_view locale);

// The revert dialog lists a territory once however many changes are scheduled there (a revert
// removes them all): of the scheduled changes, given as territory code and start instant, the
// index of the first to take effect in each territory (the earlier index on a tie), in the order
// of the upper-cased codes.
[[nodiscard]] std::vector<std::size_t>
revertDialogChanges(const std::vector<std::pair<std::string, DateTime>>& scheduled);

}  // namespace ferrolin
