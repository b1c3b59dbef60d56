/*
 * Turns audit-log entries into the pricing editor's price-history card and into the detail sheet
 * of one entry. priceHistoryItems picks the entries that touch one product and splits that
 * product's changes into written lines and left-out lines. priceHistoryRow and the move helpers
 * turn an item into a row's badge, title, caption and accessible label. AuditEntryDetails takes
 * one item and sorts its changes by stored code. It then fixes the outcome and a rollback
 * selection once, from both lists together, and its selection methods forward to that selection.
 * The export and previous-date functions hand entries to the change-history rules as views keyed
 * on each entry's own connection.
 */
#include "logic/pricing_editor/price_history_model.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"
#include "foundation/message_format.h"
#include "foundation/text.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "logic/territory_names.h"

namespace ferrolin {

namespace {

// Pairs a message key with its count as the "count" argument, so 3 becomes {"count", "3"}.
UserText countText(std::string key, std::size_t count)
{
    return UserText{std::move(key), {{"count", std::to_string(count)}}};
}

// The change-history rules compare connections through the view model's account id; here it is
// the entry's own connection only, so that an entry without one matches only its like.
AuditEntryViewModel connectionView(const AuditLogEntry& entry)
{
    return AuditEntryViewModel{.entry = entry, .accountId = entry.connectionId.value_or("")};
}

// One view per entry, in the same order, for the change-history rules that take views rather than
// entries.
std::vector<AuditEntryViewModel> connectionViews(const std::vector<AuditLogEntry>& entries)
{
    std::vector<AuditEntryViewModel> views;
    views.reserve(entries.size());
    for (const AuditLogEntry& entry : entries) {
        views.push_back(connectionView(entry));
    }
    return views;
}

}  // namespace

// The limit check sits at the top of the loop, so reading stops once `limit` items are collected;
// a limit of 0 gives an empty result.
std::vector<PriceHistoryItem> priceHistoryItems(const std::vector<AuditLogEntry>& entries, const std::string& entityId,
                                                std::size_t limit)
{
    std::vector<PriceHistoryItem> items;
    for (const AuditLogEntry& entry : entries) {
        if (items.size() >= limit) {
            break;
        }
        PriceHistoryItem item{.entry = entry};
        for (const AuditLogChange& change : entry.changes) {
            // Changes of other entities are dropped. Left-out changes of this entity go to their
            // own list, so an entry holding only left-out lines for it yields no item.
            if (change.entityId == entityId) {
                (isLeftOutChange(change) ? item.leftOut : item.changes).push_back(change);
            }
        }
        if (!item.changes.empty()) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

PriceMoveCounts priceMoveCounts(const std::vector<AuditLogChange>& changes)
{
    PriceMoveCounts counts;
    for (const AuditLogChange& change : changes) {
        // What the store took: a price it refused, never got or may not hold moved nothing.
        if (change.created || !change.outcome.isWritten()) {
            continue;
        }
        // Prices are compared exactly: equal prices count neither way, and 1.99 to 2.49 counts as
        // one increase.
        if (change.newPrice > change.oldPrice) {
            ++counts.increases;
        } else if (change.newPrice < change.oldPrice) {
            ++counts.decreases;
        }
    }
    return counts;
}

WriteOutcome priceHistoryOutcome(const PriceHistoryItem& item)
{
    // Written and left-out lines are judged together with the entry's success and status, in the
    // same way the AuditEntryDetails constructor does, so a row and its sheet report the same
    // outcome.
    std::vector<AuditLogChange> lines = item.changes;
    lines.insert(lines.end(), item.leftOut.begin(), item.leftOut.end());
    return writeOutcomeOfLines(lines, item.entry.success, item.entry.status);
}

PriceHistoryRow priceHistoryRow(const PriceHistoryItem& item, std::string_view locale,
                                const MessageTranslator& translate)
{
    const WriteOutcome outcome = priceHistoryOutcome(item);
    const WriteOutcomeWords words = writeOutcomeWords(outcome, item.entry.platform);
    PriceHistoryRow row;
    row.outcome = outcome.kind;
    row.tone = words.tone;
    row.badge = words.badge;
    row.title = writeOutcomeCountTexts(outcome);
    // The same date-time string starts the caption and ends the accessible label.
    const std::string dateTime = formatShortDateTime(item.entry.timestamp, locale);
    std::vector<std::string> parts{dateTime};
    // Only the product's written-side changes are counted, not the left-out ones. Two rises and no
    // drops give "<date> · <increases label> 2".
    const PriceMoveCounts counts = priceMoveCounts(item.changes);
    if (counts.increases > 0) {
        parts.push_back(translate("feature_ux.review.increases", {}) + " " + std::to_string(counts.increases));
    }
    if (counts.decreases > 0) {
        parts.push_back(translate("feature_ux.review.decreases", {}) + " " + std::to_string(counts.decreases));
    }
    row.caption = join(parts, " · ");
    // The badge is translated with its own arguments, then joined with the count line and the
    // date, using ", " between them.
    row.accessibleLabel
        = translate(row.badge.key, row.badge.args) + ", " + writeOutcomeCountLine(outcome, translate) + ", " + dateTime;
    return row;
}

PriceChangeMove priceChangeMove(const AuditLogChange& change)
{
    // For old 2.00 and new 1.50, the difference is -0.5: the amount is formatted from 0.5, the
    // sign is "-" and isIncrease is false. Equal prices give an empty sign and isIncrease true.
    const double difference = change.newPrice - change.oldPrice;
    // The label beside it names no direction in most languages ("Price change"), so the amount
    // carries its sign; an unchanged price reads as a bare zero.
    const std::string amount = auditPriceText(std::abs(difference), change.currencyCode);
    const std::string sign = difference > 0 ? "+" : difference < 0 ? "-" : "";
    return {.isIncrease = difference >= 0, .difference = sign + amount};
}

std::string priceChangeMoveText(const AuditLogChange& change, const MessageTranslator& translate)
{
    // A created change has no old price, so it gets a fixed label instead of a difference.
    if (change.created) {
        return translate(std::string(kAuditCreatedChangeKey), {});
    }
    const PriceChangeMove move = priceChangeMove(change);
    const std::string indicator = translate("pricing.price_change_indicator", {});
    // The signed amount as one piece: a right-to-left line would put the sign after the amount.
    return priceChangeIndicatorLabel(indicator, move.isIncrease, translate) + ": " + isolatedAmount(move.difference);
}

TerritoryLabel priceHistoryTerritory(const AuditLogChange& change, std::string_view locale)
{
    // The code is upper-cased and trimmed before lookup, and the name stored with the change is
    // passed as the fallback.
    const std::string stored = upperTrimmed(change.countryCode);
    std::string name = territoryNameOfCode(stored, {}, locale, change.countryName);
    // A returned name equal to the code means nothing named it, so the code is shown once, as the
    // name, with no code beneath.
    if (name == stored) {
        return TerritoryLabel{.name = stored, .code = {}};
    }
    return TerritoryLabel{.name = std::move(name), .code = territoryAlpha2(stored)};
}

std::vector<std::size_t> priceHistoryListOrder(const std::vector<AuditLogChange>& changes, std::string_view locale)
{
    std::vector<std::pair<std::string, std::size_t>> keyed;
    keyed.reserve(changes.size());
    // Each key is built from the name that is displayed, so the order matches what the user reads.
    for (std::size_t index = 0; index < changes.size(); ++index) {
        keyed.emplace_back(nameSortKey(priceHistoryTerritory(changes[index], locale).name, locale), index);
    }
    // The sort is stable and compares only the key, so changes whose names give equal keys keep
    // their input order.
    std::ranges::stable_sort(keyed, {}, &std::pair<std::string, std::size_t>::first);
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const auto& [key, index] : keyed) {
        order.push_back(index);
    }
    return order;
}

AuditEntryDetails::AuditEntryDetails(PriceHistoryItem item, StorePlatform productPlatform)
    : entry_(std::move(item.entry))
    , changes_(std::move(item.changes))
    , leftOut_(std::move(item.leftOut))
{
    // Sorted by countryCode as a plain string compare, with ties kept in stored order. The sort
    // runs before `lines` is built, so the rollback selection sees the sorted changes followed by
    // the left-out ones.
    std::ranges::stable_sort(changes_, {}, &AuditLogChange::countryCode);
    std::vector<AuditLogChange> lines = changes_;
    lines.insert(lines.end(), leftOut_.begin(), leftOut_.end());
    // The outcome and the rollback selection are fixed here; later toggles change only the
    // selection held in rollback_.
    outcome_ = writeOutcomeOfLines(lines, entry_.success, entry_.status);
    rollback_ = AuditRollbackSelection(lines, entry_.status, productPlatform);
}

WriteOutcomeWords AuditEntryDetails::outcomeWords() const
{
    return writeOutcomeWords(outcome_, entry_.platform);
}

WriteLineWords AuditEntryDetails::lineWords(const AuditLogChange& change) const
{
    return writeLineWords(change);
}

bool AuditEntryDetails::isSelected(const AuditLogChange& change) const
{
    return rollback_.isSelected(change);
}

bool AuditEntryDetails::allSelected() const
{
    return rollback_.allSelected();
}

// Selection state lives only in rollback_; the toggles never touch outcome_.
void AuditEntryDetails::toggle(const AuditLogChange& change)
{
    rollback_.toggle(change);
}

void AuditEntryDetails::toggleAll()
{
    rollback_.toggleAll();
}

std::vector<AuditLogChange> AuditEntryDetails::selectedChanges() const
{
    return rollback_.selectedChanges();
}

UserText AuditEntryDetails::title() const
{
    return outcomeWords().title;
}

std::string AuditEntryDetails::subtitle(std::string_view locale, const MessageTranslator& translate) const
{
    // Territories, not lines: a territory sold in two plans has a line for each.
    std::set<std::string> territories;
    // Only the product's changes are counted, not the left-out ones. Codes are normalized first,
    // so " fr" and "FR" count as one territory.
    for (const AuditLogChange& change : changes_) {
        territories.insert(upperTrimmed(change.countryCode));
    }
    const UserText count = countText("feature_ux.pricing_editor.territories_count", territories.size());
    return formatShortDateTime(entry_.timestamp, locale) + " • " + translate(count.key, count.args);
}

UserText AuditEntryDetails::toggleAllLabel() const
{
    return rollback_.toggleAllLabel();
}

std::optional<UserText> AuditEntryDetails::leftOutText() const
{
    if (leftOut_.empty()) {
        return std::nullopt;
    }
    // Names use formatLocale() rather than a caller's locale, unlike subtitle.
    const std::string locale = formatLocale();
    std::vector<std::string> names;
    // Names follow priceHistoryListOrder and are joined into one list argument by formatList.
    for (const std::size_t index : priceHistoryListOrder(leftOut_, locale)) {
        names.push_back(priceHistoryTerritory(leftOut_[index], locale).name);
    }
    return UserText{"feature_ux.pricing_editor.left_out_regions", {{"territories", formatList(names)}}};
}

PriceRollbackGate AuditEntryDetails::rollbackGate(bool storePricesAvailable, bool operationRunning) const
{
    return rollback_.gate(storePricesAvailable, operationRunning);
}

std::vector<AuditLogExportRow> priceHistoryExportRows(const AuditEntryDetails& details, const AuditLookup& lookup,
                                                      const std::vector<AuditLogEntry>& loaded)
{
    // The entry is copied with its changes replaced by the sheet's sorted product changes. The
    // export therefore leaves out other products' changes and the left-out lines.
    AuditLogEntry shown = details.entry();
    shown.changes = details.changes();
    return toExportRows(lookup, {connectionView(shown)}, connectionViews(loaded));
}

std::optional<DateTime> priceHistoryPreviousChangeDate(const AuditLogChange& change, const AuditLogEntry& entry,
                                                       const std::vector<AuditLogEntry>& loaded)
{
    // Both the entry and the loaded entries go through connectionView, so matching compares each
    // entry's own connection.
    return previousChangeDateFor(change, connectionView(entry), connectionViews(loaded));
}

std::string priceHistoryFileName(const PricingEntity& product)
{
    // The ".csv" extension is appended after the name is made file-safe.
    return safeFileNamePart(product.name) + ".csv";
}

}  // namespace ferrolin
