#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "logic/change_history/audit_lookup.h"
#include "logic/change_history/audit_rollback_selection.h"
#include "logic/change_history/write_outcome.h"
#include "logic/message_translator.h"
#include "logic/territory_names.h"
#include "models/audit_log_entry.h"
#include "models/audit_log_export_row.h"
#include "models/pricing_entity.h"
#include "models/user_text.h"

// The editor's price-history card and the details of one of its entries: which pushes touched
// the product, what their rows say, the CSV download and the gate of a Google Play rollback.

namespace ferrolin {

// One audit entry with the changes of the edited product, in their stored order, and the
// product's territories the user left out of that write.
struct PriceHistoryItem {
    AuditLogEntry entry{};
    std::vector<AuditLogChange> changes{};
    std::vector<AuditLogChange> leftOut{};

    bool operator==(const PriceHistoryItem&) const = default;
};

inline constexpr std::size_t kPriceHistoryRowLimit = 6;

// The entries (in the given order, newest first) that hold a change of `entityId`, at most
// `limit` of them.
[[nodiscard]] std::vector<PriceHistoryItem> priceHistoryItems(const std::vector<AuditLogEntry>& entries,
                                                              const std::string& entityId,
                                                              std::size_t limit = kPriceHistoryRowLimit);

// A change whose price did not move counts as neither, nor does a created one (it has no old
// price to rise from).
struct PriceMoveCounts {
    int increases = 0;
    int decreases = 0;

    bool operator==(const PriceMoveCounts&) const = default;
};
[[nodiscard]] PriceMoveCounts priceMoveCounts(const std::vector<AuditLogChange>& changes);

// The outcome of the product's lines in the entry of a write.
[[nodiscard]] WriteOutcome priceHistoryOutcome(const PriceHistoryItem& item);

// One row of the card.
struct PriceHistoryRow {
    // A write's entry is listed before the store answers, and one a closed program left behind
    // has no known outcome: neither is a failure; nor is a write the store took in part.
    WriteOutcomeKind outcome = WriteOutcomeKind::allWritten;
    WriteOutcomeTone tone = WriteOutcomeTone::success;
    UserText badge{};  // the outcome's badge
    // The number of the product's changes; of a write not taken whole and read back, how many of
    // them ended in each state (writeOutcomeCountTexts), shown joined by kCountPartSeparator.
    std::vector<UserText> title{};
    // The short date-time, then the increases and the decreases when there are any, " · "
    // between them.
    std::string caption{};
    std::string accessibleLabel{};  // the title, ", " and the short date-time

    bool operator==(const PriceHistoryRow&) const = default;
};
[[nodiscard]] PriceHistoryRow priceHistoryRow(const PriceHistoryItem& item, std::string_view locale,
                                              const MessageTranslator& translate);

// The sheet's direction of one change: an unchanged price is an increase of 0.00.
struct PriceChangeMove {
    bool isIncrease = true;
    // Signed, in the change's currency ("+$1.50", "-$0.50", "$0.00"; "+1.50" without one).
    std::string difference{};

    bool operator==(const PriceChangeMove&) const = default;
};
[[nodiscard]] PriceChangeMove priceChangeMove(const AuditLogChange& change);
// The sheet's end of a change row: the direction label, ": " and the difference, set apart as one
// piece in a right-to-left language (isolatedAmount); "new" for a created change.
[[nodiscard]] std::string priceChangeMoveText(const AuditLogChange& change, const MessageTranslator& translate);

// A change's territory as the detail sheet lists it: its name in `locale` (territoryDisplayName,
// falling back to the name stored with the change), with its alpha-2 code beneath; a territory
// nothing names by its stored code, shown once.
[[nodiscard]] TerritoryLabel priceHistoryTerritory(const AuditLogChange& change, std::string_view locale);

// The positions of `changes` in the order the detail sheet lists them: by the names
// priceHistoryTerritory shows, in the alphabetical order of `locale`, as the user looks for them.
[[nodiscard]] std::vector<std::size_t> priceHistoryListOrder(const std::vector<AuditLogChange>& changes,
                                                             std::string_view locale);

// The working values of the detail sheet of one history item.
class AuditEntryDetails {
public:
    AuditEntryDetails(PriceHistoryItem item, StorePlatform productPlatform);

    [[nodiscard]] const AuditLogEntry& entry() const { return entry_; }
    // The product's changes, sorted by territory code as stored (ordinal).
    [[nodiscard]] const std::vector<AuditLogChange>& changes() const { return changes_; }
    [[nodiscard]] const WriteOutcome& outcome() const { return outcome_; }
    // The outcome in words, for the product's platform.
    [[nodiscard]] WriteOutcomeWords outcomeWords() const;
    // How the store took one of the changes.
    [[nodiscard]] WriteLineWords lineWords(const AuditLogChange& change) const;
    // A Google Play push the store took at least one line of can be rolled back, its written
    // lines only.
    [[nodiscard]] bool rollbackOffered() const { return rollback_.offered(); }
    [[nodiscard]] bool isSelectable(const AuditLogChange& change) const { return rollback_.isSelectable(change); }

    // Upper-cased codes; every written one at the start.
    [[nodiscard]] const std::set<std::string>& selection() const { return rollback_.selection(); }
    [[nodiscard]] bool isSelected(const AuditLogChange& change) const;
    [[nodiscard]] bool allSelected() const;
    void toggle(const AuditLogChange& change);
    // Clears a full selection, else selects every code.
    void toggleAll();
    // The selected changes in list order.
    [[nodiscard]] std::vector<AuditLogChange> selectedChanges() const;

    // The outcome's sentence, naming the store.
    [[nodiscard]] UserText title() const;
    // "<short date-time> • <territories count>".
    [[nodiscard]] std::string subtitle(std::string_view locale, const MessageTranslator& translate) const;
    [[nodiscard]] UserText toggleAllLabel() const;
    // The territories left out of the write, named as priceHistoryTerritory names them in the
    // format locale and in its alphabetical order, in a sentence; none when there were none.
    [[nodiscard]] std::optional<UserText> leftOutText() const;

    [[nodiscard]] PriceRollbackGate rollbackGate(bool storePricesAvailable, bool operationRunning) const;

private:
    AuditLogEntry entry_;
    std::vector<AuditLogChange> changes_;
    std::vector<AuditLogChange> leftOut_;
    WriteOutcome outcome_;
    AuditRollbackSelection rollback_;
};

// One export row per change of the sheet, whatever is selected, in the columns of the change
// history's export and filled as it fills them (toExportRows through `lookup`: the app's name under
// "App Name", the product's under "Product Name", the account's label, a line without a price as
// such); previous change dates come from the loaded entries of the entry's own connection.
[[nodiscard]] std::vector<AuditLogExportRow> priceHistoryExportRows(const AuditEntryDetails& details,
                                                                    const AuditLookup& lookup,
                                                                    const std::vector<AuditLogEntry>& loaded);

// When the same territory of the same product last changed before `entry` through the same
// store, app and connection (an entry without one matches only entries without one); none
// when no loaded entry did.
[[nodiscard]] std::optional<DateTime> priceHistoryPreviousChangeDate(const AuditLogChange& change,
                                                                     const AuditLogEntry& entry,
                                                                     const std::vector<AuditLogEntry>& loaded);

// The product's name made file-safe, with ".csv".
[[nodiscard]] std::string priceHistoryFileName(const PricingEntity& product);

}  // namespace ferrolin
