/*
 * Finds the App Store territories that a write sending a new base price would carry along, and
 * builds the rows that pin those territories at their current price. Every comparison uses one
 * normalised key, the trimmed upper-case alpha-3 code, so alpha-2 or mixed-case input meets the
 * schedule's codes. basePriceHoldRows calls territoriesMovedWithTheBase to build hold rows.
 * followersAsReviewed calls it to check that the schedule still matches rows built earlier.
 */
#include "logic/base_price_followers.h"

#include <algorithm>

#include "foundation/number_text.h"
#include "foundation/text.h"
#include "models/held_price_row.h"
#include "models/iso_mappings.h"

namespace ferrolin {
namespace {

std::string iso3Of(const std::string& code)
{
    // iso3OrSame leaves a code it cannot map as it is, so an unknown code still compares equal to
    // itself.
    return iso3OrSame(toUpperAscii(trim(code)));
}

}  // namespace

bool pricedByBaseSchedule(const PricingEntity& entity)
{
    return entity.platform == StorePlatform::apple
        && (entity.type == EntityType::inAppPurchase || entity.type == EntityType::nonRenewingSubscription);
}

std::set<std::string> territoriesMovedWithTheBase(const std::vector<StorePrice>& storePrices,
                                                  const std::set<std::string>& sent)
{
    std::set<std::string> sentIso3;
    for (const std::string& code : sent) {
        sentIso3.insert(iso3Of(code));
    }
    bool baseSent = false;
    // The base counts as sent only when some price of origin base lies in a sent territory. With
    // no base price in the schedule, nothing moves.
    for (const StorePrice& price : storePrices) {
        baseSent
            = baseSent || (price.origin == SchedulePriceOrigin::base && sentIso3.contains(iso3Of(price.territoryCode)));
    }
    std::set<std::string> moved;
    if (!baseSent) {
        return moved;
    }
    for (const StorePrice& price : storePrices) {
        const std::string iso3 = iso3Of(price.territoryCode);
        // Manual prices keep their own value when the base changes, so only automatic prices in
        // territories not already sent are collected.
        if (price.origin == SchedulePriceOrigin::automatic && !sentIso3.contains(iso3)) {
            moved.insert(iso3);
        }
    }
    return moved;
}

std::vector<TerritoryPricing> basePriceHoldRows(const std::vector<StorePrice>& storePrices,
                                                const std::vector<TerritoryPricing>& sentRows,
                                                const std::map<std::string, ApplePricePoint>& currentPoints)
{
    std::set<std::string> sent;
    // Only rows that send a new point count as sent. A row without one does not keep its territory
    // from moving.
    for (const TerritoryPricing& row : sentRows) {
        if (row.newPricePoint) {
            sent.insert(row.iso3Code);
        }
    }
    const std::set<std::string> moved = territoriesMovedWithTheBase(storePrices, sent);
    std::map<std::string, TerritoryPricing> rows;
    for (const StorePrice& price : storePrices) {
        const std::string iso3 = iso3Of(price.territoryCode);
        // A schedule may list a territory more than once. The map keeps the first price seen for
        // it and also sorts the result by code.
        if (!moved.contains(iso3) || rows.contains(iso3)) {
            continue;
        }
        const auto found = currentPoints.find(iso3);
        // Without a ladder point, the row sends a point made from the store amount. Old and new
        // are the same point, so the row holds the price.
        const ApplePricePoint point = found != currentPoints.end()
            ? found->second
            : ApplePricePoint{.id = "store_" + numberText(price.amount), .customerPrice = price.amount};
        // A code with no alpha-2 mapping keeps its alpha-3 form as the country code.
        rows.emplace(iso3,
                     TerritoryPricing{.countryCode = iso2ForIso3(iso3).value_or(iso3),
                                      .iso3Code = iso3,
                                      .currencyCode = toUpperAscii(trim(price.currencyCode)),
                                      .pppFactor = 1.0,
                                      .oldPricePoint = point,
                                      .newPricePoint = point,
                                      .status = PricingStatus::unchanged});
    }
    std::vector<TerritoryPricing> held;
    held.reserve(rows.size());
    for (auto& [iso3, row] : rows) {
        held.push_back(std::move(row));
    }
    return held;
}

bool followersAsReviewed(const std::vector<StorePrice>& schedule, const std::vector<TerritoryPricing>& rows)
{
    std::set<std::string> sent;
    for (const TerritoryPricing& row : rows) {
        if (row.newPricePoint) {
            sent.insert(iso3Of(row.iso3Code));
        }
    }
    // If any follower would still move, the rows no longer cover every territory that follows the
    // base.
    if (!territoriesMovedWithTheBase(schedule, sent).empty()) {
        return false;
    }
    std::set<std::string> following;
    for (const StorePrice& price : schedule) {
        if (price.origin == SchedulePriceOrigin::automatic) {
            following.insert(iso3Of(price.territoryCode));
        }
    }
    // A held row whose territory no longer follows the base now sits on a manual price, and the
    // write would overwrite it.
    return std::ranges::all_of(rows, [&following](const TerritoryPricing& row) {
        return !holdsItsPrice(row) || following.contains(iso3Of(row.iso3Code));
    });
}

}  // namespace ferrolin
