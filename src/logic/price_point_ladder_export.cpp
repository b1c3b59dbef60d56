/*
 * Checks the price points App Store Connect listed for one territory and turns them into an
 * AppleTerritory ladder, or into a problem text naming the first check that failed. Each point's
 * id is decoded and checked against the territory, and its price is checked before it goes into a
 * map keyed by tier. The map yields the points in ascending tier order, where each price must rise
 * strictly. Each kept point is given the product-independent id of the shipped files.
 */
#include "logic/price_point_ladder_export.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/apple_price_point_ids.h"

namespace ferrolin {
namespace {

// The id "s" of the shipped ladder files: their points stand for every product.
constexpr std::string_view kAnyProduct = "0";

ExportedTerritoryLadder problem(std::string text)
{
    return ExportedTerritoryLadder{.ladder = std::nullopt, .problem = std::move(text)};
}

}  // namespace

ExportedTerritoryLadder exportedTerritoryLadder(const AppStoreTerritory& territory, const ListedTerritoryLadder& listed)
{
    // A currency of only whitespace trims to empty and counts as none.
    const std::string currency = trim(listed.currency.value_or(""));
    if (currency.empty()) {
        return problem("the answer names no currency");
    }
    // A territory-list entry without a currency accepts whatever currency the answer names.
    if (territory.currency && *territory.currency != currency) {
        return problem("currency " + currency + " where the territory list has " + *territory.currency);
    }
    std::map<std::int64_t, double> prices;
    for (const ListedPricePoint& point : listed.points) {
        const std::optional<DecodedIapPricePointId> decoded = decodeIapPricePointIdentifier(point.id);
        // A failed decode and a tier that does not parse as an integer both end in the same
        // problem text.
        const std::optional<long long> tier = decoded ? parseInteger(decoded->tier) : std::nullopt;
        if (!tier) {
            return problem("a price point id that cannot be read (" + point.id + ")");
        }
        if (decoded->territoryCode != territory.code) {
            return problem("a price point of " + decoded->territoryCode);
        }
        // The missing-or-negative check runs before the zero check, so a negative price is refused
        // while a price of 0 is merely skipped.
        if (!point.customerPrice || *point.customerPrice < 0) {
            return problem("no usable price at tier " + std::to_string(*tier));
        }
        // Zero-priced points are dropped before the duplicate check, so a repeated free tier
        // raises no problem.
        if (*point.customerPrice == 0) {
            continue;
        }
        if (!prices.emplace(*tier, *point.customerPrice).second) {
            return problem("tier " + std::to_string(*tier) + " listed twice");
        }
    }
    if (prices.empty()) {
        return problem("no price points");
    }
    AppleTerritory ladder{
        .countryCode = territory.code, .countryName = territory.name, .currencyCode = currency, .points = {}};
    ladder.points.reserve(prices.size());
    for (const auto& [tier, price] : prices) {
        // Equal prices count as not rising: tier 1 at 0.99 followed by tier 2 at 0.99 fails at
        // tier 2.
        if (!ladder.points.empty() && price <= ladder.points.back().customerPrice) {
            return problem("prices do not rise at tier " + std::to_string(tier));
        }
        ladder.points.push_back(ApplePricePoint{
            .id = encodeIapPricePointId(territory.code, std::to_string(tier), kAnyProduct), .customerPrice = price});
    }
    return ExportedTerritoryLadder{.ladder = std::move(ladder), .problem = {}};
}

}  // namespace ferrolin
