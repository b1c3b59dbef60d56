#include "logic/sorted_ladder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

#include "logic/ladders.h"

namespace ferrolin {
namespace {

// Position in a sequence of ascending prices of the point the ladder walk keeps: the first
// point whose difference to the target is minimal. Rounding is monotone, so the differences
// fall up to the first price at or above the target and rise after it; the walk's pick is the
// first point of the lower side whose difference equals that side's smallest one, unless the
// upper side is strictly nearer. A NaN target compares false everywhere and keeps the first.
template <typename PriceAt>
std::size_t nearestPosition(std::size_t count, double target, PriceAt priceAt)
{
    if (std::isnan(target)) {
        return 0;
    }
    // The first price at or above the target (the count of prices below it). One step trims the
    // range to a power of two, then the steps halve without a branch to mispredict.
    if (count == 0) {
        return 0;
    }
    std::size_t step = std::bit_floor(count);
    std::size_t above = step != count && priceAt(step - 1) < target ? count - step : 0;
    for (step >>= 1U; step > 0; step >>= 1U) {
        above = priceAt(above + step - 1) < target ? above + step : above;
    }
    above = priceAt(above) < target ? above + 1 : above;
    if (above == 0) {
        return 0;
    }
    const double belowDifference = std::abs(priceAt(above - 1) - target);
    if (above < count && std::abs(priceAt(above) - target) < belowDifference) {
        return above;
    }
    // Only equal neighbours (or differences that round alike) leave an earlier point in play.
    if (above == 1 || std::abs(priceAt(above - 2) - target) > belowDifference) {
        return above - 1;
    }
    std::size_t first = 0;
    std::size_t last = above - 1;
    while (first < last) {
        const std::size_t mid = first + (last - first) / 2;
        if (std::abs(priceAt(mid) - target) > belowDifference) {
            first = mid + 1;
        } else {
            last = mid;
        }
    }
    return first;
}

}  // namespace

SortedLadder::SortedLadder(const std::vector<ApplePricePoint>& points)
    : points_(sortLadder(points))
{
    prices_.reserve(points_.size());
    std::array<std::uint32_t, kCentsValues> counts{};
    for (const ApplePricePoint& point : points_) {
        prices_.push_back(point.customerPrice);
        const double cents = priceCents(point.customerPrice);
        if (cents >= 0 && cents < static_cast<double>(kCentsValues)) {
            ++counts[static_cast<std::size_t>(cents)];
        }
    }
    for (std::size_t c = 0; c < kCentsValues; ++c) {
        centsStart_[c + 1] = centsStart_[c] + counts[c];
    }
    byCents_.resize(centsStart_[kCentsValues]);
    std::array<std::uint32_t, kCentsValues> next{};
    std::copy(centsStart_.begin(), centsStart_.end() - 1, next.begin());
    idHashes_.reserve(points_.size());
    for (std::uint32_t position = 0; position < points_.size(); ++position) {
        const double cents = priceCents(prices_[position]);
        if (cents >= 0 && cents < static_cast<double>(kCentsValues)) {
            byCents_[next[static_cast<std::size_t>(cents)]++] = position;
        }
        idHashes_.emplace_back(std::hash<std::string_view>{}(points_[position].id), position);
    }
    std::sort(idHashes_.begin(), idHashes_.end());
    // Equal points share an id hash; among those entries positions ascend.
    firstSame_.resize(points_.size());
    for (std::uint32_t position = 0; position < points_.size(); ++position) {
        const std::size_t hash = std::hash<std::string_view>{}(points_[position].id);
        auto entry
            = std::lower_bound(idHashes_.begin(), idHashes_.end(), std::pair<std::size_t, std::uint32_t>(hash, 0));
        firstSame_[position] = kNoPosition;  // a NaN price equals nothing, itself included
        for (; entry != idHashes_.end() && entry->first == hash; ++entry) {
            if (prices_[entry->second] == prices_[position] && points_[entry->second].id == points_[position].id) {
                firstSame_[position] = entry->second;
                break;
            }
        }
    }
}

const ApplePricePoint* SortedLadder::closest(double target, std::optional<double> preferredEnding) const
{
    if (preferredEnding) {
        return closestWithEnding(target, *preferredEnding);
    }
    if (points_.empty()) {
        return nullptr;
    }
    return &points_[nearestPosition(prices_.size(), target, [this](std::size_t i) { return prices_[i]; })];
}

const ApplePricePoint* SortedLadder::closestWithEnding(double target, double ending) const
{
    const double wanted = endingCents(ending);
    if (wanted >= 0 && wanted < static_cast<double>(kCentsValues)) {
        const std::size_t cents = static_cast<std::size_t>(wanted);
        const std::uint32_t* positions = byCents_.data() + centsStart_[cents];
        const std::size_t count = centsStart_[cents + 1] - centsStart_[cents];
        if (count > 0) {
            return &points_[positions[nearestPosition(
                count, target, [this, positions](std::size_t i) { return prices_[positions[i]]; })]];
        }
    }
    return closest(target);
}

const ApplePricePoint* SortedLadder::cheapestAtLeast(double minimum) const
{
    if (points_.empty()) {
        return nullptr;
    }
    const auto found = std::lower_bound(prices_.begin(), prices_.end(), minimum);
    return found != prices_.end() ? &points_[static_cast<std::size_t>(found - prices_.begin())] : &points_.back();
}

const ApplePricePoint* SortedLadder::findById(std::string_view id) const
{
    const std::size_t hash = std::hash<std::string_view>{}(id);
    auto entry = std::lower_bound(idHashes_.begin(), idHashes_.end(), std::pair<std::size_t, std::uint32_t>(hash, 0));
    for (; entry != idHashes_.end() && entry->first == hash; ++entry) {
        if (points_[entry->second].id == id) {
            return &points_[entry->second];
        }
    }
    return nullptr;
}

int SortedLadder::positionOf(const ApplePricePoint* point) const
{
    const std::less<const ApplePricePoint*> before;
    if (before(point, points_.data()) || !before(point, points_.data() + points_.size())) {
        return indexOf(*point);
    }
    const std::uint32_t first = firstSame_[static_cast<std::size_t>(point - points_.data())];
    return first == kNoPosition ? -1 : static_cast<int>(first);
}

int SortedLadder::indexOf(const ApplePricePoint& point) const
{
    auto position = static_cast<std::size_t>(std::lower_bound(prices_.begin(), prices_.end(), point.customerPrice)
                                             - prices_.begin());
    for (; position < prices_.size() && prices_[position] == point.customerPrice; ++position) {
        if (points_[position].id == point.id) {
            return static_cast<int>(position);
        }
    }
    return -1;
}

}  // namespace ferrolin
