#pragma once

#include <optional>
#include <set>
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

// The territories (upper-case alpha-3) the store holds a later price for: those of the changes
// and those whose automatic prices follow a change of the base territory.
[[nodiscard]] inline std::set<std::string> scheduledTerritories(const std::vector<AppleUpcomingPriceChange>& changes)
{
    std::set<std::string> territories;
    for (const AppleUpcomingPriceChange& change : changes) {
        territories.insert(change.territoryCode);
        territories.insert(change.coveredTerritories.begin(), change.coveredTerritories.end());
    }
    return territories;
}

// How many later prices the store holds: each change, and each automatic price that follows one.
[[nodiscard]] inline int scheduledPriceCount(const std::vector<AppleUpcomingPriceChange>& changes)
{
    std::size_t count = 0;
    for (const AppleUpcomingPriceChange& change : changes) {
        count += 1 + change.coveredTerritories.size();
    }
    return static_cast<int>(count);
}

// What a revert of scheduled prices did.
struct AppleRevertUpcomingPriceChangesResult {
    int deletedCount = 0;
    // Scheduled subscription prices App Store Connect refused to delete as no longer removable.
    int skippedCount = 0;

    bool operator==(const AppleRevertUpcomingPriceChangesResult&) const = default;
};

}  // namespace ferrolin
