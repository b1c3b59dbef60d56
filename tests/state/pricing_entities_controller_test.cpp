/*
 * Tests PricingEntitiesController over a FlakyLocalDatabase, a ConnectionsController on that
 * database, an AppMetadataNotifier, fake Apple and Google sources, a ManualSleeper and a clock
 * fixed at kNow. Each test seeds accounts, cached products and app metadata, then start() builds
 * the controller and runs one event-loop turn so it loads the cache. Refreshes run per store,
 * optionally for one account. Tests check the products shown, the metadata keys, the sync status
 * stored for each account and the issues returned. FakeAppleSource can hold a fetch, so a test can
 * start overlapping refreshes and choose when the store answers.
 */
#include "state/pricing_entities_controller.h"

#include <algorithm>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_google_client.h"
#include "fakes/flaky_local_database.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "models/pricing_entity_key.h"
#include "state/connections_controller.h"
#include "state_test_support.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;
using test::runOneTurn;

constexpr auto apple = StorePlatform::apple;
constexpr auto google = StorePlatform::google;
// The fixed clock returns this time, so lastSuccessAt and lastFailureAt are compared against it
// directly.
const DateTime kNow = DateTime::utc(2025, 3, 1, 12);

// Answers each account's catalogue; fetches of held accounts wait until release().
class FakeAppleSource : public AppleCatalogueSource {
public:
    // The call is recorded before any suspension, so calls also counts fetches that are still
    // held.
    [[nodiscard]] QCoro::Task<AppleCatalogue> fetchEntities(std::string connectionId) override
    {
        calls.push_back(connectionId);
        // erase(key) removes every entry equal to connectionId and returns how many it removed. A
        // non-zero count makes this fetch wait for release().
        if (held.erase(connectionId) > 0) {
            co_await Suspend{this};
        }
        // A copy: QCoro moves from an lvalue given to co_return.
        co_return AppleCatalogue(answers[connectionId]);
    }
    // Resumes every held fetch. Swapping the list out first means a fetch that suspends again is
    // kept for the next release.
    void release()
    {
        for (const std::coroutine_handle<> handle : std::exchange(waiting_, {})) {
            handle.resume();
        }
    }

    // operator[] in fetchEntities gives a default-constructed catalogue to an account with no
    // entry, and inserts that entry.
    std::map<std::string, AppleCatalogue> answers;
    std::multiset<std::string> held;  // one entry holds one fetch
    std::vector<std::string> calls;

private:
    struct Suspend {
        FakeAppleSource* source;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { source->waiting_.push_back(handle); }
        void await_resume() const noexcept { }
    };
    std::vector<std::coroutine_handle<>> waiting_;
};

// Name equals id, and type is always inAppPurchase; callers change the type where a test needs
// another.
PricingEntity product(const std::string& id, StorePlatform platform, const std::string& connectionId)
{
    PricingEntity value;
    value.id = id;
    value.name = id;
    value.type = EntityType::inAppPurchase;
    value.platform = platform;
    value.connectionId = connectionId;
    value.connectionLabel = "Account " + connectionId;
    return value;
}

AppMetadata app(const std::string& appId, StorePlatform platform, const std::string& connectionId)
{
    return {.appId = appId,
            .displayName = appId,
            .bundleId = appId,
            .platform = platform,
            .iconAsset = std::nullopt,
            .connectionId = connectionId};
}

// An empty label falls back to "Account " + id. day sets createdAt in January 2025, which lets a
// test order accounts by age.
AppConnection account(const std::string& id, StorePlatform platform, const std::string& label = "", int day = 1)
{
    return {.id = id,
            .platform = platform,
            .label = label.empty() ? "Account " + id : label,
            .createdAt = DateTime::utc(2025, 1, day),
            .connected = true,
            .accountIdentifier = std::nullopt,
            .isPrimary = false};
}

std::vector<std::string> ids(const std::vector<PricingEntity>& products)
{
    std::vector<std::string> result;
    for (const PricingEntity& value : products) {
        result.push_back(value.id);
    }
    return result;
}

// Each issue is flattened to "account: code", the form the expectations compare.
std::vector<std::string> issueCodes(const RefreshStatus& status)
{
    std::vector<std::string> codes;
    for (const RefreshIssue& issue : status.issues) {
        codes.push_back(issue.account + ": " + issue.error.code);
    }
    return codes;
}

