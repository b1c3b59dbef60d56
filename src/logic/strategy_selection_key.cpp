/*
 * Builds and reads strategy selection keys: a custom key is the prefix followed by the id, and a
 * built-in index key is any name the price-index kind table knows.
 */
#include "logic/strategy_selection_key.h"

#include "data/local_assets/price_index_kind.h"

namespace ferrolin {

std::string StrategySelectionKey::custom(std::string_view id)
{
    // The id is not checked: custom("") gives "custom:", which customIdOf reads back as "".
    std::string key(kCustomPrefix);
    key += id;
    return key;
}

bool StrategySelectionKey::isCustom(std::string_view key)
{
    return key.starts_with(kCustomPrefix);
}

std::optional<std::string> StrategySelectionKey::customIdOf(std::string_view key)
{
    if (!isCustom(key)) {
        return std::nullopt;
    }
    return std::string(key.substr(kCustomPrefix.size()));
}

bool StrategySelectionKey::isBuiltInIndex(std::string_view key)
{
    // Matches only names found in kPriceIndexKindNames.
    return enumFromNameOrNone(kPriceIndexKindNames, key).has_value();
}

}  // namespace ferrolin
