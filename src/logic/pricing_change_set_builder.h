#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "foundation/date_time.h"
#include "logic/pricing_risk_service.h"
#include "models/pricing_change_set.h"
#include "models/pricing_enums.h"
#include "models/pricing_models_fwd.h"
#include "models/pricing_risk_policy.h"

namespace ferrolin {

// Everything a change set is built from besides the computation.
struct PricingChangeSetBuildRequest {
    std::optional<std::string> connectionId{};
    // Current store price per territory, keyed by upper-case alpha-3 code.
    std::map<std::string, double> currentPrices{};
    std::string entityId{};
    std::string entityKey{};
    EntityType entityType = EntityType::appPrice;
    std::string id{};  // the set's id
    DateTime now{};    // creation time and the risk rules' clock
    PricingOptions options{};
    StorePlatform platform = StorePlatform::apple;
    std::string strategyKey{};
    // When not empty (after trimming and dropping blanks), only these territories are in scope.
    std::set<std::string> allowedTerritories{};
    std::set<std::string> excludedTerritories{};  // never in scope, even when also allowed
    std::optional<DateTime> effectiveAt{};        // start date of the new prices
    std::optional<double> minimumPrice{};         // raises every row's minimum allowed price
    // Manual new price point per alpha-3 code, matched to the computation's codes as spelled. A
    // territory with one is priced by it even where the computation found no price (its row is
    // ready or unchanged, not blocked), and is not reported as a missing mapping.
    std::map<std::string, ApplePricePoint> overrides{};
    PricingRiskPolicy policy{};
    // Upper-case alpha-3 code → the prices the store takes there (PricingRiskContext).
    std::map<std::string, StorePriceRange> priceRanges{};
};

// Turns one computation of one product into a scoped, risk-checked, fingerprinted change set.
// Stateless; every instance behaves the same.
class PricingChangeSetBuilder {
public:
    explicit PricingChangeSetBuilder(PricingRiskService riskService = {})
        : riskService_(riskService)
    { }

    // Problems in the rows become risk issues, not errors. Throws ArgumentError when a price is
    // not a finite number, which the fingerprint cannot represent.
    [[nodiscard]] PricingChangeSet build(const PricingComputation& computation,
                                         const PricingChangeSetBuildRequest& request) const;

private:
    PricingRiskService riskService_;
};

}  // namespace ferrolin
