#pragma once

#include "foundation/json_fwd.h"
#include "models/pricing_edit_snapshot.h"

namespace ferrolin {

// Keys in field order; "options" as pricingOptionsToJson writes it; overrides as
// {"id", "customerPrice"} objects in ascending code order; times as UTC ISO-8601 text or null.
// Carries no schema version of its own (the draft row holds it).
[[nodiscard]] Json pricingEditSnapshotToJson(const PricingEditSnapshot& value);

// Strict about types (TypeError / FormatError as the json.h readers throw them, FormatError for
// an unknown editor mode), lenient about what older writers left out: no "overridesByIso3" is no
// overrides, no "preserveCurrentPrices" is true, no "editorMode" is standard, no
// "descriptionCode" is "draft.restored", no "descriptionArgs" is empty. The three times read
// any non-empty ISO-8601 text in the zone it states and treat anything else as absent; an
// absent "capturedAt" is the epoch (UTC).
[[nodiscard]] PricingEditSnapshot pricingEditSnapshotFromJson(const Json& json);

}  // namespace ferrolin
