/*
 * Turns the priced rows of one store write into change-history lines and wraps them in an entry.
 * buildStoreWriteAuditEntry runs the steps in a fixed order. It first makes one line per territory
 * from the rows, then splits lines per plan using the store's answer. A failure code next marks
 * every line unknown, and left-out lines are appended last. StoreWriteAuditSource only points at
 * its store-price map and name map, so both must outlive every call that reads the source.
 */
#include "logic/change_history/store_write_audit.h"

#include <algorithm>
#include <cmath>

#include "foundation/text.h"
#include "logic/change_history/write_outcome.h"
#include "logic/price_update_rows.h"
#include "models/pricing_enums.h"
#include "models/pricing_models.h"
#include "models/store_price.h"

namespace ferrolin {
namespace {

// Prices within this distance count as the same: 4.99 against 4.9900001 is no change.
constexpr double kPriceTolerance = 1e-6;

// The row's own old point wins; only a row without one falls back to the price the store held for
// the code; neither gives nullopt and the row gets no line.
std::optional<double> oldPriceOf(const TerritoryPricing& row, const std::string& iso3,
                                 const StoreWriteAuditSource& source)
{
    if (row.oldPricePoint) {
        return row.oldPricePoint->customerPrice;
    }
    if (source.storePricesByIso3 != nullptr) {
        if (const StorePrice* price = source.storePricesByIso3->find(iso3)) {
            return price->amount;
        }
    }
    return std::nullopt;
}

// Without a name map the code names itself; with a map that lacks the code the line has no name,
// and leftOutNames then shows the code.
std::optional<std::string> countryNameOf(const std::string& iso3, const StoreWriteAuditSource& source)
{
    if (source.countryNames == nullptr) {
        return iso3;
    }
    const auto found = source.countryNames->find(iso3);
    return found == source.countryNames->end() ? std::nullopt : std::optional<std::string>(found->second);
}

}  // namespace

std::vector<AuditLogChange> buildStoreWriteAuditChanges(const StoreWriteAuditSource& source,
                                                        const std::vector<TerritoryPricing>& rows)
{
    // Keyed by the upper-cased code, so insert_or_assign lets a later row for "fra" replace an
    // earlier one for "FRA", and the result comes out sorted by code.
    std::map<std::string, AuditLogChange> byCode;
    for (const TerritoryPricing& row : rows) {
        if (!row.newPricePoint) {
            continue;
        }
        const std::string iso3 = toUpperAscii(row.iso3Code);
        const std::optional<double> oldPrice = oldPriceOf(row, iso3, source);
        const double newPrice = row.newPricePoint->customerPrice;
        if (!oldPrice) {
            continue;
        }
        // NaN passes neither test, so an unknown price is never audited as a change.
        const bool differs = std::abs(*oldPrice - newPrice) > kPriceTolerance;
        const bool same = std::abs(*oldPrice - newPrice) <= kPriceTolerance;
        // A row sent to hold its price as it is (status unchanged) fixed that price at the store.
        const bool keepSame = source.keepSamePrices || row.status == PricingStatus::unchanged;
        // Old 4.99 and new 4.99 give a line only when keepSame holds, e.g. status unchanged; with
        // status pending and keepSamePrices false the row is skipped.
        if (!differs && !(same && keepSame)) {
            continue;
        }
        AuditLogChange change;
        change.countryCode = iso3;
        change.entityId = source.entityId;
        change.oldPrice = *oldPrice;
        change.newPrice = newPrice;
        change.countryName = countryNameOf(iso3, source);
        change.currencyCode = toUpperAscii(row.currencyCode);
        change.indexName = source.indexName;
        change.basePriceUsd = source.basePriceUsd;
        // Each line stores the factor the row applied, else its index factor.
        change.multiplier = row.factorApplied.value_or(row.pppFactor);
        byCode.insert_or_assign(iso3, std::move(change));
    }
    std::vector<AuditLogChange> changes;
    changes.reserve(byCode.size());
    for (auto& entry : byCode) {
        changes.push_back(std::move(entry.second));
    }
    return changes;
}

void applyStoreWriteResult(std::vector<AuditLogChange>& changes, const StorePriceUpdateResult& result)
{
    // Per territory, at most one result per plan: a repeat of a plan replaces the earlier pointer
    // in place, keeping the position where that plan first appeared.
    std::map<std::string, std::vector<const StorePriceUpdateRowResult*>> byTerritory;
    for (const StorePriceUpdateRowResult& row : result.rowResults) {
        std::vector<const StorePriceUpdateRowResult*>& results = byTerritory[toUpperAscii(row.iso3Code)];
        // A later result of a territory (and plan) takes the place of an earlier one.
        const auto samePlan = std::ranges::find_if(
            results, [&row](const StorePriceUpdateRowResult* earlier) { return earlier->planType == row.planType; });
        if (samePlan != results.end()) {
            *samePlan = &row;
        } else {
            results.push_back(&row);
        }
    }
    std::vector<AuditLogChange> lines;
    lines.reserve(changes.size());
    for (AuditLogChange& change : changes) {
        // Matches on the line's code as stored; buildStoreWriteAuditChanges upper-cases it, so
        // lines built elsewhere must do the same to find their result.
        const auto found = byTerritory.find(change.countryCode);
        if (found == byTerritory.end()) {
            lines.push_back(std::move(change));
            continue;
        }
        // One line per plan the store answered for; the row's prices are the first plan's, a plan
        // the write priced apart names its own.
        for (const StorePriceUpdateRowResult* row : found->second) {
            // Each plan copies the whole line and takes over its prices only when the result names
            // both; a result with one price keeps the row's prices.
            AuditLogChange line = change;
            line.outcome = row->outcome;
            line.planType = row->planType;
            if (row->oldPrice && row->newPrice) {
                line.oldPrice = *row->oldPrice;
                line.newPrice = *row->newPrice;
            }
            lines.push_back(std::move(line));
        }
    }
    // Lines keep the order of the input changes; a territory answered for in two plans gives two
    // adjacent lines.
    changes = std::move(lines);
}

void markAllUnknown(std::vector<AuditLogChange>& changes, const std::string& errorCode)
{
    for (AuditLogChange& change : changes) {
        // Left-out lines were never sent, so a thrown write says nothing about them and they keep
        // their state.
        if (!isLeftOutChange(change)) {
            change.outcome = WriteLineOutcome{.state = WriteLineState::unknown, .reasonCode = errorCode, .note = {}};
        }
    }
}

std::vector<AuditLogChange> buildLeftOutAuditChanges(const StoreWriteAuditSource& source,
                                                     const std::set<std::string>& territories)
{
    std::set<std::string> codes;
    for (const std::string& territory : territories) {
        // Trimming and upper-casing before inserting into a set makes " fra" and "FRA" one line;
        // empty codes get no line.
        if (std::string code = upperTrimmed(territory); !code.empty()) {
            codes.insert(std::move(code));
        }
    }
    std::vector<AuditLogChange> changes;
    for (const std::string& iso3 : codes) {
        AuditLogChange change;
        change.countryCode = iso3;
        change.entityId = source.entityId;
        change.countryName = countryNameOf(iso3, source);
        change.outcome = WriteLineOutcome{.state = WriteLineState::leftOut, .reasonCode = {}, .note = {}};
        // The store kept what it held: that price before and after, in its currency.
        const StorePrice* held = source.storePricesByIso3 != nullptr ? source.storePricesByIso3->find(iso3) : nullptr;
        // A missing or non-finite held price leaves the line's prices at their defaults and its
        // currency unset, which holdsNoPrice reports.
        if (held != nullptr && std::isfinite(held->amount)) {
            change.oldPrice = held->amount;
            change.newPrice = held->amount;
            change.currencyCode = upperTrimmed(held->currencyCode);
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

bool holdsNoPrice(const AuditLogChange& change)
{
    // A left-out line with no currency, or an empty one, means the store's price was never read.
    return isLeftOutChange(change) && (!change.currencyCode || change.currencyCode->empty());
}

bool isLeftOutChange(const AuditLogChange& change)
{
    return change.outcome.state == WriteLineState::leftOut;
}

std::vector<AuditLogChange> withoutLeftOutChanges(const std::vector<AuditLogChange>& changes)
{
    std::vector<AuditLogChange> kept;
    kept.reserve(changes.size());
    for (const AuditLogChange& change : changes) {
        if (!isLeftOutChange(change)) {
            kept.push_back(change);
        }
    }
    return kept;
}

std::vector<std::string> leftOutNames(const std::vector<AuditLogChange>& changes)
{
    std::vector<std::string> names;
    for (const AuditLogChange& change : changes) {
        if (isLeftOutChange(change)) {
            names.push_back(change.countryName && !change.countryName->empty() ? *change.countryName
                                                                               : change.countryCode);
        }
    }
    return names;
}

std::optional<AuditLogEntry> buildStoreWriteAuditEntry(const StoreWriteAuditInput& input,
                                                       const std::vector<TerritoryPricing>& rows)
{
    // The source points at this local map, so it must not be kept after this function returns.
    const InsertionOrderedMap<std::string, StorePrice> storePrices = buildStorePriceByIso3Map(input.storePrices);
    const StoreWriteAuditSource source{
        .entityId = input.entity.id,
        .indexName = input.strategyLabel.empty() ? std::nullopt : std::optional<std::string>(input.strategyLabel),
        .basePriceUsd = input.basePriceUsd,
        .storePricesByIso3 = &storePrices,
        .countryNames = input.countryNames};
    std::vector<AuditLogChange> changes = buildStoreWriteAuditChanges(source, rows);
    // The result is applied before the failure code, so a write that threw overrides any per-line
    // outcome the result gave.
    if (input.result != nullptr) {
        applyStoreWriteResult(changes, *input.result);
    }
    if (input.failureCode) {
        markAllUnknown(changes, *input.failureCode);
    }
    // A territory the write sent a price for has the line of that price: one the user left out of
    // the change but whose price the write fixed (an in-app purchase's follower of a new base
    // price) is no left-out territory at the store.
    std::set<std::string> leftOut;
    for (const std::string& territory : input.leftOutTerritories) {
        const std::string code = upperTrimmed(territory);
        // Checked against the lines after the plan split: a left-out territory that still got a
        // written line keeps only that line.
        if (std::ranges::none_of(changes, [&code](const AuditLogChange& line) { return line.countryCode == code; })) {
            leftOut.insert(code);
        }
    }
    // Left-out lines join only an entry that already has written lines; a write with nothing but
    // left-out territories makes no entry.
    std::optional<AuditLogEntry> entry = buildStoreWriteAuditEntryOfChanges(input, std::move(changes));
    if (entry) {
        for (AuditLogChange& line : buildLeftOutAuditChanges(source, leftOut)) {
            entry->changes.push_back(std::move(line));
        }
    }
    return entry;
}

std::optional<AuditLogEntry> buildStoreWriteAuditEntryOfChanges(const StoreWriteAuditInput& input,
                                                                std::vector<AuditLogChange> changes)
{
    // No lines means no entry at all, whatever success says.
    if (changes.empty()) {
        return std::nullopt;
    }
    // The id joins the platform name, the entity id and the write time in microseconds; automation
    // fields stay empty because a product write has no rule or run.
    return AuditLogEntry{
        .id = std::string(name(input.entity.platform)) + "_" + input.entity.id + "_"
            + std::to_string(input.now.microsecondsSinceEpoch()),
        .platform = input.entity.platform,
        .appId = input.entity.appId(),
        .timestamp = input.now,
        .summary = input.summary.value_or(std::string()),
        .connectionId = input.entity.connectionId,
        .changes = std::move(changes),
        .success = input.success,
        .preserveCurrentPrices = input.preserveCurrentPrices,
        .automationRuleId = std::nullopt,
        .automationRunId = std::nullopt,
        .changeSetId = input.changeSetId,
        .introductoryOffers = input.introductoryOffers,
    };
}

}  // namespace ferrolin
