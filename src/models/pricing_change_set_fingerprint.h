#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/pricing_change_row.h"
#include "models/pricing_options.h"

namespace ferrolin {

// The content fingerprint of a change set. It covers the entity key, the options, the strategy
// key, the start date, the in-scope overrides and, per row, the territory, both prices, both
// price point ids and the status; nothing else. The order of the rows and of the overrides
// does not change it. Stored fingerprints are compared with fresh ones, so the text it hashes
// must never change form.
class PricingChangeSetFingerprint {
public:
    PricingChangeSetFingerprint() = delete;

    // SHA-256 of canonicalText() as 64 lowercase hexadecimal digits.
    [[nodiscard]] static std::string create(const std::optional<DateTime>& effectiveAt, const std::string& entityKey,
                                            const PricingOptions& options,
                                            const std::map<std::string, std::string>& overrides,
                                            const std::vector<PricingChangeRow>& rows, const std::string& strategyKey);

    // The compact JSON text that is hashed: {"entityKey", "options", "strategyKey",
    // "effectiveAt", "overrides" (territory → price point id, by territory), "rows" (by
    // iso3Code: "iso3Code", "oldPrice", "newPrice", "oldPricePointId", "newPricePointId",
    // "status")}, absent values as null, numbers in their shortest round-trip text. Throws
    // ArgumentError when a row's price is NaN or infinite, which has no JSON number form.
    [[nodiscard]] static std::string canonicalText(const std::optional<DateTime>& effectiveAt,
                                                   const std::string& entityKey, const PricingOptions& options,
                                                   const std::map<std::string, std::string>& overrides,
                                                   const std::vector<PricingChangeRow>& rows,
                                                   const std::string& strategyKey);
};

}  // namespace ferrolin
