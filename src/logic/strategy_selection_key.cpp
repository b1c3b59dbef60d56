#include "logic/strategy_selection_key.h"

#include <algorithm>
#include <array>

namespace ferrolin {

std::string StrategySelectionKey::custom(std::string_view id)
{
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
    static constexpr std::array<std::string_view, 4> kIndexKeys{"ppp", "bigmac", "spotify", "netflix"};
    return std::ranges::find(kIndexKeys, key) != kIndexKeys.end();
}

}  // namespace ferrolin
