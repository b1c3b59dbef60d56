/*
 * Pins the text forms of ConnectionSyncStatus and UpcomingChangeSummary, which describe() prints
 * field by field in declaration order, with timestamps as UTC ISO text with milliseconds.
 */
#include "models/connection_sync_status.h"

#include <gtest/gtest.h>

#include "models/upcoming_change_summary.h"

namespace ferrolin {
namespace {

TEST(ConnectionSyncStatus, TextFormNamesEveryField)
{
    // Only some fields are set here, so the expected text also shows the defaults of the rest:
    // null for unset optionals and 0 for the counts.
    ConnectionSyncStatus status;
    status.connectionId = "c1";
    status.platform = StorePlatform::google;
    status.lastFailureAt = DateTime::utc(2025, 3, 1, 10);
    status.lastErrorCode = "partial_sync";
    status.partialFailureCount = 2;

    EXPECT_EQ(describe(status),
              "ConnectionSyncStatus(connectionId: c1, platform: StorePlatform.google, "
              "lastAttemptAt: null, lastSuccessAt: null, lastFailureAt: 2025-03-01T10:00:00.000Z, "
              "lastErrorCode: partial_sync, safeErrorMessage: null, appCount: 0, entityCount: 0, "
              "partialFailureCount: 2)");
}

TEST(UpcomingChangeSummary, TextFormNamesEveryField)
{
    // A zero changeCount with no nearestEffectiveAt and no connectionId checks that an empty
    // summary still prints every field, with the absent ones as null.
    const UpcomingChangeSummary summary{.entityKey = "apple::none::e1",
                                        .platform = StorePlatform::apple,
                                        .connectionId = std::nullopt,
                                        .entityId = "e1",
                                        .changeCount = 0,
                                        .nearestEffectiveAt = std::nullopt,
                                        .fetchedAt = DateTime::utc(2025, 3, 1)};

    EXPECT_EQ(describe(summary),
              "UpcomingChangeSummary(entityKey: apple::none::e1, platform: StorePlatform.apple, "
              "connectionId: null, entityId: e1, changeCount: 0, nearestEffectiveAt: null, "
              "fetchedAt: 2025-03-01T00:00:00.000Z)");
}

}  // namespace
}  // namespace ferrolin
