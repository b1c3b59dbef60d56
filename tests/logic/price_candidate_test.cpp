/*
 * Checks the helpers that choose one store price per territory from dated candidates.
 * keepPriceCandidate keeps, per territory, the latest-starting current candidate or the
 * earliest-starting upcoming one. offerPriceCandidate files candidates into current and upcoming
 * buckets. currentOrUpcomingPrices returns each territory's current price, else its upcoming one.
 * isCurrentAt tells whether a start date has been reached.
 */
#include "logic/price_candidate.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// Each candidate is for GBR in GBP, so only the amount, start and current flag vary.
PriceCandidate candidate(double amount, std::optional<DateTime> start, bool isCurrent)
{
    return PriceCandidate{.price = StorePrice{.territoryCode = "GBR", .currencyCode = "GBP", .amount = amount},
                          .startDate = start,
                          .isCurrent = isCurrent};
}

TEST(PriceCandidate, KeepsOneCandidatePerTerritory)
{
    const DateTime early = DateTime::utc(2023, 1, 1);
    const DateTime late = DateTime::utc(2024, 1, 1);
    struct Case {
        std::string name;
        std::vector<std::optional<DateTime>> starts;  // offered in order, amounts 1, 2, …
        bool upcoming;
        double kept;
    };
    // When either start is missing, the newly offered candidate replaces the stored one. With two
    // dates, current keeps the later start and upcoming the earlier; an equal start keeps the
    // first.
    const std::vector<Case> cases{
        {"current keeps the latest start", {late, early}, false, 1},
        {"current keeps the latest start in either order", {early, late}, false, 2},
        {"upcoming keeps the earliest start", {early, late}, true, 1},
        {"upcoming keeps the earliest start in either order", {late, early}, true, 2},
        {"an undated entry is replaced", {std::nullopt, early}, false, 2},
        {"an undated candidate replaces", {late, std::nullopt}, false, 2},
        {"equal starts keep the first", {early, early}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PriceCandidateMap bucket;
        double amount = 0;
        for (const std::optional<DateTime>& start : c.starts) {
            // Amounts count 1, 2 in offer order, so the kept amount names the winner.
            keepPriceCandidate(bucket, "GBR", candidate(++amount, start, !c.upcoming), c.upcoming);
        }
        EXPECT_EQ(bucket.at("GBR").price.amount, c.kept);
    }
}

TEST(PriceCandidate, ResultTakesCurrentElseUpcomingInCodeOrder)
{
    PriceCandidateBuckets buckets;
    const DateTime next = DateTime::utc(2030, 1, 1);
    // USA gets an undated current price and a dated upcoming one; DEU gets only an upcoming one.
    offerPriceCandidate(buckets, "USA", candidate(1, std::nullopt, true));
    offerPriceCandidate(buckets, "USA", candidate(2, next, false));
    offerPriceCandidate(buckets, "DEU", candidate(3, next, false));
    std::vector<double> amounts;
    for (const StorePrice& price : currentOrUpcomingPrices(buckets)) {
        amounts.push_back(price.amount);
    }
    // DEU's upcoming 3 precedes USA's current 1, so the output follows territory code order. USA's
    // upcoming price is kept in its bucket but not returned.
    EXPECT_EQ(amounts, (std::vector<double>{3, 1}));
    EXPECT_EQ(buckets.upcoming.size(), 2u);
}

TEST(PriceCandidate, CurrentMeansStartedAtOrBeforeNow)
{
    const DateTime now = DateTime::utc(2026, 3, 1, 12);
    // A missing start counts as current, as does a start exactly at now; one microsecond later it
    // is not current.
    EXPECT_TRUE(isCurrentAt(std::nullopt, now));
    EXPECT_TRUE(isCurrentAt(now, now));
    EXPECT_FALSE(isCurrentAt(now.addMicroseconds(1), now));
}

}  // namespace
}  // namespace ferrolin
