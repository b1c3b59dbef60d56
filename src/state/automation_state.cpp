/*
 * Two controllers drive price automation. PendingChangeSetsController publishes the stored pending
 * change sets; before each read it marks unsettled overdue sets, and their runs, as expired.
 * AutomationSchedulerController gives AutomationAppOpenScheduler three callbacks, all served by
 * Impl: load the due rules, evaluate one rule, and report whether a store write is active.
 * Impl::evaluate turns the rule's due time into an idempotency key, skips a rule that already has
 * a run with that key, and records a start run. evaluateOutcome() then waits for the catalogue,
 * picks an entity in scope, computes prices, builds a change set and records the run's outcome.
 * Liveness tokens end a coroutine that resumes after its Impl has been destroyed.
 */
#include "state/automation_state.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "data/local_db/local_database_api.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/automation_rule_evaluator.h"
#include "logic/automation_time_service.h"
#include "logic/price_update_rows.h"
#include "logic/pricing_change_set_builder.h"
#include "logic/store_price_range.h"
#include "models/automation_evaluation_result.h"
#include "models/automation_rule.h"
#include "models/automation_run.h"
#include "models/pricing_entity_key.h"
#include "models/pricing_models.h"
#include "models/pricing_models_json.h"
#include "models/store_price.h"
#include "services/automation_app_open_scheduler.h"
#include "services/google/google_price_rules.h"
#include "services/pricing/exchange_rate_repository.h"
#include "services/pricing/ppp_compute_service.h"
#include "services/progress_service.h"
#include "state/computed.h"
#include "state/family.h"
#include "state/pricing_entities_controller.h"
#include "state/table_watch.h"

namespace ferrolin {

namespace {

// Expired, applied and rejected are final; expireOverdue() skips sets in these states, so a set
// that was applied or rejected in time is never turned into expired.
bool isSettled(PendingChangeSetStatus status)
{
    return status == PendingChangeSetStatus::expired || status == PendingChangeSetStatus::applied
        || status == PendingChangeSetStatus::rejected;
}

bool inRuleScope(const AutomationRule& rule, const PricingEntity& entity)
{
    switch (rule.scope) {
    case AutomationScope::entity:
        // A rule without an entity id never matches, whatever the entities.
        return rule.entityId && entity.id == *rule.entityId;
    case AutomationScope::connection:
        return rule.connectionId && entity.connectionId == rule.connectionId;
    case AutomationScope::app:
        // The app itself matches, and so does any entity whose id starts with the app id and "|".
        // For app "a1", "a1" and "a1|sub" match, but "a10" does not, because the separator is
        // required.
        return rule.appId && (entity.id == *rule.appId || entity.id.starts_with(*rule.appId + "|"));
    }
    return false;
}

// Store clients report alpha-3 (App Store) or alpha-2 (Google Play) codes; the change set keys
// by alpha-3. A later price of the same territory wins.
std::map<std::string, double> pricesByIso3(const std::vector<StorePrice>& prices)
{
    std::map<std::string, double> result;
    for (const auto& [code, price] : buildStorePriceByIso3Map(prices)) {
        // Only the amount is kept; the currency of the store price is dropped.
        result[code] = price.amount;
    }
    return result;
}

std::set<std::string> asSet(const std::vector<std::string>& values)
{
    // Duplicate codes collapse into one.
    return {values.begin(), values.end()};
}

}  // namespace

// Resumes the awaiting coroutine one turn after the source's next change, outside its emit.
struct NextCatalogueChange {
    const Observable* source;
    [[nodiscard]] bool await_ready() const noexcept { return false; }
    // The connection is single-shot, so the handle is resumed once. Because the source is the
    // connection's context object, the connection is dropped if the source is destroyed before it
    // emits.
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QObject::connect(
            source, &Observable::changed, source,
            [source = source, handle] { afterFrame(source, [handle] { handle.resume(); }); }, Qt::SingleShotConnection);
    }
    void await_resume() const noexcept { }
};

// ---- Pending change sets -----------------------------------------------------------------------

PendingChangeSetsController::PendingChangeSetsController(LocalDatabaseApi& database, const Clock& now)
    : AsyncStateController("PendingChangeSetsController")
    , database_(database)
    , now_(now)
{
    reloadOnWrite(database_, {DatabaseTable::pendingChangeSets}, this, [this] { invalidate(); });
}

