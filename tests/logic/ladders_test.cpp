/*
 * Checks the ladder helpers against one another. sortLadder and findClosestByPrice walk a plain
 * vector of points. SortedLadder keeps its points sorted and answers by bisection, either one
 * target at a time through closest or in a batch. In a batch, nearestSearch prepares each search,
 * one bisectAll call runs them all, and nearest or closestFound read the results. Randomised
 * rounds require both paths to pick the same point.
 */
#include "logic/ladders.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "logic/sorted_ladder.h"

namespace ferrolin {
namespace {

// Ids are "p" plus the input index, so a test can tell which of two equal prices was chosen.
std::vector<ApplePricePoint> ladderOf(const std::vector<double>& prices)
{
    std::vector<ApplePricePoint> points;
    for (std::size_t i = 0; i < prices.size(); ++i) {
        points.push_back({.id = "p" + std::to_string(i), .customerPrice = prices[i]});
    }
    return points;
}

// Lets cases compare prices, with nullopt standing for no point found.
std::optional<double> priceOf(const std::optional<ApplePricePoint>& point)
{
    return point ? std::optional<double>(point->customerPrice) : std::nullopt;
}

// The sort is stable: c and b share 2.0 and keep their input order after a.
TEST(Ladders, SortLadderOrdersByPriceAndKeepsTiesInGivenOrder)
{
    const std::vector<ApplePricePoint> points{
        {.id = "c", .customerPrice = 2.0}, {.id = "a", .customerPrice = 1.0}, {.id = "b", .customerPrice = 2.0}};
    const std::vector<ApplePricePoint> expected{
        {.id = "a", .customerPrice = 1.0}, {.id = "c", .customerPrice = 2.0}, {.id = "b", .customerPrice = 2.0}};
    EXPECT_EQ(sortLadder(points), expected);
}

TEST(Ladders, FindClosestTable)
{
    struct Case {
        const char* name;
        std::vector<double> ladder;
        double target;
        std::optional<double> ending;
        std::optional<double> expected;
    };
    // Ties go to the earlier point in input order, not the lower price. Endings compare cents
    // rounded half away from zero: 1.125 becomes 1.13, so with ending 0.13 it beats 1.2 even
    // though 1.2 equals the target. An ending of 1.01 is never a fractional part, so the plain
    // nearest point wins.
    const std::vector<Case> cases{
        {"empty ladder", {}, 1.0, std::nullopt, std::nullopt},
        {"empty ladder with ending", {}, 1.0, 0.99, std::nullopt},
        {"nearest", {0.99, 1.29, 1.49, 1.99}, 1.40, std::nullopt, 1.49},
        {"tie keeps the earlier point", {1.0, 2.0, 3.0}, 2.5, std::nullopt, 2.0},
        {"tie in given order, not price order", {3.0, 2.0}, 2.5, std::nullopt, 3.0},
        {".99 prefers the nearest .99 point", {0.99, 1.29, 1.49, 1.99}, 1.40, 0.99, 0.99},
        {".99 without .99 points is plain nearest", {1.29, 1.49}, 1.40, 0.99, 1.49},
        {"ending of 1.01 never matches", {0.01, 1.01, 2.0}, 1.9, 1.01, 2.0},
        {"cents round half away from zero", {1.125, 1.2}, 1.2, 0.13, 1.125},
        {"ending 0 matches whole prices", {1.0, 1.49, 3.0}, 1.4, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(priceOf(findClosestByPrice(ladderOf(c.ladder), c.target, c.ending)), c.expected);
        // findClosestByPriceWithEnding needs an ending, so it runs only for cases that have one.
        if (c.ending) {
            EXPECT_EQ(priceOf(findClosestByPriceWithEnding(ladderOf(c.ladder), c.target, *c.ending)), c.expected);
        }
    }
}

TEST(Ladders, AnEndingRefinesAPriceOnlyWithinItsUnit)
{
    // A point with the ending is taken only less than one whole unit of the currency from the
    // target; otherwise the plain nearest point, as without an ending.
    struct Case {
        const char* name;
        std::vector<double> ladder;
        double target;
        double ending;
        double expected;
    };
    // Target 11.34 with .99: the only .99 point, 12.99, is 1.65 away, a unit or more, so the plain
    // nearest, 11.5, wins. Target 1800.4: 1799.99 is 0.41 away, within the unit, so it beats the
    // nearer 1800.0.
    const std::vector<Case> cases{
        {"a single .49 point below .99 points", {0.49, 0.99, 6.99, 7.99, 12.99, 13.99}, 12.70, 0.49, 12.99},
        {"a .99 point 1.65 above the target", {10.0, 10.5, 11.0, 11.5, 12.99}, 11.34, 0.99, 11.5},
        {"a .99 point 1.65 below the target", {8.99, 10.0, 10.5, 11.0}, 10.64, 0.99, 10.5},
        {"an ending point exactly one unit away is too far", {10.0, 11.5}, 10.5, 0.5, 10.0},
        {"an ending point just under one unit away is taken", {10.0, 11.5}, 10.75, 0.5, 11.5},
        {"an ending point 0.99 above a point on the target is taken", {9.0, 10.0, 10.99}, 10.0, 0.99, 10.99},
        {"the nearest of two ending points within reach", {5.99, 6.5, 6.99}, 6.6, 0.99, 6.99},
        {"whole forints with one low .99 point", {192.99, 13000.0, 13100.0, 13200.0}, 13120.0, 0.99, 13100.0},
        {"whole rupees with one low .99 point", {197.99, 3600.0, 3700.0, 3800.0}, 3690.0, 0.99, 3700.0},
        {"whole yen with no .99 point", {100.0, 120.0, 150.0, 160.0}, 141.0, 0.99, 150.0},
        {"whole rand with .99 points far below", {94.99, 194.99, 650.0, 700.0, 750.0}, 690.0, 0.99, 700.0},
        {"whole lira with a .99 point within the unit", {199.99, 1700.0, 1799.99, 1800.0}, 1800.4, 0.99, 1799.99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(priceOf(findClosestByPriceWithEnding(ladderOf(c.ladder), c.target, c.ending)), c.expected);
        EXPECT_EQ(priceOf(findClosestByPrice(ladderOf(c.ladder), c.target, c.ending)), c.expected);
        // SortedLadder must agree both singly, through closest, and as a batch of one search
        // through bisectAll and closestFound.
        const SortedLadder sorted(ladderOf(c.ladder));
        EXPECT_EQ(sorted.closest(c.target, c.ending)->customerPrice, c.expected);
        SortedLadder::NearestSearch search = sorted.nearestSearch(c.target, c.ending);
        SortedLadder::bisectAll(std::span<SortedLadder::NearestSearch>(&search, 1));
        EXPECT_EQ(sorted.closestFound(search, SortedLadder::nearestFound(search)).price, c.expected);
    }
}

TEST(SortedLadder, SearchesLikeTheWalkOverTheSortedPoints)
{
    // Bisection must pick what the walk picks, including equal prices, ties between
    // neighbours and differences that rounding makes equal.
    // Searches run side by side (ladders of every size at once) pick the same.
    // Three shapes of ladder: short ones with zero and repeated prices; long ones of positive
    // prices spread over many powers of two (searched through the ranges of values that long
    // ladders keep); long ones crowded with equal prices.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> cents(0, 400);
    std::uniform_int_distribution<int> size(1, 40);
    std::uniform_int_distribution<int> longSize(16, 1000);
    std::uniform_real_distribution<double> magnitude(std::log(0.01), std::log(1e7));
    const auto pricesOf = [&](int round) {
        std::vector<double> prices;
        switch (round % 3) {
        case 0:
            for (int i = 0, count = size(random); i < count; ++i) {
                prices.push_back(cents(random) / 100.0);
            }
            break;
        case 1:
            for (int i = 0, count = longSize(random); i < count; ++i) {
                prices.push_back(std::round(std::exp(magnitude(random)) * 100) / 100 + 0.01);
            }
            break;
        default:
            for (int i = 0, count = longSize(random); i < count; ++i) {
                // Integer division by 8 leaves 51 values, quarters from 0.25 to 12.75, so long
                // ladders repeat prices heavily.
                prices.push_back((1 + cents(random) / 8) / 4.0);
            }
            break;
        }
        return prices;
    };
    // 1.01 and -0.99 are endings no price shows, yet every search must still agree with the walk.
    const std::vector<std::optional<double>> endings{std::nullopt, 0.99, 0.49, 0.0, 0.5, 1.01, -0.99};
    struct Asked {
        std::size_t ladder;
        double target;
        std::optional<double> ending;
        ApplePricePoint walked;
    };
    std::vector<SortedLadder> ladders;
    std::vector<Asked> asked;
    std::vector<SortedLadder::NearestSearch> searches;
    for (int round = 0; round < 300; ++round) {
        const std::vector<double> prices = pricesOf(round);
        const SortedLadder& sorted = ladders.emplace_back(ladderOf(prices));
        const std::vector<ApplePricePoint> walked = sortLadder(ladderOf(prices));
        ASSERT_EQ(sorted.points(), walked);
        // Every shape makes at least one price, so walked is never empty and size() - 1 cannot
        // wrap.
        std::uniform_int_distribution<std::size_t> anyPoint(0, walked.size() - 1);
        const double lowest = walked.front().customerPrice;
        const double highest = walked.back().customerPrice;
        const double some = walked[anyPoint(random)].customerPrice;
        // Targets include negative, zero, huge, infinite and NaN values, both ladder ends with the
        // adjacent double just past them, and a point's price with the adjacent double toward
        // zero.
        for (const double target : {-1.0, 0.0, cents(random) / 100.0, cents(random) / 100.0 + 0.005, 2.0, 5.0, 1e30,
                                    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                                    lowest, std::nextafter(lowest, 0.0), highest, std::nextafter(highest, 1e300), some,
                                    std::nextafter(some, 0.0), std::exp(magnitude(random))}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " target " << target);
            for (const std::optional<double> ending : endings) {
                // The walk is the reference; value() holds because no ladder is empty.
                const ApplePricePoint expected = findClosestByPrice(walked, target, ending).value();
                EXPECT_EQ(*sorted.closest(target, ending), expected);
                asked.push_back({ladders.size() - 1, target, ending, expected});
                searches.push_back(sorted.nearestSearch(target, ending));
            }
        }
    }
    // One call resolves every search from all 300 rounds, over ladders of many sizes, before any
    // result is read.
    SortedLadder::bisectAll(searches);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "search " << i << " target " << asked[i].target);
        EXPECT_EQ(*ladders[asked[i].ladder].nearest(searches[i]), asked[i].walked);
        const SortedLadder& ladder = ladders[asked[i].ladder];
        EXPECT_EQ(ladder.pointAt(ladder.closestFound(searches[i], SortedLadder::nearestFound(searches[i]))),
                  asked[i].walked);
    }
}

TEST(SortedLadder, PositionOfAPointIsItsIndexOf)
{
    // Repeated ids at equal and at different prices: a point's position is that of the first
    // equal point, as indexOf finds it.
    std::mt19937 random(20251215);
    std::uniform_int_distribution<int> cents(0, 20);
    std::uniform_int_distribution<int> ids(0, 6);
    for (int round = 0; round < 100; ++round) {
        std::vector<ApplePricePoint> points;
        for (int i = 0; i < 30; ++i) {
            points.push_back({.id = "p" + std::to_string(ids(random)), .customerPrice = cents(random) / 100.0});
        }
        const SortedLadder ladder(points);
        // For each sorted position, positionOf on the stored point, indexAt and indexOf must
        // agree, and pointAt must give the point back from its position and price.
        for (std::uint32_t position = 0; position < ladder.points().size(); ++position) {
            const ApplePricePoint& point = ladder.points()[position];
            SCOPED_TRACE(testing::Message() << "round " << round << " " << point.id << " " << point.customerPrice);
            EXPECT_EQ(ladder.positionOf(&point), ladder.indexOf(point));
            EXPECT_EQ(ladder.indexAt(position), ladder.indexOf(point));
            EXPECT_EQ(ladder.pointAt({.position = position, .price = point.customerPrice}), point);
        }
        // A copy lives outside the ladder, yet positionOf must give the same answer indexOf gives
        // for it.
        const ApplePricePoint elsewhere = ladder.points().front();
        EXPECT_EQ(ladder.positionOf(&elsewhere), ladder.indexOf(elsewhere));
    }
    // A NaN price equals nothing, not even itself.
    const SortedLadder notANumber({{.id = "nan", .customerPrice = std::numeric_limits<double>::quiet_NaN()}});
    // -1 stands for no position; a NaN-priced point matches no stored point, not even itself.
    EXPECT_EQ(notANumber.positionOf(notANumber.points().data()), -1);
    EXPECT_EQ(notANumber.indexAt(0), -1);
}

TEST(SortedLadder, FindByIdGivesTheFirstSortedPointWithTheId)
{
    const SortedLadder ladder({{.id = "a", .customerPrice = 3.0},
                               {.id = "b", .customerPrice = 1.0},
                               {.id = "a", .customerPrice = 2.0},
                               {.id = "", .customerPrice = 0.5}});
    // Sorted by price the points run "" 0.5, b 1.0, a 2.0, a 3.0, so "a" finds the 2.0 point,
    // first in sorted order rather than input order.
    EXPECT_EQ(*ladder.findById("a"), (ApplePricePoint{"a", 2.0}));
    EXPECT_EQ(*ladder.findById("b"), (ApplePricePoint{"b", 1.0}));
    EXPECT_EQ(*ladder.findById(""), (ApplePricePoint{"", 0.5}));
    EXPECT_EQ(ladder.findById("c"), nullptr);
    const SortedLadder copy = ladder;
    EXPECT_EQ(*copy.findById("a"), (ApplePricePoint{"a", 2.0}));
}

TEST(SortedLadder, CheapestAtLeastAndIndexOf)
{
    // Sorted, the points are p1 0.99, p0 1.79, p2 1.99, p3 1.99, p4 2.49. cheapestAtLeast(1.8)
    // gives p2, the first of the equal pair, and 9.0, above every price, gives the highest, p4.
    const SortedLadder ladder(ladderOf({1.79, 0.99, 1.99, 1.99, 2.49}));
    EXPECT_EQ(ladder.cheapestAtLeast(1.8)->id, "p2");
    EXPECT_EQ(ladder.cheapestAtLeast(1.79)->id, "p0");
    EXPECT_EQ(ladder.cheapestAtLeast(9.0)->id, "p4");
    EXPECT_EQ(ladder.indexOf({.id = "p3", .customerPrice = 1.99}), 3);
    EXPECT_EQ(ladder.indexOf({.id = "p2", .customerPrice = 1.99}), 2);
    // indexOf needs id and price both to match: a known id at another price, or an unknown id at a
    // known price, gives -1.
    EXPECT_EQ(ladder.indexOf({.id = "p3", .customerPrice = 2.0}), -1);
    EXPECT_EQ(ladder.indexOf({.id = "custom_1.990000", .customerPrice = 1.99}), -1);
    // A default SortedLadder is empty, and each of these lookups gives nullptr.
    EXPECT_EQ(SortedLadder().closest(1.0), nullptr);
    EXPECT_EQ(SortedLadder().findById("p0"), nullptr);
    EXPECT_EQ(SortedLadder().cheapestAtLeast(1.0), nullptr);
}

}  // namespace
}  // namespace ferrolin
