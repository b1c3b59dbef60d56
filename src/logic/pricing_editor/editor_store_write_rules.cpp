/*
 * Builds what a store write and its progress overlay rely on. It makes price points with prefixed
 * ids and converts amounts through a rate lookup. It restates Google Play computed and typed rows
 * in the store currency, rounded as the write sends them. It also builds revert messages and audit
 * lines, and works out the overlay's row phases, progress and scroll position.
 * googleRateCurrencies lists the row currencies that differ from their store currency, which are
 * the rates normalizeGoogleComputedRow needs; when a lookup lacks one, that function gives no row.
 */
#include "logic/pricing_editor/editor_store_write_rules.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/change_history/write_outcome.h"
#include "logic/google_play_pricing.h"
#include "logic/price_update_rows.h"
#include "models/iso_mappings.h"
#include "models/pricing_enums.h"

namespace ferrolin {
namespace {

ApplePricePoint madePoint(std::string_view prefix, double amount)
{
    // The id is the prefix followed by numberText of the amount, so two points of one prefix and
    // the same amount share an id.
    return ApplePricePoint{.id = std::string(prefix) + numberText(amount), .customerPrice = amount};
}

std::string countryCodeFor(const std::string& iso3)
{
    // Falls back to the alpha-3 code itself when it has no alpha-2 mapping.
    return iso2ForIso3(iso3).value_or(iso3);
}

// The territories whose typed text is a price: a text that is not one is no choice at all.
std::set<std::string> typedKeys(const std::map<std::string, std::string>& typedPrices)
{
    std::set<std::string> keys;
    for (const auto& [iso3, text] : typedPrices) {
        // Keys are upper-cased to match the upper-cased row codes below. A text parseDouble
        // rejects is dropped, so that territory's computed row is sent as if nothing were typed.
        if (parseDouble(text)) {
            keys.insert(toUpperAscii(iso3));
        }
    }
    return keys;
}

// The computed rows a Google write restates: those with a new point in territories without a
// typed price, each with its store price (null when the territory has none).
template <typename Visit>
void forEachSentComputedRow(const std::optional<PricingComputation>& computation, bool includeComputedPrices,
                            const std::map<std::string, std::string>& typedPrices,
                            const InsertionOrderedMap<std::string, StorePrice>& storePricesByIso3, Visit&& visit)
{
    // Nothing is visited when computed prices are left out or no computation has arrived yet.
    if (!includeComputedPrices || !computation) {
        return;
    }
    const std::set<std::string> typed = typedKeys(typedPrices);
    for (const TerritoryPricing& row : computation->rows) {
        const std::string iso3 = toUpperAscii(row.iso3Code);
        // A typed price takes the place of the computed one, and a row without a new point has
        // nothing to send.
        if (typed.contains(iso3) || !row.newPricePoint) {
            continue;
        }
        // The store price is looked up under the upper-cased code and is null when the territory
        // has none.
        visit(row, storePricesByIso3.find(iso3));
    }
}

}  // namespace

ApplePricePoint storePricePoint(double amount)
{
    return madePoint("store_", amount);
}

ApplePricePoint customPricePoint(double amount)
{
    return madePoint("custom_", amount);
}

ApplePricePoint rollbackPricePoint(double amount)
{
    return madePoint("rollback_", amount);
}

std::string priceRollbackOperationId(const PricingEntity& entity)
{
    return "price_rollback_" + std::string(name(entity.platform)) + "_" + entity.id;
}

ExchangeRateLookup lookupInLoadedRates(std::map<std::string, std::map<std::string, double>> rates)
{
    // The rates are moved into the lambda, so the lookup owns its table. Keys are matched exactly;
    // convertCurrencyAmount upper-cases and trims the codes before asking.
    return [rates = std::move(rates)](const std::string& from, const std::string& to) {
        const auto table = rates.find(from);
        if (table == rates.end()) {
            return std::optional<double>();
        }
        const auto rate = table->second.find(to);
        return rate == table->second.end() ? std::optional<double>() : std::optional<double>(rate->second);
    };
}

std::optional<double> convertCurrencyAmount(const ExchangeRateLookup& rates, std::string_view from, std::string_view to,
                                            double amount)
{
    const std::string source = upperTrimmed(from);
    const std::string target = upperTrimmed(to);
    // A code that is empty after trimming gives no amount rather than a guess.
    if (source.empty() || target.empty()) {
        return std::nullopt;
    }
    // Equal codes return the amount unchanged without consulting the lookup: " usd" and "USD" both
    // become "USD", so even an empty lookup converts them.
    if (source == target) {
        return amount;
    }
    // An empty lookup counts as a missing rate. Example: 10.0 EUR at a rate of 1.1 to USD gives
    // 11.0.
    const std::optional<double> rate = rates ? rates(source, target) : std::nullopt;
    if (!rate) {
        return std::nullopt;
    }
    return amount * *rate;
}

namespace {

// The row's new price as the write sends it in the row's currency: the review shows no decimals
// the write would round away.
TerritoryPricing asSent(TerritoryPricing row)
{
    // A row without a currency code keeps its new price as it is.
    if (row.newPricePoint && !trim(row.currencyCode).empty()) {
        row.newPricePoint->customerPrice = googleSentAmount(row.currencyCode, row.newPricePoint->customerPrice);
    }
    return row;
}

}  // namespace

std::optional<TerritoryPricing> normalizeGoogleComputedRow(const ExchangeRateLookup& rates, const TerritoryPricing& row,
                                                           const StorePrice* storePrice)
{
    // Without a store price, or without a store currency, there is nothing to restate into, so the
    // row is only rounded in its own currency.
    if (storePrice == nullptr) {
        return asSent(row);
    }
    const std::string storeCurrency = upperTrimmed(storePrice->currencyCode);
    if (storeCurrency.empty()) {
        return asSent(row);
    }
    const std::string rowCurrency = upperTrimmed(row.currencyCode);
    TerritoryPricing restated = row;
    // Only the new point decides: when its rate is missing the whole row is refused (no row),
    // rather than reviewed in the wrong currency.
    if (row.newPricePoint && rowCurrency != storeCurrency) {
        const std::optional<double> converted
            = convertCurrencyAmount(rates, rowCurrency, storeCurrency, row.newPricePoint->customerPrice);
        if (!converted) {
            return std::nullopt;
        }
        // The "_fx_" suffix marks a converted point: for example, id "p1" converted into JPY
        // becomes "p1_fx_JPY".
        restated.newPricePoint
            = ApplePricePoint{.id = row.newPricePoint->id + "_fx_" + storeCurrency, .customerPrice = *converted};
        if (row.oldPricePoint) {
            const std::optional<double> convertedOld
                = convertCurrencyAmount(rates, rowCurrency, storeCurrency, row.oldPricePoint->customerPrice);
            // An old price whose conversion fails is dropped here and then replaced below by the
            // store's amount.
            restated.oldPricePoint = convertedOld
                ? std::optional(ApplePricePoint{.id = row.oldPricePoint->id + "_fx_" + storeCurrency,
                                                .customerPrice = *convertedOld})
                : std::nullopt;
        }
    }
    // When no old point remains, the store's current amount becomes the old price, so the review
    // compares against what the store holds.
    if (!restated.oldPricePoint) {
        restated.oldPricePoint = storePricePoint(storePrice->amount);
    }
    // The store currency is set even when the row had no new point, so asSent rounds in that
    // currency.
    restated.currencyCode = storeCurrency;
    return asSent(std::move(restated));
}

TerritoryPricing googleTypedUpdateRow(const std::string& iso3, double typed, const TerritoryPricing* computed,
                                      const StorePrice* storePrice)
{
    // Without a store price the typed row is in USD and has no old price.
    const std::string currency = storePrice != nullptr ? toUpperAscii(storePrice->currencyCode) : "USD";
    return TerritoryPricing{
        .countryCode = countryCodeFor(iso3),
        .iso3Code = iso3,
        .currencyCode = currency,
        .pppFactor = computed != nullptr ? computed->pppFactor : 1.0,
        .oldPricePoint = storePrice != nullptr ? std::optional(storePricePoint(storePrice->amount)) : std::nullopt,
        // As the write sends it: a whole-unit currency takes no decimals, another no third one.
        .newPricePoint = customPricePoint(googleSentAmount(currency, typed)),
        .factorApplied = computed != nullptr ? computed->factorApplied : std::nullopt,
        .status = PricingStatus::pending,
        .minimumAllowedPrice = 0.0,
    };
}

std::set<std::string> googleRateCurrencies(const std::optional<PricingComputation>& computation,
                                           bool includeComputedPrices,
                                           const std::map<std::string, std::string>& typedPrices,
                                           const InsertionOrderedMap<std::string, StorePrice>& storePricesByIso3)
{
    std::set<std::string> currencies;
    forEachSentComputedRow(computation, includeComputedPrices, typedPrices, storePricesByIso3,
                           [&](const TerritoryPricing& row, const StorePrice* storePrice) {
                               // A territory without a store price is not converted by
                               // normalizeGoogleComputedRow, so it needs no rate.
                               if (storePrice == nullptr) {
                                   return;
                               }
                               const std::string storeCurrency = upperTrimmed(storePrice->currencyCode);
                               const std::string rowCurrency = upperTrimmed(row.currencyCode);
                               // Only a non-empty, differing pair needs a rate. The set holds each
                               // source currency once, upper-cased.
                               if (!storeCurrency.empty() && !rowCurrency.empty() && rowCurrency != storeCurrency) {
                                   currencies.insert(rowCurrency);
                               }
                           });
    return currencies;
}

UserText revertOutcomeMessage(int reverted, int skipped)
{
    // Example: 3 reverted and 1 skipped gives revert_partial with both counts, while 0 and 0 gives
    // revert_none.
    if (reverted > 0 && skipped > 0) {
        return UserText{.key = "feature_ux.pricing_editor.revert_partial",
                        .args = {{"reverted", std::to_string(reverted)}, {"skipped", std::to_string(skipped)}}};
    }
    if (reverted > 0) {
        return UserText{.key = "feature_ux.pricing_editor.revert_success",
                        .args = {{"count", std::to_string(reverted)}}};
    }
    if (skipped > 0) {
        return UserText{.key = "feature_ux.pricing_editor.revert_skipped",
                        .args = {{"count", std::to_string(skipped)}}};
    }
    return UserText{.key = "feature_ux.pricing_editor.revert_none", .args = {}};
}

RevertAudit buildRevertAudit(const std::vector<RevertedTerritory>& territories, const StoreWriteAuditSource& source,
                             const std::string& refusalCode)
{
    RevertAudit audit;
    std::set<std::string> shown;
    for (const RevertedTerritory& territory : territories) {
        // A territory without a current price has nothing to revert to and gets neither a row nor
        // an audit line.
        if (!territory.currentPrice) {
            continue;
        }
        const std::string iso3 = upperTrimmed(territory.iso3Code);
        // The row runs from the scheduled price (old) to the one in effect (new), which is the
        // change the revert makes.
        const TerritoryPricing row{
            .countryCode = countryCodeFor(iso3),
            .iso3Code = iso3,
            .currencyCode = toUpperAscii(territory.currencyCode),
            .pppFactor = 1.0,
            .oldPricePoint = madePoint("scheduled_", territory.scheduledPrice),
            .newPricePoint = storePricePoint(*territory.currentPrice),
            .status = PricingStatus::pending,
            .minimumAllowedPrice = 0.0,
        };
        // The rows keep only the first entry per territory, while the changes below get lines for
        // every plan.
        if (shown.insert(iso3).second) {
            audit.rows.push_back(row);
        }
        // One line per plan: the history's builder keeps one line per territory, which would
        // leave the other plan's price out. A scheduled price equal to the one in effect was
        // deleted all the same: its line stays.
        StoreWriteAuditSource lineSource = source;
        lineSource.keepSamePrices = true;
        for (AuditLogChange& change : buildStoreWriteAuditChanges(lineSource, {row})) {
            // A territory still scheduled after the revert has each of its lines marked refused
            // with the given code.
            if (territory.stillScheduled) {
                change.outcome
                    = WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = refusalCode, .note = {}};
            }
            change.planType = territory.planType;
            audit.changes.push_back(std::move(change));
        }
    }
    // The stable sort groups a territory's lines together while keeping their plan order.
    std::ranges::stable_sort(audit.changes, {}, &AuditLogChange::countryCode);
    return audit;
}

