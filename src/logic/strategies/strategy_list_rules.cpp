/*
 * Decides what strategy cards and the strategy list show: a short alphabetical preview of a
 * strategy's factors, a date only when one was stored, and the column count and side inset for a
 * width. The functions do not depend on one another.
 */
#include "logic/strategies/strategy_list_rules.h"

#include <algorithm>
#include <utility>

#include "logic/territory_names.h"

namespace ferrolin {

std::vector<StrategyFactorPreview> strategyFactorPreview(const CustomStrategy& strategy,
                                                         const std::map<std::string, std::string>& englishNames,
                                                         std::string_view locale, std::size_t count)
{
    // Each name and its sort key are built once per factor, before any comparison.
    std::vector<std::pair<std::string, StrategyFactorPreview>> keyed;
    keyed.reserve(strategy.factors.size());
    for (const auto& [code, factor] : strategy.factors) {
        std::string name = territoryNameOfCode(code, englishNames, locale);
        std::string key = nameSortKey(name, locale);
        keyed.emplace_back(std::move(key), StrategyFactorPreview{.territory = std::move(name), .factor = factor});
    }
    // The count is clamped to the number of factors: a count of 0 gives an empty preview, and 3 of
    // 10 factors sorts only the first three positions.
    const auto shown = static_cast<std::ptrdiff_t>(std::min(count, keyed.size()));
    // partial_sort is not stable, so names with equal keys may come out in either order.
    std::partial_sort(keyed.begin(), keyed.begin() + shown, keyed.end(),
                      [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<StrategyFactorPreview> preview;
    preview.reserve(static_cast<std::size_t>(shown));
    for (auto entry = keyed.begin(); entry != keyed.begin() + shown; ++entry) {
        preview.push_back(std::move(entry->second));
    }
    return preview;
}

std::optional<DateTime> strategyCardDate(const CustomStrategy& strategy)
{
    // A time of zero or earlier counts as no stored date.
    if (strategy.updatedAt.microsecondsSinceEpoch() <= 0) {
        return std::nullopt;
    }
    return strategy.updatedAt;
}

int strategyListColumns(int width)
{
    // At 1000 px the list gets 2 columns and a 24 px inset; at 800 px, 2 columns and a 16 px
    // inset.
    if (width >= 1200) {
        return 3;
    }
    return width >= 760 ? 2 : 1;
}

int strategyListInset(int width)
{
    return width >= 960 ? 24 : 16;
}

}  // namespace ferrolin
