/*
 * Checks how ConnectionsController keeps its state in step with the accounts stored in a
 * FlakyLocalDatabase. The controller loads one event-loop turn after creation, and upsert,
 * deleteConnection and setPrimary keep one connected primary account per platform. Each case
 * builds a fresh controller on a cleared database, stores accounts and lets one turn pass, then
 * runs one operation and compares the stored primaries. The database's counters of row writes and
 * loads show when an operation writes nothing or does not reload, and its injected failures show
 * what a failed write or load leaves behind.
 */
#include "state/connections_controller.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/flaky_local_database.h"
#include "fakes/task_test_support.h"
#include "state_test_support.h"
#include "support/core_test_support.h"

namespace ferrolin {
namespace {

using test::runOneTurn;

constexpr auto apple = StorePlatform::apple;
constexpr auto google = StorePlatform::google;

// Describes an account to store; connection turns it into an AppConnection.
struct Account {
    std::string id;
    StorePlatform platform = apple;
    bool connected = true;
    bool isPrimary = false;
    int day = 1;  // createdAt: that day of January 2025, UTC
};

AppConnection connection(const Account& account)
{
    // The label is derived from the id and no account identifier is set, so rows differ only by
    // id, platform, day and flags.
    return {.id = account.id,
            .platform = account.platform,
            .label = "Account " + account.id,
            .createdAt = DateTime::utc(2025, 1, account.day),
            .connected = account.connected,
            .accountIdentifier = std::nullopt,
            .isPrimary = account.isPrimary};
}

// The stored primary accounts, by id.
std::vector<std::string> storedPrimaries(FlakyLocalDatabase& database)
{
    // Sorted so that expectations can be written in id order whatever order the database returns.
    std::vector<std::string> ids;
    for (const AppConnection& stored : database.loadConnections()) {
        if (stored.isPrimary) {
            ids.push_back(stored.id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

class ConnectionsControllerTest : public ::testing::Test {
protected:
    // Stores the accounts and lets the controller make its first load.
    void given(const std::vector<Account>& accounts)
    {
        for (const Account& account : accounts) {
            database.upsertConnection(connection(account));
        }
        // The controller's first load runs during this turn, so accounts stored before it are part
        // of the state.
        runOneTurn();
        ASSERT_TRUE(controller.state().hasData());
    }

    FlakyLocalDatabase database;
    // Declared after database, so the database is constructed first.
    ConnectionsController controller{database};
};

TEST_F(ConnectionsControllerTest, LoadsTheStoredAccountsOneTurnAfterCreation)
{
    // Stored after the controller was created yet still loaded, because the load waits for the
    // next turn.
    database.upsertConnection(connection({.id = "old", .day = 1}));
    database.upsertConnection(connection({.id = "new", .day = 2}));
    // Before that turn, the state is still loading.
    EXPECT_TRUE(controller.state().isLoading());

    runOneTurn();

    ASSERT_TRUE(controller.state().hasData());
    std::vector<std::string> ids;
    for (const AppConnection& loaded : *controller.state().dataOrNull()) {
        ids.push_back(loaded.id);
    }
    // Newest first by createdAt: day 2 "new" precedes day 1 "old".
    EXPECT_EQ(ids, (std::vector<std::string>{"new", "old"}));
}

TEST_F(ConnectionsControllerTest, UpsertKeepsOneConnectedPrimaryPerPlatform)
{
    struct Case {
        std::string name;
        std::vector<Account> stored;
        Account saved;
        std::vector<std::string> primaries;
    };
    const std::vector<Case> cases{
        {"first connected account becomes primary", {}, {.id = "a"}, {"a"}},
        {"a disconnected one does not", {}, {.id = "a", .connected = false}, {}},
        {"first of its platform, beside another platform's primary",
         {{.id = "g", .platform = google, .isPrimary = true}},
         {.id = "a"},
         {"a", "g"}},
        {"a non-primary beside a connected primary stays non-primary",
         {{.id = "p", .isPrimary = true}},
         {.id = "a"},
         {"p"}},
        {"beside only a disconnected primary it becomes primary",
         {{.id = "p", .connected = false, .isPrimary = true}},
         {.id = "a"},
         {"a", "p"}},
        {"saved as primary it clears every other connected primary, not a disconnected one",
         {{.id = "p1", .isPrimary = true},
          {.id = "p2", .isPrimary = true},
          {.id = "off", .connected = false, .isPrimary = true},
          {.id = "g", .platform = google, .isPrimary = true}},
         {.id = "a", .isPrimary = true},
         {"a", "g", "off"}},
        {"saving the primary again keeps it primary", {{.id = "a", .isPrimary = true}}, {.id = "a"}, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears the database and uses its own controller, so no case sees another
        // case's accounts or state.
        database.clearAll();
        ConnectionsController fresh(database);
        for (const Account& account : c.stored) {
            database.upsertConnection(connection(account));
        }
        runOneTurn();

        // For example, saving "a" as primary clears p1 and p2 but leaves disconnected "off" and
        // Google's "g", giving {"a", "g", "off"}.
        waitFor(fresh.upsert(connection(c.saved)));

        EXPECT_EQ(storedPrimaries(database), c.primaries);
        // After the operation, the controller's state equals what the database holds.
        EXPECT_EQ(*fresh.state().dataOrNull(), database.loadConnections());
    }
}

TEST_F(ConnectionsControllerTest, DeletingTheConnectedPrimaryPromotesTheOldestConnectedAccount)
{
    struct Case {
        std::string name;
        std::string deleted;
        std::vector<std::string> primaries;
    };
    const std::vector<Case> cases{
        {"connected primary", "p", {"g", "off", "old"}},
        {"non-primary", "new", {"g", "off", "p"}},
        {"disconnected primary", "off", {"g", "p"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database.clearAll();
        ConnectionsController fresh(database);
        // Apple's connected accounts are p (day 1), old (day 3) and new (day 9); oldest-off (day
        // 2) is older than old but disconnected, so it is passed over.
        for (const Account& account : std::vector<Account>{{.id = "p", .isPrimary = true, .day = 1},
                                                           {.id = "new", .day = 9},
                                                           {.id = "old", .day = 3},
                                                           {.id = "off", .connected = false, .isPrimary = true},
                                                           {.id = "oldest-off", .connected = false, .day = 2},
                                                           {.id = "g", .platform = google, .isPrimary = true}}) {
            database.upsertConnection(connection(account));
        }
        runOneTurn();

        // Deleting p promotes old; deleting a non-primary or a disconnected primary promotes
        // nothing, and Google's g is never touched.
        waitFor(fresh.deleteConnection(c.deleted));

        EXPECT_EQ(storedPrimaries(database), c.primaries);
        // Every case deletes one of six accounts, leaving five in the state.
        EXPECT_EQ(fresh.state().dataOrNull()->size(), 5U);
    }
}

TEST_F(ConnectionsControllerTest, SetPrimaryMakesTheAccountTheOnlyPrimaryOfItsPlatform)
{
    given({{.id = "a"},
           {.id = "b", .isPrimary = true},
           {.id = "off", .connected = false, .isPrimary = true},
           {.id = "g", .platform = google, .isPrimary = true}});
    const int rowsBefore = database.connectionRowsWritten();

    waitFor(controller.setPrimary("a"));

    // Unlike upsert, setPrimary also clears a disconnected primary, so "off" loses its flag.
    EXPECT_EQ(storedPrimaries(database), (std::vector<std::string>{"a", "g"}));
    // Only the flags that differ are written: a, b and off.
    EXPECT_EQ(database.connectionRowsWritten() - rowsBefore, 3);
}

TEST_F(ConnectionsControllerTest, OperationsThatFindNothingToDoWriteNothingAndDoNotReload)
{
    given({{.id = "p", .isPrimary = true}, {.id = "off", .connected = false}});
    const std::vector<std::pair<std::string, std::function<QCoro::Task<>()>>> operations{
        {"delete of an unknown id", [&] { return controller.deleteConnection("nobody"); }},
        {"setPrimary of an unknown id", [&] { return controller.setPrimary("nobody"); }},
        {"setPrimary of a disconnected account", [&] { return controller.setPrimary("off"); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        const int rowsBefore = database.connectionRowsWritten();
        const int loadsBefore = database.connectionLoads();
        QObject watcher;
        int changes = 0;
        // The watcher is the connection's context, so the connection ends when the watcher goes
        // out of scope at the end of each iteration.
        QObject::connect(&controller, &Observable::changed, &watcher, [&] { ++changes; });

        // Each operation finds nothing to change: either no such id exists or the target is
        // disconnected.
        waitFor(operation());

        EXPECT_EQ(database.connectionRowsWritten(), rowsBefore);
        EXPECT_EQ(database.connectionLoads(), loadsBefore);
        // No changed signal is emitted either.
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(storedPrimaries(database), std::vector<std::string>{"p"});
    }
}

TEST_F(ConnectionsControllerTest, AFailedPrimaryChangeLeavesTheFlagsAndTheStateAsTheyWere)
{
    given({{.id = "p", .isPrimary = true}, {.id = "a"}});
    const std::vector<AppConnection> shown = *controller.state().dataOrNull();
    const std::vector<std::pair<std::string, std::function<QCoro::Task<>()>>> operations{
        {"setPrimary", [&] { return controller.setPrimary("a"); }},
        {"upsert as primary",
         [&] {
             AppConnection promoted = connection({.id = "a", .isPrimary = true});
             return controller.upsert(promoted);
         }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        // Rearmed in each iteration so that each operation meets a failing row write.
        database.failConnectionRowWrite(2);
        const int loadsBefore = database.connectionLoads();

        // The database's error passes out of the operation unchanged.
        EXPECT_EQ(test::thrownText([&] { waitFor(operation()); }), "disk I/O error");

        EXPECT_EQ(database.connectionLoads(), loadsBefore);
        // No flag change survives the failure, and the state is neither reloaded nor altered.
        EXPECT_EQ(storedPrimaries(database), std::vector<std::string>{"p"});
        EXPECT_EQ(*controller.state().dataOrNull(), shown);
    }
}

TEST_F(ConnectionsControllerTest, AnOperationAfterAFailedLoadStartsFromAFreshRead)
{
    database.upsertConnection(connection({.id = "p", .isPrimary = true}));
    database.failNextConnectionLoads(1);
    runOneTurn();
    // The first load failed, so the state holds the error rather than data.
    ASSERT_EQ(errorText(controller.state().error()), "database is locked");

    // Against an empty list "a" would become primary beside "p".
    waitFor(controller.upsert(connection({.id = "a"})));

    EXPECT_EQ(storedPrimaries(database), std::vector<std::string>{"p"});
    // After the upsert, the state holds data again.
    EXPECT_TRUE(controller.state().hasData());
}

}  // namespace
}  // namespace ferrolin
