#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ferrolin {

// The limits the risk rules check a change set against. A default-constructed policy is the
// one the pricing editor uses. The warning and critical percentages and the large-batch count
// are carried and stored with automation rules, but no rule reads them.
struct PricingRiskPolicy {
    double warningDeltaPercent = 20.0;
    double criticalDeltaPercent = 50.0;
    int largeBatchTerritoryCount = 100;
    bool requireAcknowledgementForCritical = true;
    bool blockMissingCurrentPrice = true;
    bool blockMissingNewPrice = true;
    bool blockMissingCurrency = true;
    std::optional<double> maxAbsoluteDeltaPercent;  // none: any change is allowed
    std::optional<int> maxChangedTerritories;       // none: any number of ready rows
    // A computation older than this (strictly) is stale.
    std::chrono::microseconds freshnessThreshold = std::chrono::minutes(30);

    bool operator==(const PricingRiskPolicy&) const = default;
};

// The threshold appears as whole microseconds ("1800000000us").
[[nodiscard]] std::string describe(const PricingRiskPolicy& value);

}  // namespace ferrolin
