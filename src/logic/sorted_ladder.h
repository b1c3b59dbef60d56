#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "models/ladder_values.h"

namespace ferrolin {

// One territory's points sorted once (sortLadder's order) and searched by bisection, so that a
// computation over every territory does not walk every ladder. Each search answers exactly what
// the walking functions of ladders.h answer on points(), ties and float rounding included.
class SortedLadder {
    struct Guide;

public:
    SortedLadder() = default;
    explicit SortedLadder(const std::vector<ApplePricePoint>& points);

    // Ascending customer price; equal prices in their given order.
    [[nodiscard]] const std::vector<ApplePricePoint>& points() const { return points_; }
    [[nodiscard]] bool empty() const { return points_.empty(); }

    // One closest() search, made so that many of them can bisect side by side (bisectAll): a
    // computation over every territory then waits for its memory reads together rather than one
    // after the other. Fill with nearestSearch, run bisectAll, read with nearest.
    struct NearestSearch {
        const double* prices = nullptr;            // ascending
        const std::uint32_t* positions = nullptr;  // position in points() of each price; null: the same
        const Guide* guide = nullptr;              // narrows the prices bisected first, if any
        std::uint32_t count = 0;
        // Before bisectAll: the prices from `above` on, `span` of them, may lie below the target,
        // those before do, those after do not. After: how many prices lie below the target.
        std::uint32_t above = 0;
        std::uint32_t span = 0;
        double target = 0.0;
    };
    // The search closest(target, preferredEnding) makes.
    [[nodiscard]] NearestSearch nearestSearch(double target, std::optional<double> preferredEnding = std::nullopt) const
    {
        return nearestSearchInSlot(target, endingSlot(preferredEnding));
    }
    // The slot of a preferred ending, which many searches can share; none without an ending or
    // for one no price can have.
    [[nodiscard]] static std::optional<std::size_t> endingSlot(std::optional<double> preferredEnding);
    // nearestSearch with the ending's slot.
    [[nodiscard]] NearestSearch nearestSearchInSlot(double target, std::optional<std::size_t> slot) const
    {
        if (slot) {
            const std::uint32_t start = centsStart_[*slot];
            const std::uint32_t count = centsStart_[*slot + 1] - start;
            if (count > 0) {
                return NearestSearch{.prices = pricesByCents_.data() + start,
                                     .positions = byCents_.data() + start,
                                     .guide = nullptr,
                                     .count = count,
                                     .above = 0,
                                     .span = count,
                                     .target = target};
            }
        }
        const auto count = static_cast<std::uint32_t>(prices_.size());
        return NearestSearch{.prices = prices_.data(),
                             .positions = nullptr,
                             .guide = guide_.get(),
                             .count = count,
                             .above = 0,
                             .span = count,
                             .target = target};
    }
    // Bisects every search, their reads interleaved.
    static void bisectAll(std::span<NearestSearch> searches);
    // What closest answers for a search of this ladder that bisectAll has run.
    [[nodiscard]] const ApplePricePoint* nearest(const NearestSearch& search) const;
    // A point of points() by position, with its price.
    struct Found {
        std::uint32_t position = 0;
        double price = 0.0;
    };
    // The point a search with a preferred ending finds by position, for a search of a ladder that
    // is not empty: the nearest point with the ending, or the nearest point when it has none. What
    // closest answers is closestFound of it.
    [[nodiscard]] static Found nearestFound(const NearestSearch& search);
    // nearest() by position: `found` (nearestFound of the search) unless it is a point with the
    // preferred ending beyond kEndingReach of the target, then the plain nearest point.
    [[nodiscard]] Found closestFound(const NearestSearch& search, Found found) const;

    // A found point, and its indexOf, read without touching the point itself: a computation over
    // every territory copies its found points from the search's own arrays rather than from a
    // line of memory of their own each.
    [[nodiscard]] ApplePricePoint pointAt(Found found) const
    {
        return ApplePricePoint{.id = PricePointId::sharing(ids_, (*ids_)[found.position]),
                               .customerPrice = found.price};
    }
    [[nodiscard]] int indexAt(std::uint32_t position) const
    {
        if (firstSameIsSelf_) {
            return static_cast<int>(position);
        }
        const std::uint32_t first = firstSame_[position];
        return first == kNoPosition ? -1 : static_cast<int>(first);
    }
    // cheapestAtLeast() by position; the ladder must not be empty.
    [[nodiscard]] Found cheapestAtLeastFound(double minimum) const;

    // findClosestByPrice over points(); nullptr when empty. The pointer lives as long as this.
    [[nodiscard]] const ApplePricePoint* closest(double target,
                                                 std::optional<double> preferredEnding = std::nullopt) const;
    // The cheapest point priced at least `minimum`, else the most expensive; nullptr when empty.
    [[nodiscard]] const ApplePricePoint* cheapestAtLeast(double minimum) const;
    // Position of the first point with the same id and price; -1 when there is none.
    [[nodiscard]] int indexOf(const ApplePricePoint& point) const;
    // indexOf(*point) without comparing ids when `point` is one of points().
    [[nodiscard]] int positionOf(const ApplePricePoint* point) const;
    // The first point with this id; nullptr when there is none.
    [[nodiscard]] const ApplePricePoint* findById(std::string_view id) const;

private:
    // Positions [begin, end) of byCents_ hold the points whose cents are c, ascending.
    static constexpr std::size_t kCentsValues = 101;
    static constexpr std::uint32_t kNoPosition = UINT32_MAX;

    // Where the prices of each range of values begin, so that a search bisects only the few
    // prices of its target's range rather than the whole ladder. A positive double's bits, shifted
    // right by `shift`, number ranges of equal width within each power of two in increasing
    // order; ranges[k] is the position of the first price in range firstKey + k or above.
    // Empty for short ladders and for prices that are not all positive and finite.
    struct Guide {
        std::vector<std::uint32_t> ranges;
        std::uint64_t firstKey = 0;
        unsigned shift = 0;
        double lowest = 0.0;
        double highest = 0.0;
    };
    void buildGuide();

    std::vector<ApplePricePoint> points_;
    // The ids' one owner (see PricePointId::sharing), by position.
    std::shared_ptr<const std::vector<std::string>> ids_;
    std::vector<double> prices_;
    // Shared by copies, and in memory of its own, so that a search's pointer to it, like those
    // to the prices, outlives a move of the ladder. Null without a guide.
    std::shared_ptr<const Guide> guide_;
    std::vector<std::uint32_t> byCents_;
    std::vector<double> pricesByCents_;  // the prices of byCents_, in its order
    std::array<std::uint32_t, kCentsValues + 1> centsStart_{};
    // (hash of the id, position), ascending: positions rather than views keep copies valid.
    std::vector<std::pair<std::size_t, std::uint32_t>> idHashes_;
    // By position: the first position holding an equal point (the same id and price).
    std::vector<std::uint32_t> firstSame_;
    // Every point is its own first equal (no repeated point, no NaN price).
    bool firstSameIsSelf_ = true;
};

}  // namespace ferrolin
