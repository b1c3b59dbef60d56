#include "logic/sorted_ladder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "logic/ladders.h"

namespace ferrolin {
namespace {

// Position in a sequence of ascending prices of the point the ladder walk keeps, given how many
// prices lie below the target (`above`): the first point whose difference to the target is
// minimal. Rounding is monotone, so the differences fall up to the first price at or above the
// target and rise after it; the walk's pick is the first point of the lower side whose
// difference equals that side's smallest one, unless the upper side is strictly nearer. A NaN
// target compares false everywhere and keeps the first.
std::size_t nearestIndex(const double* prices, std::size_t count, double target, std::size_t above)
{
    if (std::isnan(target) || above == 0) {
        return 0;
    }
    const double belowDifference = std::abs(prices[above - 1] - target);
    if (above < count && std::abs(prices[above] - target) < belowDifference) {
        return above;
    }
    // Only equal neighbours (or differences that round alike) leave an earlier point in play.
    if (above == 1 || std::abs(prices[above - 2] - target) > belowDifference) {
        return above - 1;
    }
    std::size_t first = 0;
    std::size_t last = above - 1;
    while (first < last) {
        const std::size_t mid = first + (last - first) / 2;
        if (std::abs(prices[mid] - target) > belowDifference) {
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
    // One owner for every id of the ladder (see PricePointId::sharing).
    auto ids = std::make_shared<std::vector<std::string>>();
    ids->reserve(points_.size());
    for (const ApplePricePoint& point : points_) {
        ids->push_back(point.id.str());
    }
    for (std::size_t position = 0; position < points_.size(); ++position) {
        points_[position].id = PricePointId::sharing(ids, (*ids)[position]);
    }
    ids_ = std::move(ids);
    prices_.reserve(points_.size());
    std::array<std::uint32_t, kCentsValues> counts{};
    for (const ApplePricePoint& point : points_) {
        prices_.push_back(point.customerPrice);
        const double cents = priceCents(point.customerPrice);
        if (cents >= 0 && cents < static_cast<double>(kCentsValues)) {
            ++counts[static_cast<std::size_t>(cents)];
        }
    }
    buildGuide();
    for (std::size_t c = 0; c < kCentsValues; ++c) {
        centsStart_[c + 1] = centsStart_[c] + counts[c];
    }
    byCents_.resize(centsStart_[kCentsValues]);
    pricesByCents_.resize(byCents_.size());
    std::array<std::uint32_t, kCentsValues> next{};
    std::copy(centsStart_.begin(), centsStart_.end() - 1, next.begin());
    idHashes_.reserve(points_.size());
    for (std::uint32_t position = 0; position < points_.size(); ++position) {
        const double cents = priceCents(prices_[position]);
        if (cents >= 0 && cents < static_cast<double>(kCentsValues)) {
            const std::uint32_t slot = next[static_cast<std::size_t>(cents)]++;
            byCents_[slot] = position;
            pricesByCents_[slot] = prices_[position];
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
        firstSameIsSelf_ = firstSameIsSelf_ && firstSame_[position] == position;
    }
}

void SortedLadder::buildGuide()
{
    // A ladder this short bisects in a few steps anyway.
    constexpr std::size_t kShortest = 16;
    const std::size_t count = prices_.size();
    if (count < kShortest) {
        return;
    }
    double previous = 0.0;
    for (const double price : prices_) {
        if (!(price > 0) || !std::isfinite(price) || price < previous) {
            return;
        }
        previous = price;
    }
    const auto lowest = std::bit_cast<std::uint64_t>(prices_.front());
    const auto highest = std::bit_cast<std::uint64_t>(prices_.back());
    // The finest ranges (2^m per power of two) that keep the table within half a slot per price.
    constexpr unsigned kMantissaBits = 52;
    const std::uint64_t largest = count / 2 + 2;
    std::optional<unsigned> shift;
    for (unsigned m = 0; m <= 20; ++m) {
        const unsigned candidate = kMantissaBits - m;
        if ((highest >> candidate) - (lowest >> candidate) + 2 > largest) {
            break;
        }
        shift = candidate;
    }
    if (!shift) {
        return;
    }
    auto guide = std::make_shared<Guide>();
    guide->shift = *shift;
    guide->firstKey = lowest >> guide->shift;
    guide->lowest = prices_.front();
    guide->highest = prices_.back();
    const std::uint64_t ranges = (highest >> guide->shift) - guide->firstKey + 2;
    guide->ranges.resize(ranges);
    std::size_t position = 0;
    for (std::uint64_t range = 0; range < ranges; ++range) {
        while (position < count
               && (std::bit_cast<std::uint64_t>(prices_[position]) >> guide->shift) < guide->firstKey + range) {
            ++position;
        }
        guide->ranges[range] = static_cast<std::uint32_t>(position);
    }
    guide_ = std::move(guide);
}

std::optional<std::size_t> SortedLadder::endingSlot(std::optional<double> preferredEnding)
{
    if (!preferredEnding) {
        return std::nullopt;
    }
    const double wanted = endingCents(*preferredEnding);
    if (wanted >= 0 && wanted < static_cast<double>(kCentsValues)) {
        return static_cast<std::size_t>(wanted);
    }
    return std::nullopt;
}

void SortedLadder::bisectAll(std::span<NearestSearch> searches)
{
    // Enough searches in flight to cover a read that misses the nearer caches.
    constexpr std::size_t kLanes = 16;
    constexpr std::uint32_t kScanned = 8;
    for (std::size_t first = 0; first < searches.size(); first += kLanes) {
        const std::span<NearestSearch> group = searches.subspan(first, std::min(kLanes, searches.size() - first));
        std::array<std::uint32_t, kLanes> steps{};
        std::uint32_t widest = 0;
        // The guides' reads first, side by side too.
        for (NearestSearch& search : group) {
            const Guide* guide = search.guide;
            if (guide == nullptr) {
                continue;
            }
            const double target = search.target;
            if (!(target > guide->lowest)) {
                search.span = 0;  // nothing lies below (or a NaN target, which keeps the first)
            } else if (!(target <= guide->highest)) {
                search.above = search.count;
                search.span = 0;
            } else {
                const std::uint64_t range = (std::bit_cast<std::uint64_t>(target) >> guide->shift) - guide->firstKey;
                search.above = guide->ranges[range];
                search.span = guide->ranges[range + 1] - search.above;
            }
        }
        std::array<bool, kLanes> open{};
        for (std::size_t lane = 0; lane < group.size(); ++lane) {
            NearestSearch& search = group[lane];
            if (search.span == 0 || std::isnan(search.target)) {
                search.above = search.span == 0 ? search.above : 0;
                continue;
            }
            const std::uint32_t from = search.above;
            if (search.span <= kScanned) {
                // A few prices are counted rather than bisected: their reads do not wait on
                // each other.
                const std::uint32_t last = search.span - 1;
                std::uint32_t below = 0;
                for (std::uint32_t i = 0; i < kScanned; ++i) {
                    below += static_cast<std::uint32_t>(i <= last
                                                        && search.prices[from + std::min(i, last)] < search.target);
                }
                search.above = from + below;
                continue;
            }
            // One step trims the range to a power of two, then the steps halve without a branch
            // to mispredict.
            open[lane] = true;
            const std::uint32_t step = std::bit_floor(search.span);
            search.above = step != search.span && search.prices[from + step - 1] < search.target
                ? from + search.span - step
                : from;
            steps[lane] = step >> 1U;
            widest = std::max(widest, steps[lane]);
        }
        for (; widest > 0; widest >>= 1U) {
            for (std::size_t lane = 0; lane < group.size(); ++lane) {
                NearestSearch& search = group[lane];
                const std::uint32_t step = steps[lane];
                if (step != 0) {
                    search.above
                        = search.prices[search.above + step - 1] < search.target ? search.above + step : search.above;
                    steps[lane] = step >> 1U;
                }
            }
        }
        for (std::size_t lane = 0; lane < group.size(); ++lane) {
            NearestSearch& search = group[lane];
            if (open[lane] && search.prices[search.above] < search.target) {
                ++search.above;
            }
        }
    }
}

const ApplePricePoint* SortedLadder::nearest(const NearestSearch& search) const
{
    if (search.count == 0) {
        return nullptr;
    }
    return &points_[closestFound(search, nearestFound(search)).position];
}

SortedLadder::Found SortedLadder::nearestFound(const NearestSearch& search)
{
    const std::size_t index = nearestIndex(search.prices, search.count, search.target, search.above);
    return Found{.position = search.positions != nullptr ? search.positions[index] : static_cast<std::uint32_t>(index),
                 .price = search.prices[index]};
}

SortedLadder::Found SortedLadder::closestFound(const NearestSearch& search, Found found) const
{
    // Only a search within an ending's slot carries positions of its own.
    if (search.positions == nullptr || withinEndingReach(found.price, search.target)) {
        return found;
    }
    NearestSearch plain = nearestSearchInSlot(search.target, std::nullopt);
    bisectAll(std::span<NearestSearch>(&plain, 1));
    return nearestFound(plain);
}

const ApplePricePoint* SortedLadder::closest(double target, std::optional<double> preferredEnding) const
{
    NearestSearch search = nearestSearch(target, preferredEnding);
    bisectAll(std::span<NearestSearch>(&search, 1));
    return nearest(search);
}

const ApplePricePoint* SortedLadder::cheapestAtLeast(double minimum) const
{
    if (points_.empty()) {
        return nullptr;
    }
    return &points_[cheapestAtLeastFound(minimum).position];
}

SortedLadder::Found SortedLadder::cheapestAtLeastFound(double minimum) const
{
    const auto found = std::lower_bound(prices_.begin(), prices_.end(), minimum);
    const auto position
        = static_cast<std::uint32_t>((found != prices_.end() ? found : prices_.end() - 1) - prices_.begin());
    return Found{.position = position, .price = prices_[position]};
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
