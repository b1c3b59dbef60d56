#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/insertion_ordered_map.h"
#include "models/audit_log_entry.h"
#include "models/ladder_values.h"
#include "models/pricing_entity.h"
#include "models/pricing_models.h"
#include "models/store_price.h"
#include "models/store_price_update_result.h"
#include "models/user_text.h"

// What the editor's store writes decide without waiting on anything: which rows go to the store,
// the ids of the points made for them, the change-history entry that records the write, the text
// of a revert's outcome and what the update overlay shows.

namespace ferrolin {

struct StoreWriteAuditSource;

// Points made where the store has none. The amount is written in its shortest round-trip text,
// with ".0" after a whole number ("4.99", "5.0"), so the id tells where the price came from.
[[nodiscard]] ApplePricePoint storePricePoint(double amount);     // "store_" — the current store price
[[nodiscard]] ApplePricePoint customPricePoint(double amount);    // "custom_" — a typed Google price
[[nodiscard]] ApplePricePoint rollbackPricePoint(double amount);  // "rollback_" — a rollback's target

// "price_rollback_", the platform name, "_" and the entity id. Not of the editor's family.
[[nodiscard]] std::string priceRollbackOperationId(const PricingEntity& entity);

// The rate that turns one unit of `from` into `to`; none when the rate service has none. Both
// codes arrive trimmed, upper-cased and different.
using ExchangeRateLookup = std::function<std::optional<double>(const std::string& from, const std::string& to)>;

// A lookup over rates loaded beforehand: source currency → (target currency → rate).
[[nodiscard]] ExchangeRateLookup lookupInLoadedRates(std::map<std::string, std::map<std::string, double>> rates);

// The amount in `to`: none when either code is blank or no rate is known; unchanged for equal
// codes (compared trimmed and upper-cased).
[[nodiscard]] std::optional<double> convertCurrencyAmount(const ExchangeRateLookup& rates, std::string_view from,
                                                          std::string_view to, double amount);

// A computed Google row restated in its store currency: the new point becomes "<id>_fx_<CUR>"
// with the converted price (no rate: the row is left out), the old point is converted alike (no
// rate: dropped) and a row without an old point takes the store price as "store_". Without a
// store price, or with a blank store currency, the row is kept as it is.
[[nodiscard]] std::optional<TerritoryPricing>
normalizeGoogleComputedRow(const ExchangeRateLookup& rates, const TerritoryPricing& row, const StorePrice* storePrice);

// The row a typed Google Play price sends: in the region's store currency (USD without a store
// price), from the store price, with the computed row's factors where there is one.
[[nodiscard]] TerritoryPricing googleTypedUpdateRow(const std::string& iso3, double typed,
                                                    const TerritoryPricing* computed, const StorePrice* storePrice);

// What a confirmed review sends to the store, exactly as it is sent: one row per territory (its
// code, the new point's id and amount, the currency) in the order of the write, with the App Store
// start date and preserve choice. Built only with the review it belongs to (buildEditorReview), so
// that nothing but the reviewed rows can be written.
struct EditorWriteRequests {
    std::vector<TerritoryPricing> rows{};
    std::optional<DateTime> startDate{};  // App Store: the start date as the page holds it
    bool preserveCurrentPrices = true;    // App Store
    // Territories the user left out (upper-case alpha-3): nothing is sent for them, and the
    // change-history entry names them.
    std::set<std::string> leftOutTerritories{};
    // Google Play: units of each row currency (upper case) one US dollar buys, where the review
    // knew the rate it checked the store's range at; the writer sends no price above that top.
    std::map<std::string, double> googleUsdRates{};

    bool operator==(const EditorWriteRequests&) const = default;
};

// The currencies whose rates a Google write needs before it can restate computed rows: the
// computed rows' currencies where they differ from the store currency, in the territories
// without a typed price (a text that is not a number is no typed price).
[[nodiscard]] std::set<std::string>
googleRateCurrencies(const std::optional<PricingComputation>& computation, bool includeComputedPrices,
                     const std::map<std::string, std::string>& typedPrices,
                     const InsertionOrderedMap<std::string, StorePrice>& storePricesByIso3);

// The outcome of a revert of scheduled App Store prices that deleted `reverted` and was refused
// `skipped` of them.
[[nodiscard]] UserText revertOutcomeMessage(int reverted, int skipped);

// One scheduled price the user asked to revert, as the scheduled changes read before and after:
// the earliest of its territory and plan. A subscription territory sold in two plans has one per
// plan, each with its own prices.
struct RevertedTerritory {
    std::string iso3Code{};
    std::string currencyCode{};
    double scheduledPrice = 0.0;
    std::optional<double> currentPrice{};  // none: nothing in effect now, no line
    bool stillScheduled = false;
    // The subscription plan the price belongs to ("UPFRONT", or "MONTHLY" under a commitment);
    // none for an in-app purchase.
    std::optional<std::string> planType{};

    bool operator==(const RevertedTerritory&) const = default;
};

// A revert's change-history entry: a price no longer scheduled went from its scheduled price back
// to its current one (succeeded); one still scheduled did not (failed).
struct RevertAudit {
    // One per territory, at its first plan's prices: what the write shows while it runs.
    std::vector<TerritoryPricing> rows{};
    // The entry's lines: one per territory and plan (so a territory sold in two plans has two),
    // by territory code, each territory's plans in the order given.
    std::vector<AuditLogChange> changes{};

    bool operator==(const RevertAudit&) const = default;
};
// A price still scheduled carries `refusalCode`, the sanitised code of why the store kept it. The
// lines are named and attributed as `source` says.
[[nodiscard]] RevertAudit buildRevertAudit(const std::vector<RevertedTerritory>& territories,
                                           const StoreWriteAuditSource& source,
                                           const std::string& refusalCode = "store_refused");

// The revert dialog's toggle: it clears the selection when every listed territory is selected
// (counted by territory, since one territory may hold several scheduled changes), else it
// selects them all.
[[nodiscard]] bool revertToggleClears(std::size_t selectedTerritories, std::size_t listedTerritories);

// The update overlay. A row's mark, once its territory is answered, is the tone of its lines' words
// in the one table of write outcomes: done where they read as taken, failed where as refused or
// not sent, unknown (a warning mark) where they warn: taken but not read back, not known, or taken
// with a price scheduled earlier kept.
enum class UpdatingRowPhase { waiting, active, done, failed, unknown };
// The mark of a territory's row from the words of its lines; of several lines (one per plan) the
// gravest tone.
[[nodiscard]] UpdatingRowPhase answeredRowPhase(const std::vector<WriteLineOutcome>& lines);
// Current step ÷ total steps clamped to 0…1 (0 when the total is 0); none without a step count.
[[nodiscard]] std::optional<double> overlayProgressFraction(std::optional<int> totalSteps, int currentStep);
[[nodiscard]] UpdatingRowPhase updatingRowPhase(int row, int currentStep);
// The phases of a write's rows from what the store answered so far (upper-case alpha-3 → done,
// failed or unknown): an answered row takes its answer, the first row without one is active and
// the others wait. A step count says nothing of which rows the store took.
[[nodiscard]] std::vector<UpdatingRowPhase> updatingRowPhases(const std::vector<TerritoryPricing>& rows,
                                                              const std::map<std::string, UpdatingRowPhase>& answered);
// The offset that puts the list's bottom edge where the rows done so far end, clamped to
// 0…maxExtent; none without rows.
[[nodiscard]] std::optional<double> overlayScrollTarget(double maxExtent, double viewportHeight, int rowCount,
                                                        int currentStep);

}  // namespace ferrolin
