#pragma once

// Change-set rows for the core tests (header-only; no Qt).

#include <string>
#include <utility>

#include "models/pricing_change_row.h"

namespace ferrolin::test {

// A ready row in euros that no risk rule flags by itself.
inline PricingChangeRow cleanRow(std::string iso3, double oldPrice, double newPrice)
{
    return PricingChangeRow{.iso3Code = std::move(iso3),
                            .countryCode = "XX",
                            .currencyCode = "EUR",
                            .oldPrice = oldPrice,
                            .newPrice = newPrice,
                            .delta = newPrice - oldPrice,
                            .deltaPercent = (newPrice - oldPrice) / oldPrice * 100};
}

}  // namespace ferrolin::test