class PricingEntitiesControllerTest : public ::testing::Test {
protected:
    // Creates the controller over what the database holds and lets both controllers load.
    void start()
    {
        // Construction reads the database and the single runOneTurn lets the load finish. The
        // assertion stops the test if no data arrived.
        controller = std::make_unique<PricingEntitiesController>(PricingEntitiesController::Sources{
            database, connections, metadata, appleSource, googleClient, sleeper, clock});
        runOneTurn();
        ASSERT_TRUE(controller->state().hasData());
    }
    // Metadata is stored under "connectionId::appId", the same form metadataKeys() reads back. The
    // dereference needs every app given here to carry a connection id. Each call replaces that
    // platform's stored metadata.
    void cache(const std::vector<PricingEntity>& products, StorePlatform platform,
               const std::vector<AppMetadata>& apps = {})
    {
        database.cachePricingEntities(products, platform);
        std::map<std::string, AppMetadata> stored;
        for (const AppMetadata& value : apps) {
            stored.insert_or_assign(*value.connectionId + "::" + value.appId, value);
        }
        database.replaceAppMetadataForPlatform(stored, platform);
    }
    // Stores a summary of one upcoming change keyed by pricingEntityKey. Sync tests then check
    // which summaries survive.
    void addUpcomingChangeSummary(const PricingEntity& value)
    {
        database.upsertUpcomingChangeSummary({.entityKey = pricingEntityKey(value),
                                              .platform = value.platform,
                                              .connectionId = value.connectionId,
                                              .entityId = value.id,
                                              .changeCount = 1,
                                              .nearestEffectiveAt = std::nullopt,
                                              .fetchedAt = kNow});
    }
    [[nodiscard]] std::vector<std::string> shown() const { return ids(*controller->state().dataOrNull()); }
    [[nodiscard]] std::vector<std::string> metadataKeys() const
    {
        std::vector<std::string> keys;
        for (const auto& [key, value] : metadata.get()) {
            keys.push_back(key);
        }
        return keys;
    }
    // Returns a default-constructed status when none is stored for the account.
    [[nodiscard]] ConnectionSyncStatus status(const std::string& connectionId)
    {
        for (const ConnectionSyncStatus& stored : database.loadConnectionSyncStatuses()) {
            if (stored.connectionId == connectionId) {
                return stored;
            }
        }
        return {};
    }

    // connections is declared after database because its initializer takes the database, and
    // members are built in declaration order.
    FlakyLocalDatabase database;
    ConnectionsController connections{database};
    AppMetadataNotifier metadata;
    FakeAppleSource appleSource;
    FakeGoogleClient googleClient;
    ManualSleeper sleeper;
    FixedClock clock{kNow};
    std::unique_ptr<PricingEntitiesController> controller;
};

TEST_F(PricingEntitiesControllerTest, SeedsTheCatalogueAndTheAppsFromTheCache)
{
    cache({product("com.a|inAppPurchase|1", apple, "c1")}, apple, {app("com.a", apple, "c1")});
    cache({product("com.g|inAppPurchase|1", google, "g1")}, google, {app("com.g", google, "g1")});

    start();

    EXPECT_EQ(shown(), (std::vector<std::string>{"com.a|inAppPurchase|1", "com.g|inAppPurchase|1"}));
    // Metadata from both stores is published together under its connectionId::appId keys.
    EXPECT_EQ(metadataKeys(), (std::vector<std::string>{"c1::com.a", "g1::com.g"}));
}

TEST_F(PricingEntitiesControllerTest, AnUnreadableCacheGivesAnEmptyCatalogueAndNoApps)
{
    cache({product("com.a|inAppPurchase|1", apple, "c1")}, apple, {app("com.a", apple, "c1")});
    // Each entry makes exactly one read fail: either the cached products or the app metadata.
    const std::vector<std::pair<std::string, std::function<void()>>> failures{
        {"products", [&] { database.failNextCachedEntityReads(1); }},
        {"apps", [&] { database.failNextMetadataReads(1); }},
    };
    for (const auto& [what, fail] : failures) {
        SCOPED_TRACE(what);
        fail();
        controller = std::make_unique<PricingEntitiesController>(PricingEntitiesController::Sources{
            database, connections, metadata, appleSource, googleClient, sleeper, clock});
        // Before the first event-loop turn the controller is still loading.
        EXPECT_TRUE(controller->state().isLoading());
        runOneTurn();

        // Either failed read ends in empty data rather than an error state, with no apps
        // published.
        EXPECT_EQ(controller->state(), AsyncValue<std::vector<PricingEntity>>::data({}));
        EXPECT_TRUE(metadata.get().empty());
    }
}

