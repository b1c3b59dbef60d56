/*
 * Holds the undo state of one entity plus at most one waiting debounced snapshot.
 * recordEditorChange sorts each snapshot into initial, debounced or immediate recording; a
 * debounced one starts a numbered wait on the sleeper, and only a wait whose number is still
 * current records it. Undo and redo first flush the waiting snapshot, then restore a neighbouring
 * entry with isRestoring set, during which record() refuses snapshots until finishRestore().
 * setState emits changed() only when the state differs.
 */
#include "state/pricing_edit_history_controller.h"

#include "services/support/sleeper.h"

namespace ferrolin {

PricingEditHistoryController::PricingEditHistoryController(std::string entityKey, Sleeper& sleeper, QObject* parent)
    : Observable(parent)
    , entityKey_(std::move(entityKey))
    , sleeper_(sleeper)
{ }

bool PricingEditHistoryController::accepts(const PricingEditSnapshot& snapshot, bool allowWhileRestoring) const
{
    // The snapshot must be for this entity; during a restore only a caller passing
    // allowWhileRestoring gets through.
    return snapshot.entityKey == entityKey_ && (allowWhileRestoring || !state_.isRestoring);
}

void PricingEditHistoryController::setState(PricingEditHistoryState state)
{
    // An equal state emits nothing, so watchers only wake on real changes.
    if (state == state_) {
        return;
    }
    state_ = std::move(state);
    emit changed();
}

void PricingEditHistoryController::record(const PricingEditSnapshot& snapshot)
{
    if (accepts(snapshot)) {
        setState(withRecorded(state_, snapshot));
    }
}

void PricingEditHistoryController::cancelDebounce()
{
    // Bumping the counter makes any sleeping wait stale, so it will not flush afterwards.
    ++wait_;
    debounced_.reset();
}

void PricingEditHistoryController::recordEditorChange(const PricingEditSnapshot& snapshot)
{
    const PricingEditSnapshot* current = state_.current();
    if (current == nullptr) {
        recordInitial(snapshot);
    } else if (onlyContinuousInputsChanged(*current, snapshot)) {
        recordDebounced(snapshot);
    } else {
        recordImmediate(snapshot);
    }
}

void PricingEditHistoryController::recordInitial(const PricingEditSnapshot& snapshot)
{
    // Once any entry exists, later calls are ignored.
    if (state_.history.empty()) {
        record(snapshot);
    }
}

void PricingEditHistoryController::recordImmediate(const PricingEditSnapshot& snapshot)
{
    // Dropping the waiting snapshot first keeps its wait from recording an older value after this
    // one.
    cancelDebounce();
    record(snapshot);
}

void PricingEditHistoryController::recordDebounced(const PricingEditSnapshot& snapshot)
{
    // A refused snapshot neither replaces the waiting one nor restarts the wait.
    if (!accepts(snapshot)) {
        return;
    }
    debounced_ = snapshot;
    // Each call starts a new numbered wait; three keystrokes start waits 1, 2 and 3, and only wait
    // 3 still finds wait_ equal and flushes.
    spawn(this, flushAfterDebounce(++wait_), "PricingEditHistoryController.debounce");
}

QCoro::Task<> PricingEditHistoryController::flushAfterDebounce(std::uint64_t wait)
{
    // The token lets the wait end quietly if the controller was destroyed during the sleep.
    const Liveness::Token alive = liveness_.token();
    co_await sleeper_.sleep(kDebounce);
    if (alive.alive() && wait == wait_) {
        flushDebounced();
    }
}

void PricingEditHistoryController::flushDebounced()
{
    // Taken out before cancelDebounce() resets the slot and stales any pending wait.
    std::optional<PricingEditSnapshot> waiting = std::move(debounced_);
    cancelDebounce();
    if (waiting) {
        record(*waiting);
    }
}

std::optional<PricingEditSnapshot> PricingEditHistoryController::restore(int index)
{
    PricingEditHistoryState next = state_;
    next.currentIndex = index;
    // isRestoring makes record() refuse snapshots until finishRestore(), so applying the returned
    // entry is not recorded as a new edit.
    next.isRestoring = true;
    setState(std::move(next));
    return *state_.current();
}

std::optional<PricingEditSnapshot> PricingEditHistoryController::undo()
{
    // Flushing may add an entry, so the check below sees the last typed value as the current
    // entry.
    flushDebounced();
    if (!state_.canUndo()) {
        return std::nullopt;
    }
    return restore(state_.currentIndex - 1);
}

std::optional<PricingEditSnapshot> PricingEditHistoryController::redo()
{
    flushDebounced();
    if (!state_.canRedo()) {
        return std::nullopt;
    }
    return restore(state_.currentIndex + 1);
}

void PricingEditHistoryController::finishRestore()
{
    if (state_.isRestoring) {
        PricingEditHistoryState next = state_;
        next.isRestoring = false;
        setState(std::move(next));
    }
}

void PricingEditHistoryController::replaceWithCanonical(const PricingEditSnapshot& snapshot)
{
    // Any waiting snapshot is dropped even when this snapshot is refused.
    cancelDebounce();
    if (!accepts(snapshot, true)) {
        return;
    }
    PricingEditHistoryState next = state_;
    // The history shrinks to this one entry; isRestoring is left as it was.
    next.history = {snapshot};
    next.currentIndex = 0;
    setState(std::move(next));
}

}  // namespace ferrolin
