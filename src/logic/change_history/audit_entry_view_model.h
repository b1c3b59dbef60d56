#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/change_history/write_outcome.h"
#include "logic/message_translator.h"
#include "models/audit_log_entry.h"
#include "models/audit_log_export_row.h"

namespace ferrolin {

class AuditLookup;

// What a write did to the prices: set new ones, or put earlier ones back.
enum class AuditEntryKind {
    change,
    revert,    // the editor's or bulk pricing's revert of an earlier write
    rollback,  // regions of an earlier write rolled back from its sheet
};

// One listed entry of the change history with the names the lookup found for it.
struct AuditEntryViewModel {
    AuditLogEntry entry{};
    std::string accountId{};
    std::string accountLabel{};
    std::string appName{};
    std::string summary{};
    std::string dateText{};
    // Lower-cased: summary, platform, app id and name, account, product names, country codes and
    // territory names.
    std::string searchText{};
    // The territories the user left out of the write, by name in the user's language and in its
    // alphabetical order; `entry` holds only written lines, each with its currency where the row
    // or the lookup knows it.
    std::vector<std::string> leftOutNames{};
    // The product the entry wrote, by name ("Pro yearly"), or by its store id where the catalogue
    // no longer holds it; an older entry that wrote several names each once, in line order, as
    // the language lists them.
    std::string productName{};
    // Each line of `entry` by its territory's name in the user's language, in line order; the
    // lines are sorted by these names as the language sorts them.
    std::vector<std::string> territoryNames{};
    AuditEntryKind kind = AuditEntryKind::change;

    // "<platform>::<account id>::<app id>": the value of the app filter.
    [[nodiscard]] std::string appKey() const;

