#pragma once

#include <optional>
#include <string>

#include "foundation/date_time.h"
#include "models/write_line_outcome.h"

namespace ferrolin {

// One line of an audit entry: a territory's price, or one plan's price of a territory sold in two.
struct AuditLogChange {
    std::string countryCode;
    std::string entityId;   // PricingEntity id
    double oldPrice = 0.0;  // in the territory's currency
    double newPrice = 0.0;
    std::optional<std::string> countryName;
    std::optional<std::string> currencyCode;  // ISO 4217, of both prices
    std::optional<std::string> indexName;     // the strategy or index that produced the price
    std::optional<double> basePriceUsd;
    std::optional<double> multiplier;  // the factor applied to the base price
    WriteLineOutcome outcome;          // how the store write of the line ended
    // The write made something that did not exist before (an introductory offer where none was
    // live): there is no old price, and oldPrice is 0 only because the column needs a number.
    bool created = false;
    // The subscription plan of an App Store price ("UPFRONT", or "MONTHLY" under a commitment):
    // a territory sold in both plans has a line for each. None where the write names no plan.
    std::optional<std::string> planType = std::nullopt;
    // The line's write ended without knowing what the store kept (unknown), and a later read of
    // the product's store prices told it: when that read settled the outcome above. None for a
    // line whose write itself told.
    std::optional<DateTime> settledAt = std::nullopt;

    bool operator==(const AuditLogChange&) const = default;
};

[[nodiscard]] std::string describe(const AuditLogChange& value);

}  // namespace ferrolin