bool revertToggleClears(std::size_t selectedTerritories, std::size_t listedTerritories)
{
    // The toggle clears when the selection covers the list: 5 of 5 clears, 4 of 5 does not.
    return selectedTerritories >= listedTerritories;
}

std::optional<double> overlayProgressFraction(std::optional<int> totalSteps, int currentStep)
{
    // Without a step count the progress is indeterminate. Zero steps reads as 0 instead of
    // dividing by zero. Example: step 3 of 4 gives 0.75, and step 6 of 4 is clamped to 1.
    if (!totalSteps) {
        return std::nullopt;
    }
    if (*totalSteps == 0) {
        return 0.0;
    }
    return std::clamp(static_cast<double>(currentStep) / static_cast<double>(*totalSteps), 0.0, 1.0);
}

UpdatingRowPhase answeredRowPhase(const std::vector<WriteLineOutcome>& lines)
{
    // In order of gravity: a line that reads as failed marks its row so, whatever its other
    // plan did.
    UpdatingRowPhase phase = UpdatingRowPhase::done;
    // A warning only lowers the phase to unknown and the scan goes on, since a later error still
    // wins. An empty list reads as done.
    for (const WriteLineOutcome& line : lines) {
        switch (writeLineWords(line).tone) {
        case WriteOutcomeTone::error:
            return UpdatingRowPhase::failed;
        case WriteOutcomeTone::warning:
            phase = UpdatingRowPhase::unknown;
            break;
        case WriteOutcomeTone::success:
        case WriteOutcomeTone::info:
            break;
        }
    }
    return phase;
}

