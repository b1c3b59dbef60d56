/*
 * Tests the dashboard providers of an AppScope whose database is a CountingDatabase and whose
 * dashboard clock is fixed at kNow. Each test takes a provider from the scope, lets queued work
 * finish with settle(), then checks the provider's state. The count of audit reads shows how often
 * the snapshot was rebuilt, because each rebuild reads the audit table once. Tests that check the
 * count take a baseline after the first settle, so only the later rebuilds are counted.
 */
#include "state/dashboard_state.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "models/dashboard_snapshot.h"
#include "pricing_scope_fixture.h"
#include "services/progress_service.h"
#include "state/computed.h"
#include "state/pricing_entities_controller.h"
#include "state_test_support.h"

namespace ferrolin {
namespace {

using test::runOneTurn;

// The one instant used both as the dashboard clock and as the reference for every draft and audit
// timestamp, so ages such as thirty days are measured against it.
const DateTime kNow = DateTime::utc(2025, 6, 1, 12);

// Counts the dashboard's audit reads and can make them fail.
class CountingDatabase : public FlakyLocalDatabase {
public:
    std::vector<AuditLogEntry> loadAuditLogs(int limit, int offset) override
    {
        // The count goes up before the failure check, so a read that throws is still counted.
        ++auditReads;
        if (failAuditReads) {
            throw std::runtime_error("disk I/O error");
        }
        return FlakyLocalDatabase::loadAuditLogs(limit, offset);
    }
    int auditReads = 0;
    bool failAuditReads = false;
};

// The id is "draft::" plus the key, so expected ids can be written straight from the keys.
// createdAt and updatedAt get the same value, so the age test gives the same result whichever of
// the two the cleanup reads.
PricingDraft draft(const std::string& key, DateTime updatedAt)
{
    PricingDraft value;
    value.id = "draft::" + key;
    value.entityKey = key;
    value.entityId = key;
    value.createdAt = updatedAt;
    value.updatedAt = updatedAt;
    return value;
}

AuditLogEntry audit(int n, bool success)
{
    AuditLogEntry entry;
    entry.id = "e" + std::to_string(n);
    entry.platform = StorePlatform::apple;
    entry.appId = "com.example.app";
    // Entry n is 10 - n hours before kNow: n = 9 is one hour old and n = 3 is seven hours old, so
    // a higher n is newer.
    entry.timestamp = kNow.addSeconds(-3600LL * (10 - n));  // e9 is the newest
    entry.summary = "Change";
    entry.success = success;
    return entry;
}

class DashboardStateTest : public test::PricingScopeTest {
protected:
    // The base overrides are changed before the scope is built, because the scope takes them by
    // move and keeps that database and clock for its lifetime.
    DashboardStateTest()
    {
        AppScope::Overrides given = overrides();
        given.database = counting;
        given.dashboardNow = std::make_shared<FixedClock>(kNow);
        scope = std::make_unique<AppScope>(std::move(given));
    }

    // Lets every queued load and recompute finish.
    static void settle()
    {
        // A fixed ten turns: this assumes no chain of dependent loads and recomputes in these
        // tests needs more than ten.
        for (int turn = 0; turn < 10; ++turn) {
            runOneTurn();
        }
    }