QCoro::Task<> PendingChangeSetsController::load()
{
    // Expiry runs inside the read, so the list that is published already shows the sets just
    // expired, and a failure in either step becomes the error state.
    publishRead([this] {
        expireOverdue();
        return database_.loadPendingChangeSets();
    });
    co_return;
}

void PendingChangeSetsController::expireOverdue()
{
    const DateTime now = now_.now();
    // Each set is taken by value, so its status can be changed and saved without touching the list
    // being walked.
    for (PendingChangeSet pending : database_.loadPendingChangeSets()) {
        // Written as not-less-than, so a set whose expiresAt equals now is not yet overdue.
        if (!(pending.expiresAt < now) || isSettled(pending.status)) {
            continue;
        }
        pending.status = PendingChangeSetStatus::expired;
        database_.savePendingChangeSet(pending);
        // Only the run with the set's runId is marked expired, and the search stops at the first
        // match; if no run matches, only the set itself is expired.
        for (AutomationRun run : database_.loadAutomationRuns(pending.ruleId)) {
            if (run.id != pending.runId) {
                continue;
            }
            run.status = AutomationRunStatus::expired;
            run.safeErrorCode = kApprovalExpiredCode;
            run.completedAt = now;
            database_.saveAutomationRun(run);
            break;
        }
    }
}

// ---- The scheduler's pipeline ------------------------------------------------------------------

struct AutomationSchedulerController::Impl {
    // times is built from the member sources, which already holds the moved-in value because it is
    // declared before times; reordering these members would hand times a moved-from object.
    explicit Impl(Sources given)
        : sources(std::move(given))
        , times(sources.timeZones)
    { }

    [[nodiscard]] DateTime now() const { return sources.now.now(); }

    // A rule's schedule moves on whatever happened to its run, so a failing rule waits for its
    // next due time instead of failing again at every start.
    void advanceSchedule(AutomationRule rule) noexcept
    {
        // Everything sits in the try because the method is noexcept: an escaping exception would
        // terminate the program.
        try {
            const DateTime evaluatedAt = now();
            // The next due time is counted from the moment of evaluation, not from the old due
            // time, so a rule evaluated late is scheduled forward from now.
            rule.nextEvaluationAt
                = times.nextEvaluation(evaluatedAt, rule.cadence, rule.localTimeMinutes, rule.timezoneId);
            rule.lastEvaluatedAt = evaluatedAt;
            sources.database.upsertAutomationRule(rule);
        } catch (...) {
            // The next run tries again; a failure here must not undo the recorded outcome.
        }
    }

    // Right after start-up the catalogue may still be seeding from its local copy; a rule
    // due then is judged against the seeded catalogue, not against nothing.
    QCoro::Task<std::vector<PricingEntity>> settledCatalogue()
    {
        const Liveness::Token alive = liveness.token();
        // This is a loop because the next change may still be a loading state; each wake checks
        // the state again.
        while (sources.catalogue.state().isLoading()) {
            co_await NextCatalogueChange{&sources.catalogue};
            alive.check();
        }
        // An error state gives an empty list, which evaluateOutcome() reports as scope_not_found.
        const std::vector<PricingEntity>* entities = sources.catalogue.state().dataOrNull();
        co_return entities != nullptr ? *entities : std::vector<PricingEntity>{};
    }

    QCoro::Task<std::vector<StorePrice>> storePricesOf(PricingEntity entity)
    {
        auto handle = sources.storePrices.watch(entity);
        std::vector<StorePrice> prices = co_await handle->future();
        co_return prices;
    }

    // Units of each currency one US dollar buys today; none when they cannot be loaded, which
    // only leaves Google Play's top at the bound of any currency.
    QCoro::Task<std::map<std::string, double>> googleRangeRates()
    {
        std::map<std::string, double> usdRates;
        // Without a rate repository the map stays empty.
        if (sources.rates == nullptr) {
            co_return usdRates;
        }
        try {
            usdRates = co_await sources.rates->loadRates("USD");
        } catch (const OwnerDestroyedError&) {
            throw;
        } catch (const std::exception& error) {
            logWarning("AutomationScheduler", "No US dollar rates for Google Play's price range: " + errorText(error));
        }
        co_return usdRates;
    }

