/*
 * Checks how competitor snapshots are identified and compared. A snapshot id joins the watch id,
 * the country, an optional iap segment and the fetch time in microseconds since the epoch, using
 * "::". In-app purchase names enter the id encoded in a URL-safe alphabet.
 * competitorSnapshotChange gives amount and percent deltas between two observations only when both
 * have a price. observation builds a US app snapshot for a given amount.
 */
#include "models/competitor_snapshot.h"

#include <gtest/gtest.h>

#include "models/competitor_snapshot_change.h"

namespace ferrolin {
namespace {

// 1740824130123000 µs since the epoch.
const DateTime kFetchedAt = DateTime::utc(2025, 3, 1, 10, 15, 30, 123);
constexpr std::string_view kWatchId = "watch::appStore::42";

// Every field except the amount is fixed, so two observations differ only in price and compare
// equal when their amounts do.
CompetitorSnapshot observation(std::optional<double> amount)
{
    return {.id = competitorAppSnapshotId(kWatchId, "US", kFetchedAt),
            .watchItemId = std::string(kWatchId),
            .countryCode = "US",
            .productKey = std::string(kCompetitorAppProductKey),
            .productName = "Rival",
            .productType = CompetitorProductType::app,
            .priceAmount = amount,
            .currencyCode = "USD",
            .formattedPrice = std::nullopt,
            .fetchedAt = kFetchedAt,
            .status = CompetitorFetchStatus::complete,
            .source = "itunes_lookup"};
}

TEST(CompetitorSnapshot, IdsAndProductKeys)
{
    struct Case {
        std::string id;
        std::string expected;
    };
    const std::vector<Case> cases{
        {competitorAppSnapshotId(kWatchId, "US", kFetchedAt), "watch::appStore::42::US::1740824130123000"},
        // URL-safe alphabet ("_", "-") with the "=" that complete the last group.
        {competitorIapSnapshotId(kWatchId, "DE", "Gems ?>", kFetchedAt),
         "watch::appStore::42::DE::iap::R2VtcyA_Pg==::1740824130123000"},
        {competitorIapSnapshotId(kWatchId, "DE", "Gem ?>", kFetchedAt),
         "watch::appStore::42::DE::iap::R2VtID8-::1740824130123000"},
        {competitorEmptyIapSnapshotId(kWatchId, "FR", kFetchedAt), "watch::appStore::42::FR::iap::1740824130123000"},
        {competitorIapProductKey("Gems ?>"), "iap::Gems ?>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.id, c.expected);
    }
}

TEST(CompetitorSnapshot, TextFormListsEveryFieldInOrder)
{
    EXPECT_EQ(describe(observation(2.99)),
              "CompetitorSnapshot(id: watch::appStore::42::US::1740824130123000, "
              "watchItemId: watch::appStore::42, countryCode: US, productKey: app, "
              "productName: Rival, productType: CompetitorProductType.app, priceAmount: 2.99, "
              "currencyCode: USD, formattedPrice: null, fetchedAt: 2025-03-01T10:15:30.123Z, "
              "status: CompetitorFetchStatus.complete, source: itunes_lookup)");
}

TEST(CompetitorSnapshotChange, DeltasAgainstThePreviousAmount)
{
    struct Case {
        std::optional<double> previous;
        std::optional<double> current;
        std::optional<std::pair<double, double>> deltas;  // amount, percent
    };
    // Worked cases: 2.0 to 3.0 is +1.0, which is 50% of 2.0; 4.0 to 3.0 is -1.0, which is -25%. A
    // zero previous price gives a 0 percent delta rather than dividing by zero.
    const std::vector<Case> cases{
        {2.0, 3.0, std::pair{1.0, 50.0}},
        {4.0, 3.0, std::pair{-1.0, -25.0}},
        // No percentage of a zero price.
        {0.0, 2.99, std::pair{2.99, 0.0}},
        {std::nullopt, 2.99, std::nullopt},
        {2.99, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(observation(c.previous)) + " -> " + describe(observation(c.current)));
        // The current observation is passed first and the previous one second. The change must
        // hand both back unchanged.
        const auto change = competitorSnapshotChange(observation(c.current), observation(c.previous));
        ASSERT_EQ(change.has_value(), c.deltas.has_value());
        if (change) {
            EXPECT_DOUBLE_EQ(change->amountDelta, c.deltas->first);
            EXPECT_DOUBLE_EQ(change->percentDelta, c.deltas->second);
            EXPECT_EQ(change->current, observation(c.current));
            EXPECT_EQ(change->previous, observation(c.previous));
        }
    }
}

}  // namespace
}  // namespace ferrolin