    // Initialised in the class body, so it already exists when the constructor hands it to the
    // overrides.
    std::shared_ptr<CountingDatabase> counting = std::make_shared<CountingDatabase>();
    std::unique_ptr<AppScope> scope;
};

std::vector<std::string> draftIds(const PricingDraftsController& drafts)
{
    std::vector<std::string> ids;
    // Dereferences dataOrNull() without a check, so the caller must settle first so that the
    // drafts have data.
    for (const PricingDraft& value : *drafts.state().dataOrNull()) {
        ids.push_back(value.id);
    }
    return ids;
}

// The draft 31 days old is dropped on the first load and the one 29 days old is kept. A draft 40
// days old stored afterwards survives the reload, which gives two.
TEST_F(DashboardStateTest, FirstLoadDropsDraftsOlderThanThirtyDaysOnlyOnce)
{
    counting->upsertPricingDraft(draft("old", kNow.addDays(-31)));
    counting->upsertPricingDraft(draft("recent", kNow.addDays(-29)));
    PricingDraftsController& drafts = scope->pricingDraftsProvider();
    settle();
    EXPECT_EQ(draftIds(drafts), std::vector<std::string>{"draft::recent"});

    // Later loads keep whatever is stored, however old.
    counting->upsertPricingDraft(draft("older", kNow.addDays(-40)));
    drafts.invalidate();
    settle();
    EXPECT_EQ(draftIds(drafts).size(), 2U);

    // Removing an id that is not stored leaves the controller with data and with both drafts.
    waitFor(drafts.remove("draft::missing"));
    ASSERT_TRUE(drafts.state().hasData());
    EXPECT_EQ(draftIds(drafts).size(), 2U);
}

TEST_F(DashboardStateTest, SyncStatusesFollowTheCatalogue)
{
    ConnectionSyncStatusesController& statuses = scope->connectionSyncStatusesProvider();
    settle();
    ASSERT_TRUE(statuses.state().hasData());
    EXPECT_TRUE(statuses.state().dataOrNull()->empty());

    ConnectionSyncStatus status;
    status.connectionId = "c1";
    status.platform = StorePlatform::apple;
    counting->upsertConnectionSyncStatus(status);
    // Only the pricing entities are invalidated, not the statuses. The status count still changes,
    // which shows the statuses reload whenever the catalogue does.
    scope->pricingEntitiesProvider().invalidate();
    settle();
    ASSERT_TRUE(statuses.state().hasData());
    EXPECT_EQ(statuses.state().dataOrNull()->size(), 1U);
}

TEST_F(DashboardStateTest, SnapshotFollowsOperationsAndCoalescesProgressSteps)
{
    Computed<DashboardSnapshot>& snapshot = scope->dashboardSnapshotProvider();
    settle();
    ASSERT_TRUE(snapshot.value().hasData());
    EXPECT_EQ(snapshot.value().dataOrNull()->activeOperations, 0);
    // Connections were still loading at the first build: zero of them, and no error.
    EXPECT_EQ(snapshot.value().dataOrNull()->totalConnections, 0);

    ProgressService& progress = scope->progressServiceProvider();
    progress.startOperation("bulk::1", "Bulk", {.totalSteps = 100});
    settle();
    EXPECT_EQ(snapshot.value().dataOrNull()->activeOperations, 1);

    // The baseline is taken after the operation's start has settled, so only reads caused by the
    // progress steps are counted.
    const int readsBefore = counting->auditReads;
    for (int step = 1; step <= 50; ++step) {
        progress.updateProgress("bulk::1", step);
    }
    settle();
    // Fifty progress updates in one turn cause a single rebuild, shown by exactly one more audit
    // read.
    EXPECT_EQ(counting->auditReads, readsBefore + 1);

    progress.completeOperation("bulk::1", true);
    settle();
    EXPECT_EQ(snapshot.value().dataOrNull()->activeOperations, 0);
}

TEST_F(DashboardStateTest, SnapshotReadsOnlyTheFiveNewestAudits)
{
    for (int n = 3; n <= 9; ++n) {
        // Seven entries, n = 3 to 9. The newest five are 9 down to 5, so the one failure, n = 4,
        // is the sixth newest and falls outside them.
        counting->saveAuditLog(audit(n, n != 4));  // the 6th newest failed
    }
    Computed<DashboardSnapshot>& snapshot = scope->dashboardSnapshotProvider();
    settle();
    const DashboardSnapshot& value = *snapshot.value().dataOrNull();
    // Because the failed entry is not among the five read, no failure is counted and no
    // failedAudit action item is made.
    EXPECT_EQ(value.recentFailureCount, 0);
    EXPECT_EQ(value.recentAuditEntries.size(), 5U);
    for (const DashboardActionItem& item : value.actionItems) {
        EXPECT_NE(item.type, DashboardActionType::failedAudit);
    }
}

// The dashboard reads the change history, the scheduled changes and the watch list itself: a
// write to any of them, by whoever, rebuilds it once for all the writes of a turn.
TEST_F(DashboardStateTest, AWriteToATableTheDashboardReadsRebuildsIt)
{
    Computed<DashboardSnapshot>& snapshot = scope->dashboardSnapshotProvider();
    settle();
    ASSERT_TRUE(snapshot.value().hasData());
    EXPECT_TRUE(snapshot.value().dataOrNull()->recentAuditEntries.empty());
    const int readsBefore = counting->auditReads;

    counting->saveAuditLog(audit(1, true));
    counting->saveAuditLog(audit(2, false));
    settle();

    ASSERT_TRUE(snapshot.value().hasData());
    EXPECT_EQ(snapshot.value().dataOrNull()->recentAuditEntries.size(), 2U);
    // Both saves happen in the same turn, so they cause one rebuild and one more read.
    EXPECT_EQ(counting->auditReads, readsBefore + 1);

    // A table it does not read leaves it alone.
    counting->upsertCustomStrategy({.id = "s1", .name = "Mine", .createdAt = kNow});
    settle();
    EXPECT_EQ(counting->auditReads, readsBefore + 1);
}

TEST_F(DashboardStateTest, FailingQueryIsAnErrorAndInvalidationKeepsThePreviousValue)
{
    Computed<DashboardSnapshot>& snapshot = scope->dashboardSnapshotProvider();
    settle();
    ASSERT_TRUE(snapshot.value().hasData());

    std::vector<bool> loadingWithValue;
    QObject context;
    // Records, at each notification, whether the snapshot is loading while still holding its
    // earlier value.
    watch(snapshot, &context, [&] {
        loadingWithValue.push_back(snapshot.value().isLoading() && snapshot.value().valueOrNull() != nullptr);
    });
    // Reads are made to fail only after the first build has succeeded, so there is an earlier
    // value to keep.
    counting->failAuditReads = true;
    snapshot.invalidate();
    settle();
    ASSERT_FALSE(loadingWithValue.empty());
    // The first notification after invalidate() is loading with the old value still present. Only
    // after that does the failed read turn the snapshot into an error.
    EXPECT_TRUE(loadingWithValue.front());
    EXPECT_TRUE(snapshot.value().hasError());
}

}  // namespace
}  // namespace ferrolin
