/*
 * Keeps the undo history as a value: current reads the entry at currentIndex, withRecorded returns
 * a new state with a snapshot appended, and onlyContinuousInputsChanged compares two snapshots.
 * Entries are compared by contentFingerprint only.
 */
#include "logic/pricing_edit_history.h"

#include <algorithm>
#include <cstddef>

namespace ferrolin {

const PricingEditSnapshot* PricingEditHistoryState::current() const
{
    // Both bounds are checked, so -1 on an empty history and any stale index give null.
    if (currentIndex < 0 || currentIndex >= static_cast<int>(history.size())) {
        return nullptr;
    }
    return &history[static_cast<std::size_t>(currentIndex)];
}

PricingEditHistoryState withRecorded(const PricingEditHistoryState& state, const PricingEditSnapshot& snapshot)
{
    const PricingEditSnapshot* current = state.current();
    if (current != nullptr && current->contentFingerprint() == snapshot.contentFingerprint()) {
        // The state, isRestoring included, comes back untouched.
        return state;
    }
    PricingEditHistoryState next = state;
    if (state.canRedo()) {
        // With 5 entries and currentIndex 2, the history is cut to 3 before the append.
        next.history.resize(static_cast<std::size_t>(state.currentIndex) + 1);
    }
    next.history.push_back(snapshot);
    // A maxHistorySize of 0 or less acts as 1; with 50 and 51 entries, the single oldest entry is
    // erased.
    const auto limit = static_cast<std::size_t>(std::max(state.maxHistorySize, 1));
    if (next.history.size() > limit) {
        next.history.erase(next.history.begin(),
                           next.history.begin() + static_cast<std::ptrdiff_t>(next.history.size() - limit));
    }
    next.currentIndex = static_cast<int>(next.history.size()) - 1;
    next.isRestoring = false;
    return next;
}

bool onlyContinuousInputsChanged(const PricingEditSnapshot& current, const PricingEditSnapshot& next)
{
    // Copies the continuous inputs and metadata of `next` into `current`, so any remaining
    // fingerprint difference lies outside them.
    PricingEditSnapshot candidate = current;
    candidate.options.minBasePrice = next.options.minBasePrice;
    candidate.options.smoothingExponent = next.options.smoothingExponent;
    candidate.options.preferredEnding = next.options.preferredEnding;
    candidate.capturedAt = next.capturedAt;
    candidate.descriptionCode = next.descriptionCode;
    candidate.descriptionArgs = next.descriptionArgs;
    return candidate.contentFingerprint() == next.contentFingerprint();
}

}  // namespace ferrolin
