/*
 * Builds a LadderSet by copying the asset's territories with their upper-cased codes, alpha-2
 * mapping, currency key and sorted ladder. It then precomputes two index orders and a currency
 * index, so computations need not sort or search again. The smoothing cache starts with one
 * unknown slot per territory. It is filled lazily by rememberSmoothed, which can be const because
 * the cache is mutable.
 */
#include "logic/ladder_set.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

#include "foundation/text.h"
#include "models/iso_mappings.h"

namespace ferrolin {
namespace {

const std::string& rowCode(const LadderTerritory& territory)
{
    return territory.iso2Code ? *territory.iso2Code : territory.iso3Code;
}

}  // namespace

LadderSet::LadderSet(const std::vector<AppleTerritory>& territories)
{
    territories_.reserve(territories.size());
    for (const AppleTerritory& territory : territories) {
        std::string iso3 = toUpperAscii(territory.countryCode);
        std::optional<std::string> iso2 = iso2ForIso3(iso3);
        territories_.push_back(LadderTerritory{
            .countryCode = territory.countryCode,
            .iso3Code = std::move(iso3),
            .iso2Code = std::move(iso2),
            .currencyCode = territory.currencyCode,
            .currencyKey = toUpperAscii(territory.currencyCode),
            .ladder = SortedLadder(territory.points),
        });
    }
    rowOrder_.resize(territories_.size());
    std::iota(rowOrder_.begin(), rowOrder_.end(), std::size_t{0});
    // Mapped alpha-2 and unmapped alpha-3 codes share one byte-wise string order, so an unmapped
    // three-letter code sits among the two-letter ones by its letters.
    std::stable_sort(rowOrder_.begin(), rowOrder_.end(), [this](std::size_t a, std::size_t b) {
        return rowCode(territories_[a]) < rowCode(territories_[b]);
    });
    // Sorting a copy of rowOrder_ stably means equal alpha-3 codes keep their row order.
    iso3Order_ = rowOrder_;
    std::stable_sort(iso3Order_.begin(), iso3Order_.end(), [this](std::size_t a, std::size_t b) {
        return territories_[a].iso3Code < territories_[b].iso3Code;
    });
    for (const LadderTerritory& territory : territories_) {
        currencyKeys_.push_back(territory.currencyKey);
    }
    std::sort(currencyKeys_.begin(), currencyKeys_.end());
    currencyKeys_.erase(std::unique(currencyKeys_.begin(), currencyKeys_.end()), currencyKeys_.end());
    currencyPositions_.reserve(territories_.size());
    for (const LadderTerritory& territory : territories_) {
        // lower_bound always finds the key, since every territory's key was added above. With keys
        // {EUR, USD}, a USD territory gets position 1.
        currencyPositions_.push_back(
            static_cast<std::size_t>(std::lower_bound(currencyKeys_.begin(), currencyKeys_.end(), territory.currencyKey)
                                     - currencyKeys_.begin()));
    }
    smoothed_.resize(territories_.size());
}

double LadderSet::rememberSmoothed(std::size_t position, double factor, double exponent) const
{
    const double value = std::pow(factor, exponent);
    smoothed_[position] = Smoothed{.factorBits = std::bit_cast<std::uint64_t>(factor),
                                   .exponentBits = std::bit_cast<std::uint64_t>(exponent),
                                   .value = value,
                                   .known = true};
    return value;
}

const LadderTerritory* LadderSet::find(std::string_view countryCode) const
{
    for (auto it = territories_.rbegin(); it != territories_.rend(); ++it) {
        // Compares countryCode as written in the asset, not the upper-cased iso3Code, so the match
        // is case-sensitive.
        if (it->countryCode == countryCode) {
            return &*it;
        }
    }
    return nullptr;
}

}  // namespace ferrolin
