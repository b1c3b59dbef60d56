/*
 * Maps DataCompleteness to and from its names through kDataCompletenessNames, and renders a note
 * or a whole PricingExplanation as text for display. Each describe builds a TextForm with one
 * field per member, in the order the struct declares them.
 */
#include "models/pricing_explanation.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string_view name(DataCompleteness value)
{
    return enumName(kDataCompletenessNames, value);
}

DataCompleteness dataCompletenessFromName(std::string_view text)
{
    // Turns a stored name back into the enum by looking it up in the same table that name() reads,
    // so every name that name() returns reads back.
    return enumFromName(kDataCompletenessNames, text, "DataCompleteness");
}

std::string describe(DataCompleteness value)
{
    return enumText(kDataCompletenessNames, value, "DataCompleteness");
}

std::string describe(const PricingExplanationNote& value)
{
    // args is a std::map, so its entries are held sorted by key, whatever order the builder added
    // them in.
    return TextForm("PricingExplanationNote").field("code", value.code).field("args", value.args).str();
}

std::string describe(const PricingExplanation& value)
{
    // Optional members such as rawFactor, selectedPrice and dataYear are passed as they are, so
    // TextForm's handling of an empty optional decides how an absent value reads.
    return TextForm("PricingExplanation")
        .field("indexKey", value.indexKey)
        .field("baseCountryCode", value.baseCountryCode)
        .field("baseCurrencyCode", value.baseCurrencyCode)
        .field("basePrice", value.basePrice)
        .field("rawFactor", value.rawFactor)
        .field("smoothingExponent", value.smoothingExponent)
        .field("smoothedFactor", value.smoothedFactor)
        .field("targetRawPrice", value.targetRawPrice)
        .field("selectedPricePointId", value.selectedPricePointId)
        .field("selectedPrice", value.selectedPrice)
        .field("nearestTierDistance", value.nearestTierDistance)
        .field("preferredEnding", value.preferredEnding)
        .field("preferredEndingApplied", value.preferredEndingApplied)
        .field("minimumPriceApplied", value.minimumPriceApplied)
        .field("minimumAllowedPrice", value.minimumAllowedPrice)
        .field("manualOverrideApplied", value.manualOverrideApplied)
        .field("customStrategyId", value.customStrategyId)
        .field("dataYear", value.dataYear)
        .field("dataCompleteness", value.dataCompleteness)
        .field("notes", value.notes)
        .str();
}

}  // namespace ferrolin
