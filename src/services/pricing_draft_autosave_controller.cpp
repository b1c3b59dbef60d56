/*
 * Implements the debounced draft save. schedule compares each snapshot's fingerprint with the
 * baseline and either clears the pending snapshot and timer or stores the snapshot and restarts
 * the timer. The timer task, lifecycle changes and dispose all lead into flush, which writes the
 * pending snapshot through the database. Timers are generation numbers: an older sleeping task
 * finds a different active number and ends without writing. Background flushes go through
 * flushReportingFailure, so their failures become log entries instead of exceptions.
 */
#include "services/pricing_draft_autosave_controller.h"

#include <exception>
#include <utility>

#include "data/local_db/local_database_api.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "services/support/error_logger.h"
#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

PricingDraftAutosaveController::PricingDraftAutosaveController(LocalDatabaseApi& database, PricingEntity entity,
                                                               std::string entityKey, AppLifecycle& lifecycle,
                                                               Sleeper& sleeper, const Clock& clock,
                                                               ErrorLogger& errorLogger, QObject* parent)
    : QObject(parent)
    , database_(database)
    , entity_(std::move(entity))
    , entityKey_(std::move(entityKey))
    , sleeper_(sleeper)
    , clock_(clock)
    , errorLogger_(errorLogger)
{
    // The connection is kept so that dispose can cut it. With `this` as the context object, Qt
    // also drops it when the controller is destroyed.
    lifecycleConnection_ = connect(&lifecycle, &AppLifecycle::stateChanged, this,
                                   &PricingDraftAutosaveController::didChangeAppLifecycleState);
}

void PricingDraftAutosaveController::setInitial(const PricingEditSnapshot& snapshot)
{
    if (!baseline_) {
        baseline_ = snapshot.contentFingerprint();
    }
}

void PricingDraftAutosaveController::schedule(const PricingEditSnapshot& snapshot)
{
    if (disposed_ || snapshot.entityKey != entityKey_) {
        return;
    }
    std::string fingerprint = snapshot.contentFingerprint();
    if (!baseline_) {
        baseline_ = fingerprint;
    }
    // Editing back to the starting state, for example typing a price and then undoing it, writes
    // nothing. A draft already stored from an earlier save stays as it is.
    if (fingerprint == *baseline_) {
        pending_.reset();
        cancelTimer();
        return;
    }
    pending_ = snapshot;
    restartTimer();
}

QCoro::Task<> PricingDraftAutosaveController::flush()
{
    // The timer is cancelled first, so a task still sleeping finds no active timer and does not
    // write a second time.
    cancelTimer();
    // Taking the snapshot out empties pending_, so a second flush with nothing new returns at
    // once.
    std::optional<PricingEditSnapshot> snapshot = std::exchange(pending_, std::nullopt);
    if (disposed_ || !snapshot) {
        co_return;
    }
    const DateTime now = clock_.now().toUtc();
    const DateTime createdAt = draftCreatedAt_.value_or(now);
    try {
        database_.upsertPricingDraft(draftOf(*snapshot, createdAt, now));
    } catch (...) {
        // A passing database failure must not lose the last edit: the next flush tries again.
        if (!pending_) {
            pending_ = std::move(snapshot);
        }
        throw;
    }
    // The creation time is fixed only after a successful write, so a failed first write leaves it
    // to the next attempt.
    draftCreatedAt_ = createdAt;
}

QCoro::Task<> PricingDraftAutosaveController::deleteAfterSuccessfulApply()
{
    pending_.reset();
    cancelTimer();
    // The id matches the one draftOf builds, "draft::" plus the entity key.
    database_.deletePricingDraft("draft::" + entityKey_);
    baseline_.reset();
    co_return;
}

void PricingDraftAutosaveController::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (state != AppLifecycleState::resumed) {
        // Not awaited: the lifecycle slot returns at once, and the flush runs as a task tied to
        // this object.
        spawn(this, flushReportingFailure(), "PricingDraftAutosaveController.didChangeAppLifecycleState");
    }
}

QCoro::Task<> PricingDraftAutosaveController::dispose()
{
    if (disposed_) {
        co_return;
    }
    // The token is taken before awaiting, because the controller may be destroyed while flush is
    // suspended. Members are touched afterwards only while it still lives. The failure is rethrown
    // last, so teardown happens even when the write fails.
    const Liveness::Token alive = liveness_.token();
    std::exception_ptr failure;
    try {
        co_await flush();
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.alive()) {
        disposed_ = true;
        disconnect(lifecycleConnection_);
        cancelTimer();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

PricingDraft PricingDraftAutosaveController::draftOf(const PricingEditSnapshot& snapshot, const DateTime& createdAt,
                                                     const DateTime& updatedAt) const
{
    return PricingDraft{.id = "draft::" + entityKey_,
                        .entityKey = entityKey_,
                        .platform = entity_.platform,
                        .connectionId = entity_.connectionId,
                        .entityId = entity_.id,
                        .entityType = entity_.type,
                        .snapshot = snapshot,
                        .schemaVersion = 1,
                        .createdAt = createdAt,
                        .updatedAt = updatedAt};
}

void PricingDraftAutosaveController::restartTimer()
{
    // For example, if lastTimer_ is 3, this timer becomes 4. A task still sleeping with 3 then
    // sees 4 as active and returns.
    const std::uint64_t timer = ++lastTimer_;
    activeTimer_ = timer;
    spawn(this, flushWhenDue(timer), "PricingDraftAutosaveController.schedule");
}

QCoro::Task<> PricingDraftAutosaveController::flushWhenDue(std::uint64_t timer)
{
    const Liveness::Token alive = liveness_.token();
    co_await sleeper_.sleep(kDebounceDelay);
    // A controller that is gone has nothing to flush; ending quietly keeps the spawned task from
    // reporting it as a failure.
    if (!alive.alive() || activeTimer_ != timer) {
        co_return;
    }
    co_await flushReportingFailure();
}

QCoro::Task<> PricingDraftAutosaveController::flushReportingFailure()
{
    // The logger outlives the controller, which may be gone once the flush has been awaited.
    ErrorLogger& logger = errorLogger_;
    std::optional<std::string> failure;
    try {
        co_await flush();
    } catch (...) {
        // The exception is turned into text here, because co_await is not allowed inside a catch
        // handler. The logging is awaited after it.
        failure = errorText(std::current_exception());
    }
    if (failure) {
        co_await logger.logError(std::move(*failure), std::nullopt, std::string(kErrorContext), {},
                                 ErrorCategory::general, ErrorSeverity::error);
    }
}

}  // namespace ferrolin
