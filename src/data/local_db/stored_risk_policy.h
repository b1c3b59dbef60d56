#pragma once

#include "foundation/json_fwd.h"
#include "models/pricing_risk_policy.h"

namespace ferrolin {

// The form in which an automation rule's risk policy is stored (risk_policy_json), keys in this
// order: "schemaVersion" (1), "warningDeltaPercent", "criticalDeltaPercent",
// "largeBatchTerritoryCount", "requireAcknowledgementForCritical", "blockMissingCurrentPrice",
// "blockMissingNewPrice", "blockMissingCurrency", "maxAbsoluteDeltaPercent" (or null),
// "maxChangedTerritories" (or null), "freshnessThresholdSeconds" (whole seconds, the fraction
// dropped).
[[nodiscard]] Json riskPolicyToJson(const PricingRiskPolicy& policy);

// Throws FormatError("unsupported_risk_policy_schema") unless "schemaVersion" is 1. A missing or
// null key reads as the default policy's value (no maximums, 1800 seconds). The percentages take
// any number, the counts integers, the flags booleans; any other type throws TypeError, and a
// count beyond the integer range FormatError.
[[nodiscard]] PricingRiskPolicy riskPolicyFromJson(const Json& json);

}  // namespace ferrolin
