#pragma once

#include "foundation/json_fwd.h"
#include "models/pricing_change_row.h"

namespace ferrolin {

// Keys in field order, absent values as null, the status by name.
[[nodiscard]] Json pricingChangeRowToJson(const PricingChangeRow& value);
// Nulls read as the defaults: "currencyCode" empty, "minimumAllowedPrice" 0.0,
// "isManualOverride" false, "status" ready. Throws FormatError or TypeError on a missing or
// mistyped required value and FormatError on an unknown status name.
[[nodiscard]] PricingChangeRow pricingChangeRowFromJson(const Json& json);

}  // namespace ferrolin
