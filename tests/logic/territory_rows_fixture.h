#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/pricing_models.h"

// Small computed rows for the tests of the rows a write sends.

namespace ferrolin::test {

inline ApplePricePoint point(const std::string& id, double price)
{
    return ApplePricePoint{.id = id, .customerPrice = price};
}

// A computed euro row of the territory moving from one point to another.
inline TerritoryPricing row(const std::string& iso3, std::optional<ApplePricePoint> oldPoint,
                            std::optional<ApplePricePoint> newPoint)
{
    return TerritoryPricing{.countryCode = iso3.substr(0, 2),
                            .iso3Code = iso3,
                            .currencyCode = "EUR",
                            .pppFactor = 0.8,
                            .oldPricePoint = std::move(oldPoint),
                            .newPricePoint = std::move(newPoint),
                            .status = PricingStatus::updated,
                            .indexYear = 2024};
}

// "iso3 = point id" per row, so that a failing case shows which rows and values came out.
inline std::vector<std::string> summary(const std::vector<TerritoryPricing>& rows)
{
    std::vector<std::string> lines;
    for (const TerritoryPricing& r : rows) {
        lines.push_back(r.iso3Code + " = " + (r.newPricePoint ? r.newPricePoint->id : "none"));
    }
    return lines;
}

}  // namespace ferrolin::test
