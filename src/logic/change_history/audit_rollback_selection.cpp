/*
 * Keeps which written lines of one finished Google Play write the user has chosen to roll back,
 * with choices keyed by upper-cased country code. The constructor fills the selectable lines and
 * selects every one of them. toggle and toggleAll change only the code set, and selectedChanges,
 * the label and gate read it back. Lines are compared by code alone, so two lines with the same
 * code act as one.
 */
#include "logic/change_history/audit_rollback_selection.h"

#include <algorithm>
#include <iterator>

#include "foundation/text.h"
#include "logic/change_history/write_outcome.h"

namespace ferrolin {

std::optional<UserText> priceRollbackGateMessage(PriceRollbackGate gate)
{
    // Only storePricesMissing lets the button be pressed yet stops the rollback, so it alone has a
    // toast.
    if (gate == PriceRollbackGate::storePricesMissing) {
        return UserText{"pricing.store_prices_loading", {}};
    }
    return std::nullopt;
}

AuditRollbackSelection::AuditRollbackSelection(const std::vector<AuditLogChange>& lines, AuditEntryStatus status,
                                               StorePlatform platform)
{
    // Any other platform or status leaves both members empty, so offered() is false and gate
    // returns notOffered.
    if (platform != StorePlatform::google || status != AuditEntryStatus::done) {
        return;
    }
    for (const AuditLogChange& change : lines) {
        const std::string code = toUpperAscii(change.countryCode);
        // Lines the store did not take are left out entirely, so they can never be toggled or
        // selected.
        if (change.outcome.isWritten()) {
            selectable_.push_back(change);
            selection_.insert(code);
        }
    }
}

bool AuditRollbackSelection::isSelectable(const AuditLogChange& change) const
{
    const std::string code = toUpperAscii(change.countryCode);
    return std::ranges::any_of(selectable_,
                               [&code](const AuditLogChange& line) { return toUpperAscii(line.countryCode) == code; });
}

bool AuditRollbackSelection::isSelected(const AuditLogChange& change) const
{
    return selection_.contains(toUpperAscii(change.countryCode));
}

bool AuditRollbackSelection::allSelected() const
{
    // With nothing selectable this is false, so the toggle-all label then reads select-all.
    return !selectable_.empty() && selection_.size() == selectable_.size();
}

void AuditRollbackSelection::toggle(const AuditLogChange& change)
{
    if (!isSelectable(change)) {
        return;
    }
    const std::string code = toUpperAscii(change.countryCode);
    // erase returns 0 when the code was not selected, and only then is it inserted.
    if (!selection_.erase(code)) {
        selection_.insert(code);
    }
}

void AuditRollbackSelection::toggleAll()
{
    if (allSelected()) {
        selection_.clear();
        return;
    }
    for (const AuditLogChange& change : selectable_) {
        selection_.insert(toUpperAscii(change.countryCode));
    }
}

std::vector<AuditLogChange> AuditRollbackSelection::selectedChanges() const
{
    std::vector<AuditLogChange> selected;
    // Iterates selectable_ rather than the code set, so the result keeps the constructor's line
    // order.
    std::ranges::copy_if(selectable_, std::back_inserter(selected),
                         [this](const AuditLogChange& change) { return isSelected(change); });
    return selected;
}

UserText AuditRollbackSelection::toggleAllLabel() const
{
    return UserText{allSelected() ? "feature_ux.pricing_editor.clear_all" : "feature_ux.pricing_editor.select_all", {}};
}

PriceRollbackGate AuditRollbackSelection::gate(bool storePricesAvailable, bool operationRunning) const
{
    // The checks run in this order so that storePricesMissing, the only gate with a toast, comes
    // up only when everything else would allow the rollback.
    if (!offered()) {
        return PriceRollbackGate::notOffered;
    }
    if (selection_.empty()) {
        return PriceRollbackGate::nothingSelected;
    }
    if (operationRunning) {
        return PriceRollbackGate::operationRunning;
    }
    return storePricesAvailable ? PriceRollbackGate::ready : PriceRollbackGate::storePricesMissing;
}

}  // namespace ferrolin
