#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/pending_change_set.h"
#include "state/async_state_controller.h"

namespace ferrolin {

class AppLifecycle;
class AutomationAppOpenScheduler;
class ExchangeRateRepository;
class Clock;
class LocalDatabaseApi;
class PppComputeService;
class PricingEntitiesController;
class ProgressService;
class Sleeper;
class TimeZoneDatabase;
struct AutomationRule;
struct PricingEntity;
struct StorePrice;
template <typename T>
class Computed;
template <typename Key, typename Instance>
class Family;

// The stored pending change sets, in the database's order, expired, applied and rejected ones
// included. Every load first expires the sets whose approval window has passed, with their runs.
class PendingChangeSetsController : public AsyncStateController<std::vector<PendingChangeSet>> {
public:
    static constexpr const char* kApprovalExpiredCode = "approval_expired";

    // Not owned; both must outlive the controller. Reads again after any write to the pending sets.
    PendingChangeSetsController(LocalDatabaseApi& database, const Clock& now);

    QCoro::Task<> load() override;

private:
    void expireOverdue();

    LocalDatabaseApi& database_;
    const Clock& now_;
};

// Turns due automation rules into pending change sets waiting for approval. It never writes a
// price to a store: a rule that fires leaves a change set that expires after 24 hours unless
// someone approves it.
class AutomationSchedulerController {
public:
    static constexpr std::int64_t kApprovalWindowSeconds = 86'400;
    static constexpr const char* kRiskBlockedCode = "risk_blocked";
    static constexpr const char* kEvaluationFailedCode = "automation_evaluation_failed";

    struct Sources {
        LocalDatabaseApi& database;
        const Clock& now;
        // The catalogue as the rest of the application holds it; read, never refreshed here.
        PricingEntitiesController& catalogue;
        ProgressService& progress;
        PppComputeService& computer;
        Family<PricingEntity, Computed<std::vector<StorePrice>>>& storePrices;
        const TimeZoneDatabase& timeZones;
        AppLifecycle& lifecycle;
        Sleeper& sleeper;
        // Today's rates from the US dollar, for Google Play's top in each currency; none, or
        // rates that cannot be loaded, leave the top at the bound of any currency.
        ExchangeRateRepository* rates = nullptr;
    };

    // Everything in `sources` must outlive the controller.
    explicit AutomationSchedulerController(Sources sources);
    ~AutomationSchedulerController();
    AutomationSchedulerController(const AutomationSchedulerController&) = delete;
    AutomationSchedulerController& operator=(const AutomationSchedulerController&) = delete;

    // Starts a run of the due rules without waiting for it.
    void run();

    // Takes one due rule through the pipeline: one run record per rule and due time, one
    // entity, a change set, the rule's verdict, then the rule's next due time. Public so the
    // pipeline can be driven one rule at a time.
    [[nodiscard]] QCoro::Task<> evaluate(AutomationRule rule);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<AutomationAppOpenScheduler> runner_;
};

}  // namespace ferrolin
