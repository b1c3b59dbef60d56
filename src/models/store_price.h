#pragma once

#include <string>

namespace ferrolin {

// A current store price of one territory as a store client reports it.
struct StorePrice {
    std::string territoryCode{};  // alpha-3 from App Store Connect, alpha-2 from Google Play
    std::string currencyCode{};
    double amount = 0.0;  // major units

    bool operator==(const StorePrice&) const = default;
};

}  // namespace ferrolin
