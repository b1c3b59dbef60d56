/*
 * Tests AppListController, the app list over AppScope with a store tab, account selection, search,
 * foldable groups per account and a refresh that reports its outcome. SetUp installs
 * HeldGoogleClient, whose fetch waits on a gate; the gate is opened up front so most refreshes
 * finish, and a test that needs a refresh in flight swaps in a closed gate. Two Play accounts and
 * one product give one group per account. Tests check what a store switch clears, which groups
 * report as open, the refresh reports for success, API issues and missing accounts, how the list
 * picks a store from the connected accounts, and what happens when the selected account is
 * deleted.
 */
#include "state/apps/app_list_controller.h"

#include <QCoreApplication>
#include <set>
#include <string>

#include <qcoro/qcorotask.h>

#include "fakes/task_test_support.h"
#include "services/support/completer.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_cell.h"

namespace ferrolin {
namespace {

// The key that every group call in these tests passes.
constexpr auto kDefault = "defaultAccount";

PricingEntity playProduct(const std::string& package, const std::string& name)
{
    PricingEntity product;
    product.id = package + "|inAppPurchase|" + name;
    product.name = name;
    product.type = EntityType::inAppPurchase;
    product.platform = StorePlatform::google;
    return product;
}

// Google's catalogue answers only once the test opens the gate.
class HeldGoogleClient : public FakeGoogleClient {
public:
    // Waits for the gate, then copies fetchResult as it stands at that moment, so changes made
    // before the gate opens are included.
    [[nodiscard]] QCoro::Task<GoogleFetchResult> fetchEntities(std::string) override
    {
        (void)co_await gate.result();
        co_return GoogleFetchResult(fetchResult);
    }
    Completer<bool> gate;
};

class AppListScreen : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        held = std::make_shared<HeldGoogleClient>();
        // Completed up front so that fetches started in SetUp and by most tests go straight
        // through.
        held->gate.complete(true);
        // Assigned before overrides() is called, so the scope is built with this held client.
        google = held;
        scope = std::make_unique<AppScope>(overrides());
        addAccount("g1", "Play", StorePlatform::google);
        addAccount("g2", "Second", StorePlatform::google);
        google->fetchResult = {.entities = {playProduct("com.example.notes", "coins")}, .errors = {}};
        controller = std::make_unique<AppListController>(*scope);
        settle();
    }

    void addAccount(const std::string& id, const std::string& label, StorePlatform platform)
    {
        database->upsertConnection({.id = id,
                                    .platform = platform,
                                    .label = label,
                                    .createdAt = DateTime::utc(2025, 1, 1),
                                    .connected = true,
                                    .accountIdentifier = std::nullopt,
                                    .isPrimary = false});
    }

    void settle()
    {
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<HeldGoogleClient> held;
    std::unique_ptr<AppScope> scope;
    std::unique_ptr<AppListController> controller;
};

// Folding every group, selecting an account and searching are all undone by switching to Apple,
// which also moves the scope's selected store. Switching back to Google shows the groups open
// again.
TEST_F(AppListScreen, SwitchingTheStoreClearsSelectionSearchAndFolding)
{
    controller->setPlatform(StorePlatform::google);
    settle();
    ASSERT_EQ(controller->listedAccounts().size(), 2U);
    controller->selectAccount("g1");
    controller->setSearch("notes");
    controller->toggleAllGroups(kDefault);
    EXPECT_FALSE(controller->anyGroupOpen(kDefault));

    controller->setPlatform(StorePlatform::apple);

    EXPECT_EQ(scope->selectedPlatformProvider().get(), StorePlatform::apple);
    EXPECT_FALSE(controller->selectedConnectionId());
    EXPECT_TRUE(controller->search().empty());
    controller->setPlatform(StorePlatform::google);
    EXPECT_TRUE(controller->anyGroupOpen(kDefault));
}

// The open groups, asked of all at once, are those each answers open for: every group until one
// is folded.
TEST_F(AppListScreen, OpenGroupNamesAreTheGroupsThatAreOpen)
{
    // The same package under two accounts gives two groups. All are open at first, and folding one
    // removes exactly that name from the open set.
    controller->setPlatform(StorePlatform::google);
    settle();
    ASSERT_TRUE(waitFor(controller->refresh()));
    settle();
    std::set<std::string> names;
    for (const AppGroup& group : controller->groups(kDefault)) {
        names.insert(group.name);
    }
    ASSERT_EQ(names.size(), 2U);
    EXPECT_EQ(controller->openGroupNames(kDefault), names);

    const std::string folded = *names.begin();
    controller->toggleGroup(folded, kDefault);
    names.erase(folded);
    EXPECT_EQ(controller->openGroupNames(kDefault), names);
    EXPECT_FALSE(controller->isGroupOpen(folded, kDefault));
    EXPECT_TRUE(controller->isGroupOpen(*names.begin(), kDefault));
}

TEST_F(AppListScreen, RefreshReportsTheStoreAndIgnoresASecondPressWhileItRuns)
{
    controller->setPlatform(StorePlatform::google);
    // A fresh, uncompleted completer replaces the opened one, so the next fetch waits until the
    // test completes it.
    held->gate = Completer<bool>();
    settle();
    QCoro::Task<std::optional<AppListRefreshResult>> first = controller->refresh();
    ASSERT_TRUE(controller->isSyncing());
    // While the first refresh is syncing, a second press returns at once with no result.
    EXPECT_FALSE(waitFor(controller->refresh()));
    held->gate.complete(true);

    const std::optional<AppListRefreshResult> result = waitFor(std::move(first));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->report, AppRefreshReport::refreshed);
    EXPECT_EQ(result->platform, StorePlatform::google);
    EXPECT_FALSE(controller->isSyncing());
    settle();
    const std::vector<AppGroup> groups = controller->groups(kDefault);
    // The same package under each account, one group per account.
    ASSERT_EQ(groups.size(), 2U);
    // The groups are named after the account labels, one per account holding the package.
    EXPECT_EQ(groups[0].name, "Play");
    EXPECT_EQ(groups[1].name, "Second");
}

