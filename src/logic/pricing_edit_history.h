#pragma once

#include <optional>
#include <vector>

#include "models/pricing_edit_snapshot.h"

// The undo history of one product's editor as a value, and the rules that change it. The
// controller in the state layer adds the debounce and the entity check.

namespace ferrolin {

struct PricingEditHistoryState {
    static constexpr int kMaxHistorySize = 50;

    std::vector<PricingEditSnapshot> history{};  // oldest first
    int currentIndex = -1;                       // -1 while the history is empty
    bool isRestoring = false;                    // from undo or redo until the editor applied it
    int maxHistorySize = kMaxHistorySize;

    // The entry at currentIndex, or null.
    [[nodiscard]] const PricingEditSnapshot* current() const;
    [[nodiscard]] bool canUndo() const { return currentIndex > 0; }
    [[nodiscard]] bool canRedo() const
    {
        return currentIndex >= 0 && currentIndex < static_cast<int>(history.size()) - 1;
    }

    bool operator==(const PricingEditHistoryState&) const = default;
};

// The state after recording `snapshot`: unchanged when its content equals the current entry's;
// otherwise the entries after the current one are dropped (the redo branch), the snapshot is
// appended, the oldest entries beyond maxHistorySize go, and it becomes current, not restoring.
[[nodiscard]] PricingEditHistoryState withRecorded(const PricingEditHistoryState& state,
                                                   const PricingEditSnapshot& snapshot);

// Whether `next` differs from `current` in continuous inputs only (the minimum base price, the
// smoothing exponent, the preferred ending), the capture time and the description aside; also
// true when nothing differs. Such changes arrive once per keystroke or drag step and are
// collected into one entry.
[[nodiscard]] bool onlyContinuousInputsChanged(const PricingEditSnapshot& current, const PricingEditSnapshot& next);

}  // namespace ferrolin
