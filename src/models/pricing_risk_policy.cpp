/*
 * Renders a PricingRiskPolicy as a TextForm, one field per member in declaration order.
 * freshnessThreshold is written as its count with a "us" suffix, so a count of 90000000 shows as
 * "90000000us".
 */
#include "models/pricing_risk_policy.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string describe(const PricingRiskPolicy& value)
{
    return TextForm("PricingRiskPolicy")
        .field("warningDeltaPercent", value.warningDeltaPercent)
        .field("criticalDeltaPercent", value.criticalDeltaPercent)
        .field("largeBatchTerritoryCount", value.largeBatchTerritoryCount)
        .field("requireAcknowledgementForCritical", value.requireAcknowledgementForCritical)
        .field("blockMissingCurrentPrice", value.blockMissingCurrentPrice)
        .field("blockMissingNewPrice", value.blockMissingNewPrice)
        .field("blockMissingCurrency", value.blockMissingCurrency)
        .field("maxAbsoluteDeltaPercent", value.maxAbsoluteDeltaPercent)
        .field("maxChangedTerritories", value.maxChangedTerritories)
        .field("freshnessThreshold", std::to_string(value.freshnessThreshold.count()) + "us")
        .str();
}

}  // namespace ferrolin