TEST_F(AppListScreen, RefreshWithADisabledApiCarriesTheIssueAndItsProject)
{
    controller->setPlatform(StorePlatform::google);
    controller->selectAccount("g1");
    // The error text carries the project number that firstCloudProjectNumber is expected to
    // extract, which is "123".
    google->fetchResult.errors
        = {"Google Play Android Developer API has not been used in project 123 before or it is disabled. Enable it "
           "by visiting https://console.developers.google.com/apis/api/androidpublisher.googleapis.com/overview"};
    settle();

    const std::optional<AppListRefreshResult> result = waitFor(controller->refresh());

    ASSERT_TRUE(result);
    EXPECT_EQ(result->report, AppRefreshReport::issues);
    ASSERT_EQ(result->issues.size(), 1U);
    EXPECT_EQ(result->issues[0].account, "Play");
    EXPECT_EQ(firstCloudProjectNumber(result->issues), "123");
}

TEST_F(AppListScreen, NoConnectedAccountOfTheStoreReportsAFailedRefresh)
{
    // The Apple tab has no account here.
    controller->setPlatform(StorePlatform::apple);
    // With no Apple account, the refresh still returns a result, marked failed and naming the
    // Apple store.
    const std::optional<AppListRefreshResult> result = waitFor(controller->refresh());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->report, AppRefreshReport::failed);
    EXPECT_EQ(result->platform, StorePlatform::apple);
}

// A user of one store sees that store first, whenever the accounts tell which it is, and is not
// asked first for the other; once the user picks a store the list stays on the picks.
TEST_F(AppListScreen, WithOneStoreConnectedTheListShowsItUntilTheUserPicksAStore)
{
    // Google Play alone (the fixture's two accounts): the list opened on it.
    EXPECT_EQ(controller->platform(), StorePlatform::google);
    EXPECT_EQ(scope->selectedPlatformProvider().get(), StorePlatform::google);

    // Both stores: nothing moves.
    addAccount("a1", "Studio", StorePlatform::apple);
    // A load is needed for the new account to reach the connections the list reads.
    waitFor(scope->connectionsProvider().load());
    settle();
    EXPECT_EQ(controller->platform(), StorePlatform::google);

    // The App Store alone now: the list follows it.
    waitFor(scope->connectionsProvider().deleteConnection("g1"));
    waitFor(scope->connectionsProvider().deleteConnection("g2"));
    settle();
    EXPECT_EQ(controller->platform(), StorePlatform::apple);

    // A store the user picks stays, whatever the accounts.
    controller->setPlatform(StorePlatform::google);
    // After the user picks Google, neither a Google-only nor an Apple-only account set moves the
    // list off the picked store.
    addAccount("g3", "Third", StorePlatform::google);
    waitFor(scope->connectionsProvider().deleteConnection("a1"));
    waitFor(scope->connectionsProvider().load());
    settle();
    EXPECT_EQ(controller->platform(), StorePlatform::google);
    controller->setPlatform(StorePlatform::apple);
    waitFor(scope->connectionsProvider().load());
    settle();
    EXPECT_EQ(controller->platform(), StorePlatform::apple);

    // A list made afresh over the same accounts opens on the one store again.
    controller = std::make_unique<AppListController>(*scope);
    settle();
    EXPECT_EQ(controller->platform(), StorePlatform::google);
}

// Deleting the selected account clears the selection, and the all-groups toggle is then not
// offered.
TEST_F(AppListScreen, ASelectedAccountThatVanishesFallsBackToAllAccounts)
{
    controller->setPlatform(StorePlatform::google);
    settle();
    controller->selectAccount("g2");
    waitFor(scope->connectionsProvider().deleteConnection("g2"));
    settle();
    EXPECT_FALSE(controller->selectedConnectionId());
    EXPECT_FALSE(controller->canToggleAllGroups());
}

}  // namespace
}  // namespace ferrolin