    bool operator==(const AuditEntryViewModel&) const = default;
};

// The message an entry without a summary is shown with; it takes the row count as "count".
inline constexpr std::string_view kAuditCountSummaryKey = "feature_ux.pricing_editor.audit_price_changes";

// An entry's stored summary in the words of the moment it is shown: a key with its arguments (see
// models/stored_user_text.h) through `translate`; plain words stored by older entries as stored.
// Only the program writes summaries, so any key is read.
[[nodiscard]] std::string auditStoredText(const std::string& stored, const MessageTranslator& translate);

// A line's stored strategy in words: a name the user typed as typed (never as a key, whatever it
// looks like), a label the writers store for a strategy through `translate`, nothing for the
// button label older reverts and rollbacks stored in its place (no strategy made their prices),
// and anything else (plain words of older entries) as stored.
[[nodiscard]] std::string auditStrategyText(const std::string& stored, const MessageTranslator& translate);

// The export rows with their stored texts (the strategy names) in words, through `translate`.
[[nodiscard]] std::vector<AuditLogExportRow> withStoredTextsInWords(std::vector<AuditLogExportRow> rows,
                                                                    const MessageTranslator& translate);

// How a line of the entry ended, as the export's Status tells it: its own outcome, and not known
// for every line of a write that has not ended or was cut off.
[[nodiscard]] WriteLineState lineStateOf(const AuditLogEntry& entry, const AuditLogChange& change);

// Whether an entry put earlier prices back: it stored a revert's or a rollback's summary, or (an
// older entry) every line it wrote, left-out ones aside, carries the label a revert or a rollback
// stored as its strategy then.
[[nodiscard]] AuditEntryKind auditEntryKind(const AuditLogEntry& entry);

// The one rule of what an entry's write did to the prices, in the words its outcome is told in: a
// change of prices, a revert of scheduled ones, or a rollback of recorded ones (Google Play's
// revert puts recorded prices back: a rollback).
[[nodiscard]] WriteAction writeActionOf(const AuditLogEntry& entry);

// What the line of an entry of a revert or a rollback says around its count: "Rollback: {summary}".
inline constexpr std::string_view kAuditRevertSummaryKey = "feature_ux.audit.kinds.revert";
inline constexpr std::string_view kAuditRollbackSummaryKey = "feature_ux.audit.kinds.rollback";
// The summaries a revert (of scheduled App Store prices, or bulk pricing's of a Google Play write)
// and a rollback of recorded Google Play prices store to name their kind: data, whose words are
// drawn from the entry's lines when shown. Their lines name no strategy: no strategy made the
// prices they put back.
inline constexpr std::string_view kRevertSummaryKey = "feature_ux.pricing_editor.revert_success";
inline constexpr std::string_view kRollbackSummaryKey = "feature_ux.pricing_editor.google_revert_success";

// The line an entry is shown with wherever it is listed: its summary, else what its outcome counts
// (writeOutcomeCountLine: the count of each state its lines ended in, or of its lines where the
// store took and read back every one, left-out ones not counted) in the user's language, said to be a revert or a rollback where
// the entry is one (kAuditRevertSummaryKey, kAuditRollbackSummaryKey). A summary older entries
// stored to say the write failed is not shown: the outcome says how it went.
[[nodiscard]] std::string auditEntrySummary(const AuditLogEntry& entry, const MessageTranslator& translate);

// The product an entry wrote, by name ("Pro yearly"), or by its store id where the catalogue no
// longer holds it; an older entry that wrote several names each once, as the language lists them.
// Left-out lines name no product of their own.
[[nodiscard]] std::string auditEntryProductName(const AuditLogEntry& entry, const AuditLookup& lookup);

// The view model of an entry with at least one change row. Dates and territory names are written
// in the locale (a BCP 47 tag, "en-US"), and the lines sorted by their territories' names in it;
// the summary of an entry without one comes from `translate`.
[[nodiscard]] AuditEntryViewModel auditEntryViewModel(const AuditLogEntry& entry, const AuditLookup& lookup,
                                                      std::string_view locale, const MessageTranslator& translate);
// The view models of the entries that have change rows, in the given order.
[[nodiscard]] std::vector<AuditEntryViewModel> auditEntryViewModels(const std::vector<AuditLogEntry>& entries,
                                                                    const AuditLookup& lookup, std::string_view locale,
                                                                    const MessageTranslator& translate);

// What a created row (one that made something the store did not hold) shows in place of a
// movement: it has no old price, so it neither rose nor fell.
inline constexpr std::string_view kAuditCreatedChangeKey = "feature_ux.pricing_editor.created_change";

// How far a row moved, in the row's currency with its sign ("+$2.50", "-2,00 €", "+$0.00"); a
// created row reads "new" from `translate`. The one place a row's movement becomes text: the card, the
// detail sheet and their previews all show this.
[[nodiscard]] std::string auditChangeDifferenceText(const AuditLogChange& change, const MessageTranslator& translate);
// One row of a card's preview: its territory's name and its line.
struct AuditPreviewRow {
    std::string name;
    const AuditLogChange* change = nullptr;
};
// The rows a card previews: the first three the store took, each by its territory's name. A line
// refused, not attempted or of unknown outcome moved no price, so it never reads as a movement.
[[nodiscard]] std::vector<AuditPreviewRow> auditPreviewRows(const AuditEntryViewModel& model);
// The card's preview of those rows: "Germany -1,00 €  France New  United States +$2.50".
[[nodiscard]] std::string auditChangesPreview(const AuditEntryViewModel& model, const MessageTranslator& translate);
// A price of a row as money of its currency in the format locale's way, through formatMoney
// ("$9.99", "9,99 €", "KZT 882"); a row stored without a currency shows the bare number with two
// decimals ("9.99") rather than guess one.
[[nodiscard]] std::string auditPriceText(double price, const std::optional<std::string>& currencyCode);
// A row's old and new price ("$9.99 → $12.49"); only the new one for a created row, whose stored
// old price is a placeholder. The one text of a move between two prices, for the change history's
// sheets and the editor's price history alike: in a right-to-left language each price is set
// apart (isolatedAmount) and the old one stands at the right, the arrow pointing left to the new
// one (fromToText).
[[nodiscard]] std::string auditChangePricesText(const AuditLogChange& change);

// When the same territory of the same product, app, store and account last changed before this
// entry, among the listed entries whatever the filters; none when it did not.
[[nodiscard]] std::optional<DateTime> previousChangeDateFor(const AuditLogChange& change,
                                                            const AuditEntryViewModel& owner,
                                                            const std::vector<AuditEntryViewModel>& listed);
// The new price of the entry's first USA row: the base that purchasing-power prices came from.
[[nodiscard]] std::optional<double> inferredBasePriceUsd(const AuditLogEntry& entry);
// Whether a row stored without index name, base price and multiplier carries a price that the
// purchasing-power index gives from the base price (USA within 0.01 of it, other territories
// within 8 % of the expected price, at least 1.00 from 10.00 up and 0.50 below).
[[nodiscard]] bool matchesPppFallback(std::optional<double> basePriceUsd, const AuditLogChange& change,
                                      std::optional<double> multiplier);

// The index name filled in for rows the fallback recognises.
inline constexpr std::string_view kPppFallbackIndexName = "PPP Global";

// One export row per change row of every given entry, in order; previous change dates are
// looked up among `listed`.
[[nodiscard]] std::vector<AuditLogExportRow> toExportRows(const AuditLookup& lookup,
                                                          const std::vector<AuditEntryViewModel>& exported,
                                                          const std::vector<AuditEntryViewModel>& listed);

// The file name offered for a list export: the one app's name when all exported entries share
// it, else "price_changes.csv".
[[nodiscard]] std::string exportFileNameFor(const std::vector<AuditEntryViewModel>& exported);
// The file name offered for one entry's export.
[[nodiscard]] std::string entryExportFileName(const AuditEntryViewModel& entry);

}  // namespace ferrolin