UpdatingRowPhase updatingRowPhase(int row, int currentStep)
{
    // Example with currentStep 2: rows 0 and 1 are done, row 2 is active, and later rows are
    // waiting.
    if (row < currentStep) {
        return UpdatingRowPhase::done;
    }
    return row == currentStep ? UpdatingRowPhase::active : UpdatingRowPhase::waiting;
}

std::vector<UpdatingRowPhase> updatingRowPhases(const std::vector<TerritoryPricing>& rows,
                                                const std::map<std::string, UpdatingRowPhase>& answered)
{
    std::vector<UpdatingRowPhase> phases;
    bool activeShown = false;
    // Answered rows keep their phase, looked up under the upper-cased code. The first unanswered
    // row is active, wherever it stands, and every later unanswered row is waiting.
    for (const TerritoryPricing& row : rows) {
        const auto found = answered.find(toUpperAscii(row.iso3Code));
        if (found != answered.end()) {
            phases.push_back(found->second);
        } else if (!activeShown) {
            activeShown = true;
            phases.push_back(UpdatingRowPhase::active);
        } else {
            phases.push_back(UpdatingRowPhase::waiting);
        }
    }
    return phases;
}

std::optional<double> overlayScrollTarget(double maxExtent, double viewportHeight, int rowCount, int currentStep)
{
    // With no rows there is nothing to scroll to.
    if (rowCount <= 0) {
        return std::nullopt;
    }
    const int done = std::clamp(currentStep, 0, rowCount);
    // Each row takes an equal share of the full height (maxExtent plus the viewport), and the
    // viewport's bottom is placed after the done rows. Example: maxExtent 600, viewport 400, 10
    // rows, step 5 gives 1000/10*5 - 400 = 100, then the result is clamped into [0, maxExtent].
    const double target
        = (maxExtent + viewportHeight) / static_cast<double>(rowCount) * static_cast<double>(done) - viewportHeight;
    return std::clamp(target, 0.0, std::max(maxExtent, 0.0));
}

}  // namespace ferrolin
