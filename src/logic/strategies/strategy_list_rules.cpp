#include "logic/strategies/strategy_list_rules.h"

namespace ferrolin {

StrategyListSummary strategyListSummary(const std::vector<CustomStrategy>& strategies)
{
    StrategyListSummary summary{.strategies = static_cast<int>(strategies.size())};
    for (const CustomStrategy& strategy : strategies) {
        summary.countries += static_cast<int>(strategy.factors.size());
    }
    return summary;
}

int strategyListColumns(int width)
{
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
