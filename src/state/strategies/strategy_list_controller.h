#pragma once

#include <string>

#include <qcoro/qcorotask.h>

#include "models/custom_strategy.h"

namespace ferrolin {

class AppScope;
class CustomStrategiesController;

// The strategy list's operations over the scope's custom strategies: the list itself is the
// provider's, so strategies saved anywhere else show up here too.
class StrategyListController {
public:
    // The scope must outlive the controller.
    explicit StrategyListController(AppScope& scope);

    [[nodiscard]] CustomStrategiesController& strategies() const { return strategies_; }

    [[nodiscard]] QCoro::Task<> load();
    // Deletes the strategy and its factors and reloads; a failed delete reaches the caller.
    [[nodiscard]] QCoro::Task<> deleteById(std::string id);

private:
    CustomStrategiesController& strategies_;
};

}  // namespace ferrolin
