#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "models/audit_log_change.h"
#include "models/audit_log_entry.h"
#include "models/pricing_enums.h"
#include "models/user_text.h"

// The lines of a recorded Google Play write that the user rolls back to their old prices, the
// same in the product's price history and in the change history.

namespace ferrolin {

// Why the rollback of the selection cannot start now, if it cannot.
enum class PriceRollbackGate {
    ready,
    notOffered,          // an App Store write, one still running, or one the store took nothing of
    nothingSelected,     // the button is disabled
    operationRunning,    // a write of the product runs: the button is disabled
    storePricesMissing,  // still loading or failed: the toast tells, nothing starts
};

// The toast of a gate that lets the button be pressed but stops the rollback, none otherwise.
[[nodiscard]] std::optional<UserText> priceRollbackGateMessage(PriceRollbackGate gate);

// Only a line the store took can go back: a rollback is offered for a Google Play write that
// ended with at least one line written, and only its written lines can be chosen (every one at
// the start). Codes are upper-cased.
class AuditRollbackSelection {
public:
    AuditRollbackSelection() = default;
    // `lines`: the lines of one product in the write, left-out ones too; `status` is the entry's.
    AuditRollbackSelection(const std::vector<AuditLogChange>& lines, AuditEntryStatus status, StorePlatform platform);

    [[nodiscard]] bool offered() const { return !selectable_.empty(); }
    [[nodiscard]] bool isSelectable(const AuditLogChange& change) const;
    [[nodiscard]] const std::set<std::string>& selection() const { return selection_; }
    [[nodiscard]] bool isSelected(const AuditLogChange& change) const;
    [[nodiscard]] bool allSelected() const;
    // A line that cannot be chosen stays as it is.
    void toggle(const AuditLogChange& change);
    // Clears a full selection, else selects every line that can be chosen.
    void toggleAll();
    // The selected lines in line order.
    [[nodiscard]] std::vector<AuditLogChange> selectedChanges() const;
    [[nodiscard]] UserText toggleAllLabel() const;
    [[nodiscard]] PriceRollbackGate gate(bool storePricesAvailable, bool operationRunning) const;

private:
    std::vector<AuditLogChange> selectable_;
    std::set<std::string> selection_;
};

}  // namespace ferrolin
