#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "logic/pricing_edit_history.h"
#include "services/support/task_helpers.h"
#include "state/observable.h"

namespace ferrolin {

class Sleeper;

// The undo history of one product's editor. The editor hands it a snapshot after every settled
// change (recordEditorChange) and applies the snapshots undo() and redo() return, then calls
// finishRestore(). Changes of continuous inputs wait kDebounce after the last one, so a typed
// or dragged value becomes one entry. Snapshots of another product, and any snapshot while a
// restore is being applied, are ignored.
//
//     auto history = scope.pricingEditHistoryProvider().watch(entityKey);
//     history->recordEditorChange(snapshot);
//     if (std::optional<PricingEditSnapshot> previous = history->undo()) { apply(*previous); }
class PricingEditHistoryController : public Observable {
public:
    static constexpr std::chrono::milliseconds kDebounce{300};

    // The sleeper is not owned and must outlive the controller.
    PricingEditHistoryController(std::string entityKey, Sleeper& sleeper, QObject* parent = nullptr);

    [[nodiscard]] const PricingEditHistoryState& state() const { return state_; }
    [[nodiscard]] const std::string& entityKey() const { return entityKey_; }
    // Whether a debounced snapshot waits to be recorded.
    [[nodiscard]] bool hasPendingChange() const { return debounced_.has_value(); }

    // The first snapshot starts the history; a change of continuous inputs only is debounced;
    // anything else is recorded at once.
    void recordEditorChange(const PricingEditSnapshot& snapshot);
    // Records the snapshot when the history is empty.
    void recordInitial(const PricingEditSnapshot& snapshot);
    // Drops a waiting debounced snapshot (the new one contains its value) and records this one.
    void recordImmediate(const PricingEditSnapshot& snapshot);
    // Makes the snapshot the waiting one and restarts the wait.
    void recordDebounced(const PricingEditSnapshot& snapshot);
    // Records the waiting snapshot now, if there is one.
    void flushDebounced();
    // Records a waiting snapshot first, so the last typed value is never lost; then moves to
    // the entry before (or after) and returns it, or returns none at the end of the history.
    [[nodiscard]] std::optional<PricingEditSnapshot> undo();
    [[nodiscard]] std::optional<PricingEditSnapshot> redo();
    // The editor applied the restored snapshot: recording is on again.
    void finishRestore();
    // Starts the history again from this one snapshot (after a draft is continued or the
    // store took the prices), even while a restore is applied.
    void replaceWithCanonical(const PricingEditSnapshot& snapshot);

private:
    [[nodiscard]] bool accepts(const PricingEditSnapshot& snapshot, bool allowWhileRestoring = false) const;
    void record(const PricingEditSnapshot& snapshot);
    void cancelDebounce();
    std::optional<PricingEditSnapshot> restore(int index);
    void setState(PricingEditHistoryState state);
    // Waits kDebounce and flushes, unless the wait was restarted or cancelled meanwhile.
    QCoro::Task<> flushAfterDebounce(std::uint64_t wait);

    std::string entityKey_;
    Sleeper& sleeper_;
    PricingEditHistoryState state_;
    std::optional<PricingEditSnapshot> debounced_;
    // Numbers the debounce waits; a wait whose number is no longer current does nothing.
    std::uint64_t wait_ = 0;
    Liveness liveness_{"PricingEditHistoryController"};  // last, so that it dies first
};

}  // namespace ferrolin
