/*
 * Builds the strategy picker's rows and sentences. strategyPickerChoices walks strategyOptions'
 * list and adds each option's coverage count, supported line and badge, so the picker lists what
 * the selects offer in the same order. standardSectionCoverage and strategyPickerWords give the
 * section line and sentences, with Google Play's keys chosen by platform.
 */
#include "logic/pricing_strategies/strategy_picker_choices.h"

#include <utility>

#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/pricing_strategies/strategy_coverage_text.h"
#include "logic/strategy_coverage.h"
#include "logic/strategy_selection_key.h"
#include "models/custom_strategy.h"

namespace ferrolin {

std::optional<UserText> strategyCoverageBadge(std::optional<int> count)
{
    // A missing count, whether still loading or failed, gives no badge; loading shows only in the
    // coverage line.
    if (!count) {
        return std::nullopt;
    }
    return UserText{"strategies.countries_count", {{"count", std::to_string(*count)}}};
}

std::vector<StrategyPickerChoice> strategyPickerChoices(const std::vector<CustomStrategy>& customStrategies,
                                                        const StrategyCoverageSnapshot* coverage, bool coverageLoading,
                                                        const MessageTranslator& translate, StorePlatform platform)
{
    std::vector<StrategyPickerChoice> choices;
    // strategyOptions returns a temporary vector that lives through the loop, so key and label can
    // be moved out; the count and isCustom are read first because option.key is unspecified after
    // the move.
    for (StrategyOption& option : strategyOptions(customStrategies, translate, platform)) {
        const std::optional<int> count = strategyCoverageCount(option.key, coverage, customStrategies);
        const bool isCustom = StrategySelectionKey::isCustom(option.key);
        choices.push_back({.key = std::move(option.key),
                           .label = std::move(option.label),
                           .coverage = strategySupportedText(count, coverageLoading, platform),
                           .badge = strategyCoverageBadge(count),
                           .isCustom = isCustom});
    }
    return choices;
}

std::optional<UserText> standardSectionCoverage(const StrategyCoverageSnapshot* coverage, bool coverageLoading,
                                                StorePlatform platform)
{
    // The section line needs only the snapshot's territoryCount, so it shows as soon as a snapshot
    // exists, whatever coverageLoading says.
    if (coverage != nullptr) {
        return UserText{platform == StorePlatform::google ? "bulk_pricing.descriptions.regions_total"
                                                          : "bulk_pricing.descriptions.ladder_territories",
                        {{"count", std::to_string(coverage->territoryCount)}}};
    }
    if (coverageLoading) {
        return UserText{"bulk_pricing.descriptions.coverage_calculating", {}};
    }
    return std::nullopt;
}

StrategyPickerWords strategyPickerWords(StorePlatform platform)
{
    if (platform == StorePlatform::google) {
        return {.description = {"bulk_pricing.descriptions.coverage_counts_google", {}},
                .customCoverage = {"bulk_pricing.descriptions.strategy_coverage_google", {}}};
    }
    return {.description = {"bulk_pricing.descriptions.coverage_counts", {}},
            .customCoverage = {"bulk_pricing.descriptions.strategy_coverage", {}}};
}

}  // namespace ferrolin