TEST_F(PricingEntitiesControllerTest, RefreshesOfOneKeyShareOneSync)
{
    database.upsertConnection(account("c1", apple));
    appleSource.answers["c1"] = {{product("com.a|inAppPurchase|1", apple, "")}, {{"com.a", app("com.a", apple, "")}}};
    start();
    appleSource.held.insert("c1");

    // Both refreshes start before release(), so both await the same held fetch.
    QCoro::Task<RefreshStatus> first = controller->refresh(apple);
    QCoro::Task<RefreshStatus> second = controller->refresh(apple);
    appleSource.release();

    EXPECT_TRUE(waitFor(std::move(first)).success);
    EXPECT_TRUE(waitFor(std::move(second)).success);
    // Two refreshes while one was in flight made a single fetch.
    EXPECT_EQ(appleSource.calls.size(), 1U);
    EXPECT_EQ(shown(), std::vector<std::string>{"com.a|inAppPurchase|1"});
    // The source answered with an empty connectionId, yet the shown product carries the account's
    // label. The metadata key carries c1 as well.
    EXPECT_EQ(controller->state().dataOrNull()->front().connectionLabel, "Account c1");
    EXPECT_EQ(metadataKeys(), std::vector<std::string>{"c1::com.a"});
    EXPECT_EQ(status("c1").entityCount, 1);
    EXPECT_EQ(status("c1").lastSuccessAt, kNow);

    (void)waitFor(controller->refresh(apple));
    EXPECT_EQ(appleSource.calls.size(), 2U);
}

TEST_F(PricingEntitiesControllerTest, ASingleAccountSyncLeavesTheOtherAccounts)
{
    database.upsertConnection(account("c1", apple));
    database.upsertConnection(account("c2", apple));
    cache({product("com.a|inAppPurchase|old", apple, "c1"), product("com.b|inAppPurchase|2", apple, "c2")}, apple,
          {app("com.a", apple, "c1"), app("com.b", apple, "c2")});
    appleSource.answers["c1"] = {{product("com.a|inAppPurchase|new", apple, "")}, {{"com.a", app("com.a", apple, "")}}};
    start();
    appleSource.held.insert("c1");

    // " c1 " and "c1" share one sync and fetch c1 once, so the account id is matched without its
    // surrounding spaces.
    QCoro::Task<RefreshStatus> spaced = controller->refresh(apple, " c1 ");
    QCoro::Task<RefreshStatus> same = controller->refresh(apple, "c1");
    appleSource.release();
    (void)waitFor(std::move(spaced));
    (void)waitFor(std::move(same));

    EXPECT_EQ(appleSource.calls, std::vector<std::string>{"c1"});
    // c2's cached product and metadata are untouched. c1's old product is replaced and listed
    // after c2's.
    EXPECT_EQ(shown(), (std::vector<std::string>{"com.b|inAppPurchase|2", "com.a|inAppPurchase|new"}));
    EXPECT_EQ(metadataKeys(), (std::vector<std::string>{"c2::com.b", "c1::com.a"}));
}

TEST_F(PricingEntitiesControllerTest, WithoutAMatchingConnectedAccountNothingIsSynced)
{
    cache({product("com.a|inAppPurchase|1", apple, "c1")}, apple);
    cache({product("com.g|inAppPurchase|1", google, "g1")}, google);
    start();

    // No Apple account exists, so the refresh fails without issues. The Apple product is not
    // shown, though both cached rows stay in the database.
    const RefreshStatus none = waitFor(controller->refresh(apple));

    EXPECT_FALSE(none.success);
    EXPECT_TRUE(none.issues.empty());
    EXPECT_EQ(shown(), std::vector<std::string>{"com.g|inAppPurchase|1"});
    EXPECT_EQ(database.loadCachedPricingEntities().size(), 2U);

    waitFor(connections.upsert(account("c1", apple)));
    waitFor(controller->load());
    // With c1 connected and reloaded, a refresh naming an unknown account also fails quietly and
    // fetches nothing.
    const RefreshStatus unknown = waitFor(controller->refresh(apple, "nobody"));

    EXPECT_FALSE(unknown.success);
    EXPECT_TRUE(unknown.issues.empty());
    EXPECT_EQ(shown(), (std::vector<std::string>{"com.a|inAppPurchase|1", "com.g|inAppPurchase|1"}));
    EXPECT_TRUE(appleSource.calls.empty());
}

