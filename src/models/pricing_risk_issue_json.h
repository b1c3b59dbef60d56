#pragma once

#include "foundation/json_fwd.h"
#include "models/pricing_risk_issue.h"

namespace ferrolin {

// Keys "id", "code", "severity", "blocking", "requiresAcknowledgement", "affectedIso3Codes",
// "args", in this order; code and severity by name.
[[nodiscard]] Json pricingRiskIssueToJson(const PricingRiskIssue& value);
// Nulls read as the defaults (false, empty list, empty map); argument values must be texts.
// Throws FormatError or TypeError on a missing or mistyped value and FormatError on an unknown
// code or severity name.
[[nodiscard]] PricingRiskIssue pricingRiskIssueFromJson(const Json& json);

}  // namespace ferrolin
