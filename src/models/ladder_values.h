#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/price_point_id.h"

// The values of the price-point ladder and price index assets.

namespace ferrolin {

// One price point of a store ladder. Points made by the computation have the ids "custom_" or
// "store_" followed by the price with 6 decimals.
struct ApplePricePoint {
    PricePointId id{};
    double customerPrice = 0.0;  // in the territory's currency

    bool operator==(const ApplePricePoint&) const = default;
};

// One territory of a price-point ladder asset; the asset's point order is kept.
struct AppleTerritory {
    std::string countryCode{};  // alpha-3 in the ladder assets
    std::string countryName{};
    std::string currencyCode{};
    std::vector<ApplePricePoint> points{};

    bool operator==(const AppleTerritory&) const = default;
};

// One storefront of the App Store territory list asset.
struct AppStoreTerritory {
    std::string code{};  // Apple's alpha-3 territory id
    std::string name{};
    std::optional<std::string> currency{};  // absent where the list names none

    bool operator==(const AppStoreTerritory&) const = default;
};

// The value of one territory in one price index asset.
struct PppIndexEntry {
    double ppp = 0.0;
    int year = 0;

    bool operator==(const PppIndexEntry&) const = default;
};

[[nodiscard]] std::string describe(const ApplePricePoint& value);
[[nodiscard]] std::string describe(const AppleTerritory& value);
[[nodiscard]] std::string describe(const PppIndexEntry& value);

}  // namespace ferrolin
