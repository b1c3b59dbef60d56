/*
 * Turns one computed territory row and its context into the PricingExplanation shown on the
 * explanation sheet. build takes the selected point's price and derives the target raw price. It
 * collects notes on missing inputs and grades completeness from them. It also checks whether the
 * minimum price or the preferred ending shaped the selected price. The helpers are pure functions
 * of the row and the options, and they share no state.
 */
#include "logic/pricing_explanation_builder.h"

#include <cmath>
#include <optional>
#include <vector>

#include "models/pricing_models.h"

namespace ferrolin {
namespace {

// Ladder prices are binary doubles: 4.98 − 4 is 0.980000…02, so the ending test needs a little
// more than a cent of slack to treat one cent off the wanted ending as matching it.
constexpr double kEndingTolerance = 0.011;

// Adds at most three notes, in a fixed order: a missing raw index factor, a missing index year,
// then the row's message as the "code" argument of a source status note.
std::vector<PricingExplanationNote> notesFor(const TerritoryPricing& row)
{
    std::vector<PricingExplanationNote> notes;
    if (!row.rawIndexFactor) {
        notes.push_back({.code = "missing_raw_index_factor"});
    }
    if (!row.indexYear) {
        notes.push_back({.code = "missing_index_year"});
    }
    if (row.message) {
        notes.push_back({.code = "source_status", .args = {{"code", *row.message}}});
    }
    return notes;
}

// The minimum counts as applied only when the target fell below it and the selected price reaches
// it. For example, a target of 0.70, a minimum of 0.99 and a selection of 0.99 give true. A
// minimum of 0 means there is no minimum.
bool minimumApplied(const TerritoryPricing& row, double targetRawPrice, std::optional<double> selected)
{
    const double minimum = row.minimumAllowedPrice;
    return selected && minimum > 0 && targetRawPrice < minimum && minimum <= *selected;
}

// Compares the fractional part of the selected price with the wanted ending. For 4.98 and an
// ending of .99 the parts differ by about 0.01, which is under 0.011, so the ending counts as
// applied. Without a selection or an ending the result is false.
bool endingApplied(std::optional<double> preferredEnding, std::optional<double> selected)
{
    return preferredEnding && selected
        && std::abs((*selected - std::floor(*selected)) - *preferredEnding) < kEndingTolerance;
}

// No notes means complete. Notes with a selected point mean partial, and notes without one mean
// limited.
DataCompleteness completenessOf(const std::vector<PricingExplanationNote>& notes, const TerritoryPricing& row)
{
    if (notes.empty()) {
        return DataCompleteness::complete;
    }
    return row.newPricePoint ? DataCompleteness::partial : DataCompleteness::limited;
}

}  // namespace

PricingExplanation PricingExplanationBuilder::build(const TerritoryPricing& row,
                                                    const PricingExplanationContext& context) const
{
    const std::optional<double> selected
        = row.newPricePoint ? std::optional<double>(row.newPricePoint->customerPrice) : std::nullopt;
    // A row without its own target gets base price × smoothed factor, so 9.99 × 0.5 gives 4.995.
    // Without a base point, basePrice is 0 and the target is 0.
    const double targetRawPrice = row.targetRawPrice.value_or(context.basePrice * row.pppFactor);
    auto notes = notesFor(row);
    // Completeness is graded here because notes is moved into the result below.
    const DataCompleteness completeness = completenessOf(notes, row);
    // nearestTierDistance is the absolute gap between the selected price and the target.
    // customStrategyId is always left empty by this builder.
    return PricingExplanation{
        .indexKey = context.indexKey,
        .baseCountryCode = context.options.baseCountryCode,
        .baseCurrencyCode = context.baseCurrencyCode,
        .basePrice = context.basePrice,
        .rawFactor = row.rawIndexFactor,
        .smoothingExponent = context.options.smoothingExponent,
        .smoothedFactor = row.pppFactor,
        .targetRawPrice = targetRawPrice,
        .selectedPricePointId = row.newPricePoint ? std::optional<std::string>(row.newPricePoint->id) : std::nullopt,
        .selectedPrice = selected,
        .nearestTierDistance = selected ? std::optional<double>(std::abs(*selected - targetRawPrice)) : std::nullopt,
        .preferredEnding = context.options.preferredEnding,
        .preferredEndingApplied = endingApplied(context.options.preferredEnding, selected),
        .minimumPriceApplied = minimumApplied(row, targetRawPrice, selected),
        .minimumAllowedPrice = row.minimumAllowedPrice,
        .manualOverrideApplied = context.manualOverride,
        .customStrategyId = std::nullopt,
        .dataYear = row.indexYear,
        .dataCompleteness = completeness,
        .notes = std::move(notes)};
}

}  // namespace ferrolin