    // Steps from the entity to the recorded outcome; throws on any failure.
    QCoro::Task<bool> evaluateOutcome(AutomationRule rule, AutomationRun run)
    {
        const Liveness::Token alive = liveness.token();
        std::vector<PricingEntity> matches = co_await settledCatalogue();
        alive.check();
        std::erase_if(matches, [&](const PricingEntity& entity) { return !inRuleScope(rule, entity); });
        if (matches.empty()) {
            throw StateError("scope_not_found");
        }
        // When several entities match, the lowest id wins, so the same catalogue always gives the
        // same entity. For an app scope, "a1" wins over "a1|sub", because a prefix sorts first.
        const PricingEntity entity = *std::min_element(
            matches.begin(), matches.end(), [](const PricingEntity& a, const PricingEntity& b) { return a.id < b.id; });

        // The snapshot must hold an "options" object; the strategy key falls back to "ppp" when
        // "key" is absent or is not a string.
        const auto options = rule.strategySnapshot.find("options");
        if (options == rule.strategySnapshot.end() || !options->second.is_object()) {
            throw StateError("strategy_options_missing");
        }
        const PricingOptions pricingOptions = pricingOptionsFromJson(options->second);
        const auto keyEntry = rule.strategySnapshot.find("key");
        const std::string strategyKey = keyEntry != rule.strategySnapshot.end() && keyEntry->second.is_string()
            ? keyEntry->second.get<std::string>()
            : std::string("ppp");

        const PricingComputation computation = co_await sources.computer.compute(strategyKey, entity, pricingOptions);
        alive.check();
        const std::vector<StorePrice> prices = co_await storePricesOf(entity);
        alive.check();

        const DateTime current = now();
        PricingChangeSetBuildRequest request;
        request.connectionId = entity.connectionId;
        request.currentPrices = pricesByIso3(prices);
        request.entityId = entity.id;
        request.entityKey = pricingEntityKey(entity);
        request.entityType = entity.type;
        // The change set id comes from the run id, which comes from the idempotency key, so one
        // due time gives one change set id.
        request.id = "change-set::" + run.id;
        request.now = current;
        request.options = pricingOptions;
        request.platform = entity.platform;
        request.strategyKey = strategyKey;
        request.allowedTerritories = asSet(rule.allowedTerritories);
        request.excludedTerritories = asSet(rule.excludedTerritories);
        request.minimumPrice = rule.minimumPrice;
        request.policy = rule.riskPolicy;
        // App Store prices are points of their ladders; a Google Play price is checked against the
        // store's range in its currency, its top at today's rate as the editor and bulk reviews
        // take it (without a rate: the bound of any currency).
        if (entity.platform == StorePlatform::google) {
            const std::map<std::string, double> usdRates = co_await googleRangeRates();
            alive.check();
            for (const TerritoryPricing& row : computation.rows) {
                // Territory codes are uppercased; insert_or_assign lets a later row of the same
                // territory replace an earlier one.
                request.priceRanges.insert_or_assign(
                    toUpperAscii(row.iso3Code),
                    googlePlayPriceRange(row.currencyCode, usdRateOf(usdRates, row.currencyCode)));
            }
        }
        const PricingChangeSet changeSet = PricingChangeSetBuilder().build(computation, request);

        // The drift counts only when it is a number; competitorChanged is true only for a stored
        // boolean true.
        std::optional<double> observedDrift;
        if (const auto drift = rule.strategySnapshot.find("observedDriftPercent");
            drift != rule.strategySnapshot.end() && drift->second.is_number()) {
            observedDrift = drift->second.get<double>();
        }
        const auto competitor = rule.strategySnapshot.find("competitorChanged");
        const bool competitorChanged = competitor != rule.strategySnapshot.end() && competitor->second.is_boolean()
            && competitor->second.get<bool>();
        const AutomationEvaluationResult result
            = AutomationRuleEvaluator().evaluate(rule, entity, changeSet, current, observedDrift, competitorChanged);

        bool succeeded = true;
        // There are three outcomes. A ready change set is saved for review and leaves the run
        // awaiting approval, which counts as success. A block fails the run with the risk code.
        // Any other result marks the run succeeded.
        if (const auto* ready = std::get_if<AutomationChangeSetReady>(&result)) {
            PendingChangeSet pending;
            pending.id = ready->changeSet.id;
            pending.ruleId = rule.id;
            pending.runId = run.id;
            pending.changeSet = ready->changeSet;
            pending.status = PendingChangeSetStatus::awaitingReview;
            pending.createdAt = current;
            // The set expires one approval window after it was created; after that,
            // expireOverdue() marks it expired.
            pending.expiresAt = current.addSeconds(kApprovalWindowSeconds);
            // The pending set is saved before the run; if this save throws, the run is not saved
            // here, and evaluate() records it as failed instead.
            sources.database.savePendingChangeSet(pending);
            run.status = AutomationRunStatus::awaitingApproval;
            run.changeSetId = pending.id;
        } else if (std::holds_alternative<AutomationBlocked>(result)) {
            run.status = AutomationRunStatus::failed;
            run.safeErrorCode = kRiskBlockedCode;
            succeeded = false;
        } else {
            run.status = AutomationRunStatus::succeeded;
        }
        run.completedAt = now();
        sources.database.saveAutomationRun(run);
        co_return succeeded;
    }

