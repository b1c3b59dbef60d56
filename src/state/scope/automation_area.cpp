/*
 * Builds the automation part of the app scope on request through provide: its clock, the scheduler
 * that runs due rules, and the controller of pending change sets. The scheduler takes its sources
 * from other areas by way of the scope. Both controllers use the same automation clock.
 */
#include "state/scope/automation_area.h"

#include "state/app_scope.h"
#include "state/automation_state.h"

namespace ferrolin {

AutomationArea::AutomationArea(AppScope& scope, ScopeStore& store)
    : ScopeArea(scope, store, "automation")
{
    // The scheduler and the pending change sets both read the database, so the area requires one
    // from the start.
    require("database", given().database != nullptr);
}

const Clock& AutomationArea::automationNowProvider()
{
    // The clock the scope was given for automation, so a rule's run and the expiry of overdue
    // change sets judge time alike.
    return provideClock(automationNow_, given().automationNow);
}

AutomationSchedulerController& AutomationArea::automationSchedulerProvider()
{
    return provide(automationScheduler_, [this] {
        AppScope& all = scope();
        AutomationSchedulerController::Sources sources{
            .database = all.databaseProvider(),
            .now = automationNowProvider(),
            .catalogue = all.pricingEntitiesProvider(),
            .progress = all.progressServiceProvider(),
            .computer = all.pppComputerProvider(),
            .storePrices = all.productStorePricesProvider(),
            .timeZones = all.timeZonesProvider(),
            .lifecycle = all.lifecycleProvider(),
            .sleeper = all.sleeper(),
            .rates = &all.exchangeRateRepositoryProvider(),
        };
        return std::make_shared<AutomationSchedulerController>(std::move(sources));
    });
}

PendingChangeSetsController& AutomationArea::pendingChangeSetsProvider()
{
    return provide(pendingChangeSets_, [this] {
        // Same clock as the scheduler, so a change set a run leaves expires by the time that run
        // went by.
        return std::make_shared<PendingChangeSetsController>(scope().databaseProvider(), automationNowProvider());
    });
}

}  // namespace ferrolin
