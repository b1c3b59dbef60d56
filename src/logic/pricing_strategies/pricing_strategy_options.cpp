/*
 * Builds the strategy picker's options and labels, and converts price endings to keys and display
 * text. Standard strategies come from kStandardStrategies with a label key that depends on the
 * platform. Custom strategies are keyed through StrategySelectionKey::custom and show their
 * user-typed name through isolatedValue. Lookups try a standard key first, then a custom id, then
 * fall back to the unavailable-strategy label. The ending helpers turn an ending into its key and
 * back, and into a locale-formatted label.
 */
#include "logic/pricing_strategies/pricing_strategy_options.h"

#include <cmath>

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"
#include "foundation/number_text.h"
#include "logic/strategy_selection_key.h"
#include "models/stored_user_text.h"

namespace ferrolin {

namespace {

// Translates a key that takes no message arguments.
std::string translated(const MessageTranslator& translate, std::string_view key)
{
    return translate(std::string(key), {});
}

}  // namespace

// Returns the platform's label key for the first standard strategy with this key. A null result
// lets callers go on to try a custom id.
std::optional<std::string_view> standardStrategyLabelKey(std::string_view strategyKey, StorePlatform platform)
{
    for (const StandardStrategy& standard : kStandardStrategies) {
        if (standard.key == strategyKey) {
            return standard.labelKeyOn(platform);
        }
    }
    return std::nullopt;
}

// Standard strategies come first in table order, then custom ones in the order given.
std::vector<StrategyOption> strategyOptions(const std::vector<CustomStrategy>& customStrategies,
                                            const MessageTranslator& translate, StorePlatform platform)
{
    std::vector<StrategyOption> options;
    options.reserve(kStandardStrategies.size() + customStrategies.size());
    for (const StandardStrategy& standard : kStandardStrategies) {
        options.push_back({std::string(standard.key), translated(translate, standard.labelKeyOn(platform))});
    }
    for (const CustomStrategy& strategy : customStrategies) {
        options.push_back({StrategySelectionKey::custom(strategy.id), isolatedValue(strategy.name)});
    }
    return options;
}

// A custom key whose id matches no listed strategy, or any unknown key, falls through to the
// translated unavailable label.
std::string strategyLabel(std::string_view strategyKey, const std::vector<CustomStrategy>& customStrategies,
                          const MessageTranslator& translate, StorePlatform platform)
{
    if (const std::optional<std::string_view> labelKey = standardStrategyLabelKey(strategyKey, platform)) {
        return translated(translate, *labelKey);
    }
    if (const std::optional<std::string> id = StrategySelectionKey::customIdOf(strategyKey)) {
        for (const CustomStrategy& strategy : customStrategies) {
            if (strategy.id == *id) {
                return isolatedValue(strategy.name);
            }
        }
    }
    return translated(translate, kUnavailableStrategyKey);
}

// Uses the same lookup as strategyLabel, but returns stored text: the label key, or the typed
// name, rather than a translation made now.
std::string storedStrategyLabel(std::string_view strategyKey, const std::vector<CustomStrategy>& customStrategies,
                                StorePlatform platform)
{
    if (const std::optional<std::string_view> labelKey = standardStrategyLabelKey(strategyKey, platform)) {
        return storedUserText({.key = std::string(*labelKey), .args = {}});
    }
    if (const std::optional<std::string> id = StrategySelectionKey::customIdOf(strategyKey)) {
        for (const CustomStrategy& strategy : customStrategies) {
            if (strategy.id == *id) {
                return storedTypedText(strategy.name);
            }
        }
    }
    return storedUserText({.key = std::string(kUnavailableStrategyKey), .args = {}});
}

std::string endingText(double ending)
{
    // A NaN or infinite ending gives an empty key.
    if (!std::isfinite(ending)) {
        return {};
    }
    // std::round goes half away from zero; the fixed text of the rounded cents is then exact.
    return fixedNumberText(std::round(ending * 100.0) / 100.0, 2);
}

std::string endingLabel(double ending)
{
    if (!std::isfinite(ending)) {
        return {};
    }
    // ".99" in en-US, ",99" in de-DE: the cents with the locale's decimal mark.
    std::string text = formatNumber(std::round(ending * 100.0) / 100.0, 2);
    // A leading zero is dropped only when a non-digit, the decimal mark, follows it. So "0.99"
    // becomes ".99", while a bare "0" stays.
    if (text.starts_with("0") && text.size() > 1 && (text[1] < '0' || text[1] > '9')) {
        text.erase(0, 1);
    }
    return text;
}

// Finds the ending by exact equality with the table's entries. An ending that is not in the table
// selects index 0.
std::size_t endingOptionIndex(std::optional<double> ending)
{
    for (std::size_t index = 0; index < kPriceEndings.size(); ++index) {
        if (kPriceEndings[index] == ending) {
            return index;
        }
    }
    return 0;
}

std::string endingKeyFor(const std::optional<double>& ending)
{
    // No ending maps to kAnyEndingKey, and endingValueForKey maps that key back to no ending. Any
    // other key is parsed as a number.
    return ending ? endingText(*ending) : std::string(kAnyEndingKey);
}

std::optional<double> endingValueForKey(std::string_view key)
{
    if (key == kAnyEndingKey) {
        return std::nullopt;
    }
    return parseDouble(key);
}

}  // namespace ferrolin