TEST_F(PricingEntitiesControllerTest, AnAppleAccountThatDoesNotAnswerTimesOutAndKeepsItsProducts)
{
    database.upsertConnection(account("c1", apple));
    cache({product("com.a|inAppPurchase|old", apple, "c1")}, apple, {app("com.a", apple, "c1")});
    start();
    appleSource.held.insert("c1");
    appleSource.answers["c1"] = {{product("com.a|inAppPurchase|late", apple, "")}, {}};

    QCoro::Task<RefreshStatus> refresh = controller->refresh(apple);
    // The Apple fetch times out at 180 seconds. After 179 s the old product is still shown, and
    // the final 1 s (179 + 1 = 180) ends the refresh with a timeout.
    sleeper.advance(179s);
    EXPECT_TRUE(controller->state().dataOrNull()->size() == 1);
    sleeper.advance(1s);
    const RefreshStatus result = waitFor(std::move(refresh));

    EXPECT_FALSE(result.success);
    EXPECT_EQ(issueCodes(result), std::vector<std::string>{"Account c1: timeout"});
    EXPECT_EQ(status("c1").lastErrorCode, "timeout");
    EXPECT_EQ(status("c1").lastFailureAt, kNow);
    EXPECT_EQ(shown(), std::vector<std::string>{"com.a|inAppPurchase|old"});
    EXPECT_EQ(metadataKeys(), std::vector<std::string>{"c1::com.a"});

    // A store answer arriving after the timeout does not replace the cached product.
    appleSource.release();
    EXPECT_EQ(shown(), std::vector<std::string>{"com.a|inAppPurchase|old"});
}

TEST_F(PricingEntitiesControllerTest, AFetchWhoseStatusCannotBeWrittenCountsAsFailed)
{
    database.upsertConnection(account("c1", apple));
    cache({product("com.a|inAppPurchase|old", apple, "c1")}, apple, {app("com.a", apple, "c1")});
    appleSource.answers["c1"] = {{product("com.b|inAppPurchase|new", apple, "")}, {{"com.b", app("com.b", apple, "")}}};
    start();
    database.failSyncStatusWrite(2);  // the attempt is written, the success is not

    // The fetch succeeded, but its success could not be written, so the refresh is reported as
    // failed and nothing fetched is kept.
    const RefreshStatus result = waitFor(controller->refresh(apple));

    EXPECT_FALSE(result.success);
    // The store answered; what failed is the write on this computer, and the code says so.
    EXPECT_EQ(issueCodes(result), std::vector<std::string>{"Account c1: local_data_unavailable"});
    EXPECT_EQ(shown(), std::vector<std::string>{"com.a|inAppPurchase|old"});
    EXPECT_EQ(metadataKeys(), std::vector<std::string>{"c1::com.a"});
    EXPECT_EQ(ids(database.loadCachedPricingEntities()), std::vector<std::string>{"com.a|inAppPurchase|old"});
    EXPECT_EQ(status("c1").lastErrorCode, "local_data_unavailable");
    EXPECT_EQ(status("c1").lastSuccessAt, std::nullopt);
}

TEST_F(PricingEntitiesControllerTest, AnUnexpectedFailureLeavesTheCatalogueAsItIs)
{
    database.upsertConnection(account("c1", apple));
    cache({product("com.a|inAppPurchase|old", apple, "c1")}, apple);
    start();
    // The first status write fails, and the refresh stops before fetching. No fetch is made and no
    // issue is reported.
    database.failSyncStatusWrite(1);  // the attempt itself

    const RefreshStatus result = waitFor(controller->refresh(apple));

    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.issues.empty());
    EXPECT_EQ(shown(), std::vector<std::string>{"com.a|inAppPurchase|old"});
    EXPECT_TRUE(appleSource.calls.empty());
}

