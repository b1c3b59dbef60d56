#pragma once

#include "state/scope/scope_area.h"

namespace ferrolin {

class AutomationSchedulerController;
class PendingChangeSetsController;

// The automation rules' runs and the change sets they leave for review. Needs the database.
class AutomationArea : protected ScopeArea {
public:
    AutomationArea(AppScope& scope, ScopeStore& store);

    [[nodiscard]] const Clock& automationNowProvider();
    // Runs the due rules; lives as long as the scope.
    [[nodiscard]] AutomationSchedulerController& automationSchedulerProvider();
    // The stored pending change sets; every load expires the overdue ones first.
    [[nodiscard]] PendingChangeSetsController& pendingChangeSetsProvider();

private:
    const Clock* automationNow_ = nullptr;
    AutomationSchedulerController* automationScheduler_ = nullptr;
    PendingChangeSetsController* pendingChangeSets_ = nullptr;
};

}  // namespace ferrolin