    QCoro::Task<> evaluate(AutomationRule rule)
    {
        const Liveness::Token alive = liveness.token();
        const DateTime started = now();
        // An unscheduled rule is due now. The key joins the rule and its due time, so a second
        // start for the same due time finds the earlier run.
        const DateTime due = rule.nextEvaluationAt ? rule.nextEvaluationAt->toUtc() : started;
        const std::string key = AutomationTimeService::idempotencyKey(rule, due);

        const std::vector<AutomationRun> runs = sources.database.loadAutomationRuns(rule.id);
        if (std::any_of(runs.begin(), runs.end(),
                        [&](const AutomationRun& run) { return run.idempotencyKey == key; })) {
            // The schedule still moves on, so a rule whose run already exists stops being due.
            advanceSchedule(rule);
            co_return;
        }

        AutomationRun run;
        run.id = "run::" + key;
        run.ruleId = rule.id;
        run.idempotencyKey = key;
        run.scheduledFor = due;
        run.startedAt = started;
        run.status = AutomationRunStatus::evaluating;
        try {
            // The start record is saved before any work, so the key is taken even if the
            // evaluation fails afterwards.
            sources.database.saveAutomationRun(run);
        } catch (...) {
            // Without its start record the run never happened: the rule stays due.
            co_return;
        }

        const std::string operationId = "automation::" + run.id;
        ProgressStartOptions background;
        background.isForeground = false;
        sources.progress.startOperation(operationId, rule.name, background);

        bool failed = false;
        bool succeeded = false;
        try {
            succeeded = co_await evaluateOutcome(rule, run);
        } catch (...) {
            failed = true;
            // If the Impl was destroyed while the coroutine waited, it leaves at once without
            // touching the database, progress or schedule, because they are gone.
            if (!alive.alive()) {
                co_return;
            }
        }
        if (failed) {
            // Recording the failure is best effort; the progress report and the schedule advance
            // still follow if it throws.
            try {
                run.status = AutomationRunStatus::failed;
                run.safeErrorCode = kEvaluationFailedCode;
                run.completedAt = now();
                sources.database.saveAutomationRun(run);
            } catch (...) { }
            sources.progress.completeOperation(operationId, false);
            advanceSchedule(rule);
            co_return;
        }
        // succeeded is false for a blocked outcome, so the progress report shows a failure even
        // though the run was recorded normally.
        sources.progress.completeOperation(operationId, succeeded);
        advanceSchedule(rule);
    }

    Sources sources;
    AutomationTimeService times;
    Liveness liveness{"AutomationSchedulerController"};
};

AutomationSchedulerController::AutomationSchedulerController(Sources sources)
    : impl_(std::make_unique<Impl>(std::move(sources)))
{
    // The callbacks capture the Impl pointer rather than this, so they reach the same Impl that
    // the public evaluate() uses.
    Impl* impl = impl_.get();
    runner_ = std::make_unique<AutomationAppOpenScheduler>(
        [impl] { return impl->sources.database.loadAutomationRules(impl->now()); },
        [impl](AutomationRule rule) { return impl->evaluate(std::move(rule)); },
        [impl] { return impl->sources.progress.isStoreWriteActive(); }, impl->sources.lifecycle, impl->sources.sleeper,
        impl->sources.now);
}

AutomationSchedulerController::~AutomationSchedulerController() = default;

void AutomationSchedulerController::run()
{
    // The due-rule pass starts without being awaited; spawn is given the runner to own the task
    // and a label for its logs.
    spawn(runner_.get(), runner_->runDueRules(), "running automation");
}

QCoro::Task<> AutomationSchedulerController::evaluate(AutomationRule rule)
{
    return impl_->evaluate(std::move(rule));
}

}  // namespace ferrolin
