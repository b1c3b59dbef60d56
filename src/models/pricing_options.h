#pragma once

#include <optional>
#include <string>

namespace ferrolin {

// The options of one computation. A default-constructed value is the editor's default options
// value. useNearestRank is carried, stored and shown but does not change the computation.
struct PricingOptions {
    std::string baseCountryCode = "US";  // alpha-2 or alpha-3
    std::string basePricePointId{};      // empty: the computation picks the base point
    double minBasePrice = 0.0;           // floor in base-currency units
    double smoothingExponent = 1.0;      // applied to index values
    bool useNearestRank = false;
    std::optional<double> preferredEnding{};  // wanted fractional part, 0.99 for ".99"

    bool operator==(const PricingOptions&) const = default;
};

[[nodiscard]] std::string describe(const PricingOptions& value);

}  // namespace ferrolin
