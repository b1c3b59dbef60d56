#pragma once

#include "foundation/json_fwd.h"
#include "models/pricing_change_set.h"

namespace ferrolin {

// The stored form, "schemaVersion" 1: every key in field order ("options" for the snapshot),
// absent values as null, times as UTC ISO-8601 text.
[[nodiscard]] Json toPortableJson(const PricingChangeSet& value);
// Throws FormatError("Unsupported pricing change set schema") unless "schemaVersion" is 1,
// FormatError or TypeError on a missing or mistyped value, FormatError on an unknown enum name
// or an unparseable "sourceComputationAt". A missing, null or unparseable "createdAt" reads as
// the start of the epoch; an "effectiveAt" that is not parseable text reads as none; a missing
// or null "risks" as no risks. Times keep the zone their text states.
[[nodiscard]] PricingChangeSet pricingChangeSetFromPortableJson(const Json& json);

}  // namespace ferrolin
