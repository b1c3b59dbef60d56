/*
 * Turns computed amounts into prices Google Play accepts and chooses the territories a Google Play
 * product is priced in. roundGooglePlayPrice cleans its inputs and hands the amount to one of
 * three rounders: whole units, a fixed ending or plain cents. Each rounder also lifts the result
 * to the minimum. googlePlayPricingTerritories keys regions by upper-case alpha-3 code in a
 * std::map, so the result comes out sorted, then copies the base territory's name and points from
 * the ladders.
 */
#include "logic/google_play_pricing.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "models/iso_mappings.h"

namespace ferrolin {
namespace {

// Amounts are compared in whole cents, so that 4.99 computed as 4.9899999 is 4.99.
double cents(double amount)
{
    return std::round(amount * 100.0);
}

// At least 1. A minimum above that takes the next whole number, with a tolerance so that a minimum
// of 3.0000000001 from float error gives 3, not 4.
double roundedWhole(double amount, double atLeast)
{
    double price = std::max(1.0, std::round(amount));
    if (price < atLeast - 1e-9) {
        price = std::ceil(atLeast - 1e-9);
    }
    return price;
}

double roundedCents(double amount, double atLeast)
{
    double price = std::max(1.0, cents(amount)) / 100.0;
    if (price < atLeast - 1e-9) {
        price = std::ceil(atLeast * 100.0 - 1e-6) / 100.0;
    }
    return price;
}

// n + ending for the whole n that puts it nearest to the amount (the higher on a tie), above 0
// and not below atLeast.
double onEnding(double amount, double ending, double atLeast)
{
    // 0.99 and 1.99 both give 99, and a fraction that rounds to 100 cents is held at 99.
    const double endingCents = std::clamp(cents(ending - std::floor(ending)), 0.0, 99.0);
    const double amountCents = cents(amount);
    // The candidate whole parts around the amount.
    const double below = std::floor((amountCents - endingCents) / 100.0);
    double best = -1;
    // Amount 4.50 with ending 0.99: below is 3, the candidates are 399 and 499 cents, and 499 wins
    // (49 away against 51). The <= lets the higher candidate win a tie, so 4.49 also gives 4.99.
    for (const double whole : {below, below + 1}) {
        const double candidate = whole * 100.0 + endingCents;
        if (candidate <= 0) {
            continue;
        }
        if (best < 0 || std::abs(candidate - amountCents) <= std::abs(best - amountCents)) {
            best = candidate;
        }
    }
    // Both candidates were 0 or less, as for a negative amount. The result is the smallest
    // positive amount with the ending, or 1.00 for an ending of 0.
    if (best < 0) {
        best = endingCents > 0 ? endingCents : 100.0;
    }
    const double floorCents = atLeast * 100.0 - 1e-6;
    if (best < floorCents) {
        // atLeast 5.00 with ending 0.99 turns 499 into ceil(4.00999…) * 100 + 99 = 599 cents.
        best = std::ceil((floorCents - endingCents) / 100.0) * 100.0 + endingCents;
        if (best <= 0) {
            best += 100.0;
        }
    }
    return best / 100.0;
}

}  // namespace

bool isWholeUnitCurrency(std::string_view currencyCode)
{
    // One list with the money formatter, which shows whole prices of these currencies without
    // decimals.
    return pricesInWholeUnits(currencyCode);
}

double googleSentAmount(std::string_view currencyCode, double amount)
{
    // std::round rounds halves away from zero.
    return isWholeUnitCurrency(toUpperAscii(std::string(currencyCode))) ? std::round(amount)
                                                                        : std::round(amount * 100) / 100;
}

double roundGooglePlayPrice(double amount, std::string_view currencyCode, std::optional<double> preferredEnding,
                            double atLeast)
{
    // A non-finite amount becomes 0, which each rounder then lifts to its smallest price.
    if (!std::isfinite(amount)) {
        amount = 0;
    }
    if (!std::isfinite(atLeast) || atLeast < 0) {
        atLeast = 0;
    }
    const std::string currency = toUpperAscii(std::string(currencyCode));
    if (isWholeUnitCurrency(currency)) {
        return roundedWhole(amount, atLeast);
    }
    if (preferredEnding && std::isfinite(*preferredEnding) && *preferredEnding >= 0) {
        return onEnding(amount, *preferredEnding, atLeast);
    }
    return roundedCents(amount, atLeast);
}

std::vector<AppleTerritory> googlePlayPricingTerritories(const std::vector<StorePrice>& productPrices,
                                                         const std::vector<StorePrice>& sellingRegions,
                                                         const std::vector<AppleTerritory>& ladders,
                                                         std::string_view baseCode)
{
    const std::vector<StorePrice>& regions = productPrices.empty() ? sellingRegions : productPrices;
    std::map<std::string, AppleTerritory> byIso3;
    for (const StorePrice& region : regions) {
        const std::string code = upperTrimmed(region.territoryCode);
        const std::string currency = upperTrimmed(region.currencyCode);
        if (code.empty() || currency.empty()) {
            continue;
        }
        // Three letters are taken as alpha-3. Any other length is looked up as alpha-2 and kept as
        // written when unmapped.
        const std::string iso3 = code.size() == 3 ? code : iso3ForIso2(code).value_or(code);
        byIso3.try_emplace(iso3, AppleTerritory{.countryCode = iso3, .currencyCode = currency});
    }
    if (byIso3.empty()) {
        for (const AppleTerritory& territory : ladders) {
            const std::string iso3 = toUpperAscii(territory.countryCode);
            byIso3.try_emplace(iso3,
                               AppleTerritory{.countryCode = iso3,
                                              .countryName = territory.countryName,
                                              .currencyCode = territory.currencyCode});
        }
    }
    const std::string base = toUpperAscii(std::string(baseCode));
    if (const auto found = byIso3.find(base); found != byIso3.end()) {
        // There is no break, so when several ladders share the base code, the last one's name and
        // points are kept.
        for (const AppleTerritory& territory : ladders) {
            if (toUpperAscii(territory.countryCode) == base) {
                found->second.countryName = territory.countryName;
                found->second.points = territory.points;
            }
        }
    }
    std::vector<AppleTerritory> territories;
    territories.reserve(byIso3.size());
    for (auto& [iso3, territory] : byIso3) {
        territories.push_back(std::move(territory));
    }
    return territories;
}

}  // namespace ferrolin
