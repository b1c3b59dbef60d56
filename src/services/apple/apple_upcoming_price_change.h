#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"

namespace ferrolin {

// One price of one territory that App Store Connect holds for a later date.
struct AppleUpcomingPriceChange {
    std::string territoryCode{};  // upper-case alpha-3, as App Store Connect names the territory
    std::string currencyCode{};
    std::optional<double> currentPrice{};  // none when no price is in effect now
    double newPrice = 0.0;
    DateTime effectiveDate{};  // UTC: the instant its US Pacific start day begins
    // An in-app purchase's base territory change: the territories whose automatic prices follow
    // it (upper-case alpha-3, ascending). They change with it and go when it is reverted.
    std::vector<std::string> coveredTerritories{};
    // An auto-renewable subscription's plan the price belongs to ("UPFRONT", or "MONTHLY" under a
    // commitment); none for an in-app purchase. A territory may hold scheduled prices of both
    // plans, each a timeline of its own: readers that want the price a territory is sold at
    // take the UPFRONT ones.
    std::optional<std::string> planType{};

    bool operator==(const AppleUpcomingPriceChange&) const = default;
};

// What a revert of scheduled prices did.
struct AppleRevertUpcomingPriceChangesResult {
    int deletedCount = 0;
    // Scheduled subscription prices App Store Connect refused to delete as no longer removable.
    int skippedCount = 0;

    bool operator==(const AppleRevertUpcomingPriceChangesResult&) const = default;
};

}  // namespace ferrolin
