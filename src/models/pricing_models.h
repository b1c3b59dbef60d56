#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/ladder_values.h"
#include "models/pricing_entity.h"
#include "models/pricing_enums.h"
#include "models/pricing_options.h"
#include "models/store_price.h"

// The computed prices, and through its includes every core pricing value passed between the
// store clients, the pricing engine, the editors, automation and the local database. Prices and
// factors are doubles in major currency units; territory codes are ISO 3166-1 (alpha-3 in
// ladders and row keys, alpha-2 in display codes); currency codes are ISO 4217. Headers that
// only name these values include pricing_models_fwd.h (or the one value's own header); the JSON
// forms are in pricing_models_json.h.

namespace ferrolin {

// One computed territory row.
struct TerritoryPricing {
    std::string countryCode{};  // alpha-2, or alpha-3 when the territory has no alpha-2 mapping
    std::string iso3Code{};     // upper-case alpha-3
    std::string currencyCode{};
    double pppFactor = 1.0;  // 1.0 on rows that stop before a factor is known
    std::optional<ApplePricePoint> oldPricePoint{};
    std::optional<ApplePricePoint> newPricePoint{};
    std::optional<double> factorApplied{};  // new price ÷ exchange rate ÷ base price
    std::optional<int> targetIndex{};       // position in the ascending ladder, −1 off-ladder
    PricingStatus status = PricingStatus::pending;
    std::optional<std::string> message{};    // localised reason on rows without a price
    std::optional<double> rawIndexFactor{};  // before smoothing
    std::optional<double> targetRawPrice{};  // before the minimum and ladder matching
    double minimumAllowedPrice = 0.0;        // in the territory's currency; 0 when none
    std::optional<int> indexYear{};          // absent for custom factors

    bool operator==(const TerritoryPricing&) const = default;
};

// The result of one computation.
struct PricingComputation {
    std::vector<TerritoryPricing> rows{};           // sorted by countryCode
    std::vector<std::string> missingIsoMappings{};  // alpha-3 codes, sorted, no duplicates
    DateTime computedAt{};                          // UTC

    bool operator==(const PricingComputation&) const = default;
};

// ---- Text forms ------------------------------------------------------------------------------

[[nodiscard]] std::string describe(const TerritoryPricing& value);
[[nodiscard]] std::string describe(const PricingComputation& value);

}  // namespace ferrolin
