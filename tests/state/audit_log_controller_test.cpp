/*
 * Tests AuditLogController, which shows audit log entries read from the local database, newest
 * first, in pages of 100, with loadMore, a more-stored flag, a busy flag and addEntry. Entries
 * come from entry(n) with timestamps n minutes apart, so the expected order is known and idsDown
 * builds the expected ids. The tests check the first page's size and flag, the notifications
 * loadMore sends, that adding an entry goes back to the first page, and that a failed page read
 * leaves the loaded pages and the busy flag in a usable state.
 */
#include "state/audit_log_controller.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/flaky_local_database.h"
#include "fakes/task_test_support.h"
#include "state_test_support.h"

namespace ferrolin {
namespace {

using test::runOneTurn;

// Entry `n` is written n minutes after the first, so the newest comes first.
AuditLogEntry entry(int n)
{
    // For example, entry 3 is stamped three minutes after entry 0's base time and has id "e3".
    return {.id = "e" + std::to_string(n),
            .platform = StorePlatform::apple,
            .appId = "com.example.app",
            .timestamp = DateTime::utc(2025, 1, 1).addSeconds(60LL * n),
            .summary = "Change " + std::to_string(n),
            .connectionId = std::nullopt,
            .changes = {},
            .success = true,
            .preserveCurrentPrices = std::nullopt,
            .automationRuleId = std::nullopt,
            .automationRunId = std::nullopt,
            .changeSetId = std::nullopt};
}

// Reduces entries to their ids so lists compare clearly in failure output.
std::vector<std::string> ids(const std::vector<AuditLogEntry>& entries)
{
    std::vector<std::string> result;
    for (const AuditLogEntry& value : entries) {
        result.push_back(value.id);
    }
    return result;
}

// The ids of entries `from` down to `to`, newest first.
std::vector<std::string> idsDown(int from, int to)
{
    std::vector<std::string> result;
    for (int n = from; n >= to; --n) {
        result.push_back("e" + std::to_string(n));
    }
    return result;
}

class AuditLogControllerTest : public ::testing::Test {
protected:
    void store(int count)
    {
        for (int n = 1; n <= count; ++n) {
            database.saveAuditLog(entry(n));
        }
    }
    // Reads the ids of the shown data; callers use it only after a load has produced data.
    [[nodiscard]] std::vector<std::string> shown() const { return ids(*controller.state().dataOrNull()); }

    FlakyLocalDatabase database;
    AuditLogController controller{database};
};

// Exactly 100 stored entries fill the first page without more being reported; 101 show 100 and
// report more; none show an empty list.
TEST_F(AuditLogControllerTest, TheFirstPageShowsAHundredAndTellsWhetherMoreAreStored)
{
    struct Case {
        int stored;
        std::size_t shown;
        bool hasMore;
    };
    for (const Case& c : std::vector<Case>{{0, 0, false}, {100, 100, false}, {101, 100, true}}) {
        SCOPED_TRACE(c.stored);
        // The fixture is shared across the loop's cases, so each case starts from an empty
        // database.
        database.clearAll();
        store(c.stored);

        waitFor(controller.load());

        EXPECT_EQ(controller.state().dataOrNull()->size(), c.shown);
        EXPECT_EQ(controller.hasMore(), c.hasMore);
    }
}

TEST_F(AuditLogControllerTest, LoadMoreAppendsTheNextPageAndShowsItIsBusyMeanwhile)
{
    store(101);
    runOneTurn();
    // Each notification records the list size and the busy flag, so the order of what loadMore
    // publishes can be compared.
    std::vector<std::pair<std::size_t, bool>> published;  // list size and busy flag
    QObject watcher;
    QObject::connect(&controller, &Observable::changed, &watcher, [&] {
        published.emplace_back(controller.state().dataOrNull()->size(), controller.isLoadingMore());
    });

    waitFor(controller.loadMore());

    // loadMore publishes twice: busy with the old 100 entries, then not busy with all 101.
    EXPECT_EQ(published, (std::vector<std::pair<std::size_t, bool>>{{100, true}, {101, false}}));
    EXPECT_EQ(shown(), idsDown(101, 1));
    EXPECT_FALSE(controller.hasMore());

    // Nothing more to read: no read, no change.
    waitFor(controller.loadMore());
    // With nothing more stored, loadMore publishes nothing.
    EXPECT_EQ(published.size(), 2U);
}

TEST_F(AuditLogControllerTest, AddingAnEntryGoesBackToTheFirstPage)
{
    // 250 entries load as pages of 100, 100 and 50, so two loadMore calls after the first turn
    // show them all.
    store(250);
    runOneTurn();
    waitFor(controller.loadMore());
    waitFor(controller.loadMore());
    ASSERT_EQ(controller.state().dataOrNull()->size(), 250U);

    // Adding entry 251 reloads only the first page, so 100 entries show, from e251 down to e152,
    // and more are reported.
    waitFor(controller.addEntry(entry(251)));

    EXPECT_EQ(shown(), idsDown(251, 152));
    EXPECT_TRUE(controller.hasMore());
}

// A failed page used to turn the whole list into the error state, hiding the pages that loaded.
TEST_F(AuditLogControllerTest, AFailedPageReadKeepsTheLoadedPagesReachesTheCallerAndEndsTheBusyFlag)
{
    // The first page shows e150 down to e51. The failing read then throws to the caller, the
    // loaded page stays without an error state, the busy flag clears, and more are still reported,
    // so the same page can be read again.
    store(150);
    runOneTurn();
    database.failNextAuditLogReads(1);

    EXPECT_ANY_THROW(waitFor(controller.loadMore()));

    EXPECT_EQ(shown(), idsDown(150, 51));
    EXPECT_FALSE(controller.state().hasError());
    EXPECT_FALSE(controller.isLoadingMore());
    EXPECT_TRUE(controller.hasMore());
    // The same page can be asked for again.
    waitFor(controller.loadMore());
    EXPECT_EQ(shown(), idsDown(150, 1));
    EXPECT_FALSE(controller.hasMore());
}

}  // namespace
}  // namespace ferrolin
