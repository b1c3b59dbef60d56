#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "models/ladder_values.h"
#include "models/pricing_entity.h"
#include "models/pricing_models.h"
#include "models/store_price.h"

// An App Store in-app purchase's schedule prices every territory without a manual price of its
// own at the automatic price the store derives from the base territory's price, and App Store
// Connect replaces the whole schedule with every write. A write that gives the base territory a
// new price would therefore move every such territory with it, though the review showed it kept.
// These rules name those territories and the rows that keep each at its price as a fixed
// (manual) price from the write's start day, so that the store holds what the review showed.

namespace ferrolin {

// True for the products whose prices a schedule with a base territory holds: App Store in-app
// purchases and non-renewing subscriptions.
[[nodiscard]] bool pricedByBaseSchedule(const PricingEntity& entity);

// The territories (upper-case alpha-3) that follow the base price today and that the write would
// move: every territory whose price in effect is automatic and that `sent` (the territories the
// write sends, any case, alpha-2 or alpha-3) leaves out, when `sent` holds the base territory.
// None when it does not, or when no store price is the base territory's. A territory the user left
// out of the write is among them: the store would move it all the same.
[[nodiscard]] std::set<std::string> territoriesMovedWithTheBase(const std::vector<StorePrice>& storePrices,
                                                                const std::set<std::string>& sent);

// One row per territory of territoriesMovedWithTheBase (for the territories of `sentRows`), in
// code order, that sends the price it holds: old and new point alike, the point of
// `currentPoints` (upper-case alpha-3 → the territory's ladder point at its store price), else a
// point made of the store price ("store_" and the amount). Its status is unchanged: the price
// stays, and the change history still records the line of the price the write fixed.
[[nodiscard]] std::vector<TerritoryPricing>
basePriceHoldRows(const std::vector<StorePrice>& storePrices, const std::vector<TerritoryPricing>& sentRows,
                  const std::map<std::string, ApplePricePoint>& currentPoints);

// Whether the schedule as it stands now (`schedule`, each price with its origin) still has the
// followers the rows were reviewed against: no territory that follows the base today would move
// with a new base price the rows send (each is sent), and every territory a row holds at its price
// still follows the base (a manual price set since would be overwritten). True when the rows send
// no new base price. The rows of basePriceHoldRows are those that hold their price (holdsItsPrice).
[[nodiscard]] bool followersAsReviewed(const std::vector<StorePrice>& schedule,
                                       const std::vector<TerritoryPricing>& rows);

}  // namespace ferrolin
