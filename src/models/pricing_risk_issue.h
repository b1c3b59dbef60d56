#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/enum_table.h"

namespace ferrolin {

// Ascending gravity; the risk rules weigh them 1, 2 and 3.
enum class PricingRiskSeverity { info, warning, critical };
inline constexpr EnumTable<PricingRiskSeverity, 3> kPricingRiskSeverityNames{{
    {PricingRiskSeverity::info, "info"},
    {PricingRiskSeverity::warning, "warning"},
    {PricingRiskSeverity::critical, "critical"},
}};
[[nodiscard]] std::string_view name(PricingRiskSeverity value);
[[nodiscard]] PricingRiskSeverity pricingRiskSeverityFromName(std::string_view text);
[[nodiscard]] std::string describe(PricingRiskSeverity value);

// The declaration order is the last tie-break of the issue sort, so new codes go at the end.
enum class PricingRiskCode {
    noEffectiveChange,
    missingCurrentPrice,
    missingNewPrice,
    missingCurrency,
    missingTerritoryMapping,
    duplicateTerritory,
    priceBelowMinimum,
    invalidPrice,
    startDateTooEarly,
    startDateInPast,
    largeChange,
    criticalChange,
    zeroOldPrice,
    largeBatch,
    appleExistingSubscriberPriceDecrease,
    staleComputation,
    orphanOverride,
    maxDeltaExceeded,
    maxTerritoryCountExceeded,
    staleReview,
    priceOutOfRange,
};
inline constexpr EnumTable<PricingRiskCode, 21> kPricingRiskCodeNames{{
    {PricingRiskCode::noEffectiveChange, "noEffectiveChange"},
    {PricingRiskCode::missingCurrentPrice, "missingCurrentPrice"},
    {PricingRiskCode::missingNewPrice, "missingNewPrice"},
    {PricingRiskCode::missingCurrency, "missingCurrency"},
    {PricingRiskCode::missingTerritoryMapping, "missingTerritoryMapping"},
    {PricingRiskCode::duplicateTerritory, "duplicateTerritory"},
    {PricingRiskCode::priceBelowMinimum, "priceBelowMinimum"},
    {PricingRiskCode::invalidPrice, "invalidPrice"},
    {PricingRiskCode::startDateTooEarly, "startDateTooEarly"},
    {PricingRiskCode::startDateInPast, "startDateInPast"},
    {PricingRiskCode::largeChange, "largeChange"},
    {PricingRiskCode::criticalChange, "criticalChange"},
    {PricingRiskCode::zeroOldPrice, "zeroOldPrice"},
    {PricingRiskCode::largeBatch, "largeBatch"},
    {PricingRiskCode::appleExistingSubscriberPriceDecrease, "appleExistingSubscriberPriceDecrease"},
    {PricingRiskCode::staleComputation, "staleComputation"},
    {PricingRiskCode::orphanOverride, "orphanOverride"},
    {PricingRiskCode::maxDeltaExceeded, "maxDeltaExceeded"},
    {PricingRiskCode::maxTerritoryCountExceeded, "maxTerritoryCountExceeded"},
    {PricingRiskCode::staleReview, "staleReview"},
    {PricingRiskCode::priceOutOfRange, "priceOutOfRange"},
}};
[[nodiscard]] std::string_view name(PricingRiskCode value);
[[nodiscard]] PricingRiskCode pricingRiskCodeFromName(std::string_view text);
[[nodiscard]] std::string describe(PricingRiskCode value);

// One finding of the risk rules.
struct PricingRiskIssue {
    std::string id{};  // the code's name, "::" and eight lowercase hexadecimal digits
    PricingRiskCode code = PricingRiskCode::noEffectiveChange;
    PricingRiskSeverity severity = PricingRiskSeverity::info;
    bool blocking = false;  // the set must not be applied while this issue stands
    bool requiresAcknowledgement = false;
    // Upper-case alpha-3 codes, distinct, ascending; empty for issues about the whole set.
    std::vector<std::string> affectedIso3Codes{};
    // Message arguments: "minimum", "maximum", "delta", "count".
    std::map<std::string, std::string> args{};

    bool operator==(const PricingRiskIssue&) const = default;
};

[[nodiscard]] std::string describe(const PricingRiskIssue& value);

}  // namespace ferrolin
