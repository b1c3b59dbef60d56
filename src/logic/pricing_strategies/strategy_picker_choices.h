#pragma once

#include <optional>
#include <string>
#include <vector>

#include "logic/message_translator.h"
#include "models/pricing_enums.h"
#include "models/user_text.h"

// What the strategy picker lists, the same for the editor's rules, the introductory offer and the
// bulk workspace: each strategy with its coverage line and count badge, the standard section's
// line about the territories counted, and the picker's sentences, in the words of the products'
// store (Google Play's prices have regions, no ladder and no tiers).

namespace ferrolin {

struct CustomStrategy;
struct StrategyCoverageSnapshot;

// One strategy of the picker: its key and label, the coverage line under it and the badge beside
// it (both absent when there is nothing to say).
struct StrategyPickerChoice {
    std::string key{};
    std::string label{};
    std::optional<UserText> coverage{};
    std::optional<UserText> badge{};
    bool isCustom = false;

    bool operator==(const StrategyPickerChoice&) const = default;
};

// The badge: the count without "supported"; none without a count.
[[nodiscard]] std::optional<UserText> strategyCoverageBadge(std::optional<int> count);

// The five standard strategies labelled on the store, then the custom ones, each with its
// coverage. A custom strategy counts only while it is in the list; without a snapshot nothing is
// counted.
[[nodiscard]] std::vector<StrategyPickerChoice>
strategyPickerChoices(const std::vector<CustomStrategy>& customStrategies, const StrategyCoverageSnapshot* coverage,
                      bool coverageLoading, const MessageTranslator& translate, StorePlatform platform);

// The coverage line of the standard section: the count of the ladder's territories (Google Play's
// regions) once a snapshot exists, "being calculated" while it loads, else nothing.
[[nodiscard]] std::optional<UserText> standardSectionCoverage(const StrategyCoverageSnapshot* coverage,
                                                              bool coverageLoading, StorePlatform platform);

// The picker's own sentences: what its counts count, and what the custom section's counts count.
struct StrategyPickerWords {
    UserText description{};
    UserText customCoverage{};

    bool operator==(const StrategyPickerWords&) const = default;
};
[[nodiscard]] StrategyPickerWords strategyPickerWords(StorePlatform platform);

}  // namespace ferrolin
