#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/insertion_ordered_map.h"
#include "models/audit_log_change.h"
#include "models/audit_log_entry.h"
#include "models/pricing_entity.h"
#include "models/pricing_models_fwd.h"
#include "models/store_price.h"
#include "models/store_price_update_result.h"

// The change-history lines of one store write, shared by every writer (editor, bulk pricing,
// reverts): one line per territory whose old and new price are both known and differ by more
// than 1e-6 (or, where the source says so or the row was sent as unchanged to hold its price,
// are the same), keyed by the upper-cased alpha-3 code
// (a later row replaces an earlier one) and sorted by that code.

namespace ferrolin {

struct StoreWriteAuditSource {
    std::string entityId{};
    std::optional<std::string> indexName{};  // the strategy or index that produced the prices
    std::optional<double> basePriceUsd{};
    // Old-price fallback for rows without an old point, keyed as buildStorePriceByIso3Map keys
    // them. Absent: such rows are left out.
    const InsertionOrderedMap<std::string, StorePrice>* storePricesByIso3 = nullptr;
    // Upper-case alpha-3 code → country name. Absent: the line names the code itself.
    const std::map<std::string, std::string>* countryNames = nullptr;
    // A row whose old and new prices are the same still has its line: a revert asked the store to
    // delete a scheduled price whatever it was.
    bool keepSamePrices = false;
};

// Lines for the rows, written until a result says otherwise; the multiplier is the row's applied factor, else its index factor.
[[nodiscard]] std::vector<AuditLogChange> buildStoreWriteAuditChanges(const StoreWriteAuditSource& source,
                                                                      const std::vector<TerritoryPricing>& rows);

// Each line whose code matches a row result's upper-cased alpha-3 code takes that result's line
// outcome and plan; a territory the store answered for in two plans becomes a line per plan (a
// plan's own prices where its result names them). A line without a result keeps its outcome.
void applyStoreWriteResult(std::vector<AuditLogChange>& changes, const StorePriceUpdateResult& result);

// Every line but the left-out ones unknown, naming one code: a write that threw never reports what
// the store kept.
void markAllUnknown(std::vector<AuditLogChange>& changes, const std::string& errorCode);

// The user left a territory out of a write (a Google Play region the strategy cannot price): the
// entry names it in a left-out line. Such a line was neither written nor tried and is no change
// of the territory's price: both its prices are the one the store held, with that currency, when
// the write had read it (storePricesByIso3); without a currency it holds no price (0 only because
// the columns need a number, as older entries stored every left-out line), shown as "—".

// One left-out line per territory (trimmed, upper-cased), sorted by code, named as
// buildStoreWriteAuditChanges names its lines.
[[nodiscard]] std::vector<AuditLogChange> buildLeftOutAuditChanges(const StoreWriteAuditSource& source,
                                                                   const std::set<std::string>& territories);
[[nodiscard]] bool isLeftOutChange(const AuditLogChange& change);
// A left-out line without the store's price (it was not read).
[[nodiscard]] bool holdsNoPrice(const AuditLogChange& change);
// The lines without the left-out ones, in order.
[[nodiscard]] std::vector<AuditLogChange> withoutLeftOutChanges(const std::vector<AuditLogChange>& changes);
// The names of the left-out lines (the code where a line has no name), in order.
[[nodiscard]] std::vector<std::string> leftOutNames(const std::vector<AuditLogChange>& changes);

// What the change-history entry of a product write records besides its rows.
struct StoreWriteAuditInput {
    PricingEntity entity{};
    std::string strategyLabel{};  // every line's index name; empty: the lines name none
    std::optional<double> basePriceUsd{};
    std::vector<StorePrice> storePrices{};  // the old-price fallback
    const std::map<std::string, std::string>* countryNames = nullptr;
    bool success = false;
    // The summary; none: the entry stores none and is shown with the count of its lines, drawn
    // in the language of the moment it is shown.
    std::optional<std::string> summary{};
    std::optional<bool> preserveCurrentPrices{};
    std::optional<std::string> changeSetId{};
    const StorePriceUpdateResult* result = nullptr;  // the store's line outcomes
    // The write threw: every line is unknown, naming this (sanitised) code.
    std::optional<std::string> failureCode{};
    DateTime now{};
    // Territories the user left out of the write: named by left-out lines after the written ones,
    // but for those the write sent a price for all the same (to fix it), which have that line.
    std::set<std::string> leftOutTerritories{};
    // A write of the product's introductory offers, not of its prices.
    bool introductoryOffers = false;
};

// The entry "<platform>_<entity id>_<µs>"; none when no line remains. Without a summary in the
// input the entry stores none: a sentence stored in the language of the write would stay in it
// after a language switch. Left-out lines follow the written ones; they neither count in the
// shown summary nor make an entry of their own.
[[nodiscard]] std::optional<AuditLogEntry> buildStoreWriteAuditEntry(const StoreWriteAuditInput& input,
                                                                     const std::vector<TerritoryPricing>& rows);
// The same entry over lines a write built by its own rules (the rows, result and failure code of
// the input are not read).
[[nodiscard]] std::optional<AuditLogEntry> buildStoreWriteAuditEntryOfChanges(const StoreWriteAuditInput& input,
                                                                              std::vector<AuditLogChange> changes);

}  // namespace ferrolin
