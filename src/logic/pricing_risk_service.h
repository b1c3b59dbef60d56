#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "logic/store_price_range.h"
#include "models/pricing_change_row.h"
#include "models/pricing_enums.h"
#include "models/pricing_risk_issue.h"
#include "models/pricing_risk_policy.h"

namespace ferrolin {

// What the risk rules need besides the rows.
struct PricingRiskContext {
    std::optional<DateTime> effectiveAt{};  // start date of the new prices
    EntityType entityType = EntityType::appPrice;
    DateTime now{};
    StorePlatform platform = StorePlatform::apple;
    PricingRiskPolicy policy{};
    DateTime sourceComputationAt{};           // when the rows were computed
    std::set<std::string> missingMappings{};  // territories the computation could not map
    std::set<std::string> orphanOverrides{};  // overridden territories without a row
    // Upper-case alpha-3 code → the prices the store takes there; a territory without one is not
    // checked.
    std::map<std::string, StorePriceRange> priceRanges{};
};

// Severity and blocking flag, fixed per code.
struct PricingRiskDefinition {
    PricingRiskSeverity severity = PricingRiskSeverity::info;
    bool blocking = false;

    bool operator==(const PricingRiskDefinition&) const = default;
};

// The risk rules of a change set: what keeps it from being applied (blocking issues) and what
// the reviewer should look at. Stateless; every instance behaves the same.
class PricingRiskService {
public:
    // The issues found in the ready rows and the context, one per code, blocking first, then
    // by gravity, then by the code's declaration order. Never throws.
    [[nodiscard]] std::vector<PricingRiskIssue> evaluate(const std::vector<PricingChangeRow>& rows,
                                                         const PricingRiskContext& context) const;

    [[nodiscard]] static PricingRiskDefinition definition(PricingRiskCode code);

    // FNV-1a, 32 bits, over the UTF-16 code units of the text, as eight lowercase hexadecimal
    // digits. Issue ids use it so that equal findings get equal ids in every evaluation.
    [[nodiscard]] static std::string stableHash(std::string_view text);
};

}  // namespace ferrolin
