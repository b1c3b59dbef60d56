#pragma once

#include <string>

namespace ferrolin {

// How an App Store in-app purchase's price schedule sets a territory's price in effect: the
// base territory's own manual price, another manual price, or the automatic price the store
// derives from the base territory's (which moves whenever the base price does). Unknown for
// every other product and store, and where the schedule was not read.
enum class SchedulePriceOrigin { unknown, base, manual, automatic };

// A current store price of one territory as a store client reports it.
struct StorePrice {
    std::string territoryCode{};  // alpha-3 from App Store Connect, alpha-2 from Google Play
    std::string currencyCode{};
    double amount = 0.0;  // major units
    SchedulePriceOrigin origin = SchedulePriceOrigin::unknown;

    bool operator==(const StorePrice&) const = default;
};

}  // namespace ferrolin
