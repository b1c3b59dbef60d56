/*
 * Turns a coverage snapshot into the count and the line shown under a strategy choice.
 * strategyCoverageCount finds the key's count, then strategyCoverageText or strategySupportedText
 * words that count for the store, falling back to a loading text or nothing. The two text
 * functions take the same inputs and differ only in their keys.
 */
#include "logic/pricing_strategies/strategy_coverage_text.h"

#include <string>

#include "logic/strategy_coverage.h"
#include "logic/strategy_selection_key.h"
#include "models/custom_strategy.h"

namespace ferrolin {

std::optional<int> strategyCoverageCount(std::string_view strategyKey, const StrategyCoverageSnapshot* snapshot,
                                         const std::vector<CustomStrategy>& customStrategies)
{
    if (snapshot == nullptr) {
        return std::nullopt;
    }
    // A custom key is counted through its strategy in the list by countForCustom; a custom id that
    // no strategy has gives none and never reaches the countsByKey lookup.
    if (const std::optional<std::string> id = StrategySelectionKey::customIdOf(strategyKey)) {
        for (const CustomStrategy& strategy : customStrategies) {
            if (strategy.id == *id) {
                return snapshot->countForCustom(strategy);
            }
        }
        return std::nullopt;
    }
    // Standard keys are looked up by their text as given, so "ppp" reads the entry stored under
    // "ppp".
    if (const auto found = snapshot->countsByKey.find(std::string(strategyKey)); found != snapshot->countsByKey.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::optional<UserText> strategyCoverageText(std::optional<int> count, bool coverageLoading, StorePlatform platform)
{
    // A count, even 0, wins over loading: a count of 12 on Google Play gives the regions key with
    // count "12".
    if (count) {
        return UserText{platform == StorePlatform::google ? "feature_ux.pricing_editor.coverage_count_regions"
                                                          : "feature_ux.pricing_editor.coverage_count",
                        {{"count", std::to_string(*count)}}};
    }
    if (coverageLoading) {
        return UserText{"feature_ux.pricing_editor.calculating_coverage", {}};
    }
    return std::nullopt;
}

std::optional<UserText> strategySupportedText(std::optional<int> count, bool coverageLoading, StorePlatform platform)
{
    if (count) {
        return UserText{platform == StorePlatform::google ? "feature_ux.pricing_editor.coverage_supported_regions"
                                                          : "feature_ux.pricing_editor.coverage_supported",
                        {{"count", std::to_string(*count)}}};
    }
    if (coverageLoading) {
        return UserText{"feature_ux.pricing_editor.calculating_coverage", {}};
    }
    return std::nullopt;
}

}  // namespace ferrolin
