#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "models/pricing_enums.h"
#include "models/user_text.h"

// The coverage line under a strategy choice, the same in the editor's rules, the introductory
// offer and the bulk workspace.

namespace ferrolin {

struct CustomStrategy;
struct StrategyCoverageSnapshot;

// The territory count of a strategy key in the snapshot: none without a snapshot, for a key the
// snapshot does not hold, and for a custom key no custom strategy has.
[[nodiscard]] std::optional<int> strategyCoverageCount(std::string_view strategyKey,
                                                       const StrategyCoverageSnapshot* snapshot,
                                                       const std::vector<CustomStrategy>& customStrategies);

// The line under a strategy: its count of the store's territories (Google Play's regions) once
// known, "calculating" while the coverage loads, else nothing (also after a failure).
[[nodiscard]] std::optional<UserText> strategyCoverageText(std::optional<int> count, bool coverageLoading,
                                                           StorePlatform platform);

// The same line as the strategy field and the picker's tiles word it: "N countries supported"
// (Google Play: "N regions supported") once counted, "calculating" while the coverage loads, else
// nothing (a failure is not loading).
[[nodiscard]] std::optional<UserText> strategySupportedText(std::optional<int> count, bool coverageLoading,
                                                            StorePlatform platform);

}  // namespace ferrolin