TEST_F(PricingEntitiesControllerTest, GoogleErrorsBecomeIssuesAndAPartialStatus)
{
    // This message becomes google_play_api_disabled and "socket closed" becomes
    // network_unavailable. Two accounts both labelled Play still give one issue per code.
    const std::string disabled = "Google Play Android Developer API has not been used in project 42 before or it is "
                                 "disabled: androidpublisher.googleapis.com";
    struct Case {
        std::string name;
        std::vector<PricingEntity> returned;
        bool success;
        std::vector<std::string> shown;
        bool lastSuccessKept;
    };
    // Both cases store partial_sync with 2 failures on g1. Only the case that returned products
    // succeeds and moves lastSuccessAt to kNow; otherwise the 2024 value stays. In both, the old
    // cached product is gone from the list.
    const std::vector<Case> cases{
        {"no products and errors: not good", {}, false, {}, true},
        {"products and errors: good",
         {product("com.g|inAppPurchase|new", google, "")},
         true,
         {"com.g|inAppPurchase|new"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the database makes each case start from only what it seeds.
        database.clearAll();
        // Two accounts of one label: the same code and project number make one issue.
        database.upsertConnection(account("g1", google, "Play"));
        database.upsertConnection(account("g2", google, "Play"));
        ConnectionSyncStatus earlier;
        earlier.connectionId = "g1";
        earlier.platform = google;
        earlier.lastSuccessAt = DateTime::utc(2024, 1, 1);
        database.upsertConnectionSyncStatus(earlier);
        cache({product("com.g|inAppPurchase|old", google, "g1")}, google);
        googleClient.fetchResult = {.entities = c.returned, .errors = {disabled, "socket closed"}};
        start();

        const RefreshStatus result = waitFor(controller->refresh(google));

        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(issueCodes(result),
                  (std::vector<std::string>{"Play: google_play_api_disabled", "Play: network_unavailable"}));
        const ConnectionSyncStatus g1 = status("g1");
        EXPECT_EQ(g1.lastErrorCode, "partial_sync");
        EXPECT_EQ(g1.partialFailureCount, 2);
        EXPECT_EQ(g1.lastSuccessAt, c.lastSuccessKept ? DateTime::utc(2024, 1, 1) : kNow);
        std::vector<std::string> expected;
        for (const std::string& id : c.shown) {
            expected.push_back(id);
            // Every Google account gets the same fetchResult, so each product appears twice, once
            // for g1 and once for g2.
            expected.push_back(id);  // once per account
        }
        EXPECT_EQ(shown(), expected);
    }
}

TEST_F(PricingEntitiesControllerTest, AnAppleReadThatFailedKeepsThatPartsProductsAndShowsAPartialSync)
{
    database.upsertConnection(account("c1", apple, "Studio"));
    const std::vector<PricingEntity> cached{
        product("com.a|inAppPurchase|coins", apple, "c1"),
        product("com.a|subscription|pro", apple, "c1"),
        product("com.b|inAppPurchase|tip", apple, "c1"),
        product("com.a|inAppPurchase|removed", apple, "c1"),
    };
    // product() always makes in-app purchases. This one becomes a subscription so it falls under
    // com.a's unread subscription part.
    PricingEntity subscription = cached[1];
    subscription.type = EntityType::subscription;
    cache({cached[0], subscription, cached[2], cached[3]}, apple,
          {app("com.a", apple, "c1"), app("com.b", apple, "c1")});
    for (const PricingEntity& value : {cached[0], subscription}) {
        addUpcomingChangeSummary(value);
    }
    // com.a's in-app purchases answered (without "removed"); its subscriptions and com.b's
    // in-app purchases could not be read.
    appleSource.answers["c1"] = {
        .entities = {product("com.a|inAppPurchase|coins", apple, "")},
        .metadata = {{"com.a", app("com.a", apple, "")}, {"com.b", app("com.b", apple, "")}},
        .unreadParts = {{.bundleId = "com.a",
                         .types = {EntityType::subscription},
                         .error = "Failed to fetch /v1/apps/1/subscriptionGroups (HTTP 403). Forbidden"},
                        {.bundleId = "com.b",
                         .types = {EntityType::inAppPurchase, EntityType::nonRenewingSubscription},
                         .error = "Failed to fetch /v1/apps/2/inAppPurchasesV2 (HTTP 403). Forbidden"}},
    };
    start();

    const RefreshStatus result = waitFor(controller->refresh(apple));

    // Two unread parts give partialFailureCount 2 yet count as success. "removed" goes because
    // com.a's in-app purchases answered without it. "pro" and "tip" stay because their parts could
    // not be read, which gives entityCount 3.
    EXPECT_TRUE(result.success);
    EXPECT_FALSE(result.issues.empty());
    const std::vector<std::string> expected{"com.a|inAppPurchase|coins", "com.a|subscription|pro",
                                            "com.b|inAppPurchase|tip"};
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(ids(database.loadCachedPricingEntities()), expected);
    const ConnectionSyncStatus c1 = status("c1");
    EXPECT_EQ(c1.lastErrorCode, "partial_sync");
    EXPECT_EQ(c1.partialFailureCount, 2);
    EXPECT_EQ(c1.entityCount, 3);
    EXPECT_EQ(c1.lastSuccessAt, kNow);
    std::vector<std::string> summaries;
    for (const UpcomingChangeSummary& summary : database.loadUpcomingChangeSummaries(kNow.addDays(-1))) {
        summaries.push_back(summary.entityId);
    }
    std::sort(summaries.begin(), summaries.end());
    // Upcoming-change summaries are kept for the products that survive, including the one from an
    // unread part.
    EXPECT_EQ(summaries, (std::vector<std::string>{"com.a|inAppPurchase|coins", "com.a|subscription|pro"}));
}

TEST_F(PricingEntitiesControllerTest, SyncsOfTheTwoStoresDoNotUndoEachOther)
{
    database.upsertConnection(account("c1", apple));
    database.upsertConnection(account("g1", google));
    const PricingEntity appleProduct = product("com.a|inAppPurchase|1", apple, "c1");
    const PricingEntity leaving = product("com.g|inAppPurchase|gone", google, "g1");
    cache({appleProduct}, apple);
    cache({leaving}, google);
    for (const PricingEntity& value : {appleProduct, leaving}) {
        addUpcomingChangeSummary(value);
    }
    appleSource.answers["c1"] = {{product("com.a|inAppPurchase|1", apple, "")}, {}};
    googleClient.fetchResult = {.entities = {product("com.g|inAppPurchase|new", google, "")}};
    start();
    appleSource.held.insert("c1");

    // The Google refresh runs to the end while the Apple fetch is held. Neither store's sync may
    // drop the other's products.
    QCoro::Task<RefreshStatus> appleSync = controller->refresh(apple);
    EXPECT_TRUE(waitFor(controller->refresh(google)).success);
    appleSource.release();
    EXPECT_TRUE(waitFor(std::move(appleSync)).success);

    EXPECT_EQ(shown(), (std::vector<std::string>{"com.g|inAppPurchase|new", "com.a|inAppPurchase|1"}));
    std::vector<std::string> summaries;
    for (const UpcomingChangeSummary& summary : database.loadUpcomingChangeSummaries(kNow.addDays(-1))) {
        summaries.push_back(summary.entityId);
    }
    // Only the Google product that left loses its summary. The Apple summary survives the Google
    // sync.
    EXPECT_EQ(summaries, std::vector<std::string>{"com.a|inAppPurchase|1"});
}

TEST_F(PricingEntitiesControllerTest, SyncsOfOneStoreRunInTurnEachFromTheOneBefore)
{
    database.upsertConnection(account("c1", apple, "", 1));
    // Account c2 has the later createdAt and is fetched first in an all-accounts sync.
    database.upsertConnection(account("c2", apple, "", 2));  // newer: synced first
    cache({product("com.b|inAppPurchase|old", apple, "c2")}, apple);
    appleSource.answers["c1"] = {{product("com.a|inAppPurchase|1", apple, "")}, {}};
    appleSource.answers["c2"] = {{product("com.b|inAppPurchase|new", apple, "")}, {}};
    start();
    appleSource.held.insert("c2");

    QCoro::Task<RefreshStatus> all = controller->refresh(apple);
    QCoro::Task<RefreshStatus> one = controller->refresh(apple, "c1");
    // The single-account sync waits for the sync of all accounts.
    const std::vector<std::string> callsWhileWaiting = appleSource.calls;
    appleSource.release();
    (void)waitFor(std::move(all));
    (void)waitFor(std::move(one));

    EXPECT_EQ(callsWhileWaiting, std::vector<std::string>{"c2"});
    // The all-accounts sync fetched c2 then c1. The single-account refresh fetched c1 again after
    // it, without sharing the earlier fetch.
    EXPECT_EQ(appleSource.calls, (std::vector<std::string>{"c2", "c1", "c1"}));
    // The second kept c2's product as the first left it, not as it was cached before.
    EXPECT_EQ(shown(), (std::vector<std::string>{"com.b|inAppPurchase|new", "com.a|inAppPurchase|1"}));
}

}  // namespace
}  // namespace ferrolin
