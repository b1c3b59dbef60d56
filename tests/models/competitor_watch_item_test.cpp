/*
 * Checks the competitor model's enum name tables, the watch-item id builder and the text form of a
 * watch item. Each enum's name table must round-trip through its FromName parser, and an unknown
 * name throws a FormatException that names the enum and quotes the text. describe() prints every
 * field in declaration order, with empty optionals as null and enums as Type.value.
 */
#include "models/competitor_watch_item.h"

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "models/competitor_snapshot.h"

namespace ferrolin {
namespace {

// Fills every field and leaves only lastViewedAt empty, so the text-form test sees both a set and
// a null timestamp; the id matches what competitorWatchItemId builds for the same store and app.
CompetitorWatchItem checkedItem()
{
    return {.id = "watch::appStore::284882215",
            .platform = CompetitorSourcePlatform::apple,
            .externalAppId = "284882215",
            .displayName = "Rival",
            .enabled = true,
            .countryCodes = {"DE", "US"},
            .includeAppPrice = true,
            .includeIapPrices = false,
            .createdAt = DateTime::utc(2025, 1, 2, 3, 4, 5),
            .lastCheckedAt = DateTime::utc(2025, 2, 1),
            .lastViewedAt = std::nullopt,
            .lastStatus = CompetitorFetchStatus::partial,
            .lastErrorCode = "competitor_partial"};
}

TEST(CompetitorEnums, NamesRoundTrip)
{
    test::expectNamesRoundTrip(kCompetitorSourcePlatformNames, competitorSourcePlatformFromName);
    test::expectNamesRoundTrip(kCompetitorFetchStatusNames, competitorFetchStatusFromName);
    test::expectNamesRoundTrip(kCompetitorProductTypeNames, competitorProductTypeFromName);
    test::expectNamesRoundTrip(kCompetitorStorePlatformNames, competitorStorePlatformFromName);
    // "stale" is not in the fetch-status table, so the parser throws; the expected text pins the
    // exception prefix, the enum name and the quoted input.
    EXPECT_EQ(test::thrownText([] { (void)competitorFetchStatusFromName("stale"); }),
              "FormatException: Unknown CompetitorFetchStatus name \"stale\"");
}

TEST(CompetitorWatchItem, IdOfALookupResultNamesTheStoreAndApp)
{
    EXPECT_EQ(competitorWatchItemId(CompetitorStorePlatform::appStore, "284882215"), "watch::appStore::284882215");
}

TEST(CompetitorWatchItem, TextFormListsEveryFieldInOrder)
{
    EXPECT_EQ(describe(checkedItem()),
              "CompetitorWatchItem(id: watch::appStore::284882215, "
              "platform: CompetitorSourcePlatform.apple, externalAppId: 284882215, "
              "displayName: Rival, enabled: true, countryCodes: [DE, US], includeAppPrice: true, "
              "includeIapPrices: false, createdAt: 2025-01-02T03:04:05.000Z, "
              "lastCheckedAt: 2025-02-01T00:00:00.000Z, lastViewedAt: null, "
              "lastStatus: CompetitorFetchStatus.partial, lastErrorCode: competitor_partial)");
}

}  // namespace
}  // namespace ferrolin
