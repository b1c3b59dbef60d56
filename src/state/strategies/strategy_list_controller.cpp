/*
 * Forwards load and delete to the scope's custom strategies provider, which it holds by reference,
 * returning the provider's tasks unchanged.
 */
#include "state/strategies/strategy_list_controller.h"

#include "state/app_scope.h"
#include "state/custom_strategies_controller.h"

namespace ferrolin {

StrategyListController::StrategyListController(AppScope& scope)
    : strategies_(scope.customStrategiesProvider())
{ }

QCoro::Task<> StrategyListController::load()
{
    return strategies_.load();
}

QCoro::Task<> StrategyListController::deleteById(std::string id)
{
    return strategies_.deleteById(std::move(id));
}

}  // namespace ferrolin
