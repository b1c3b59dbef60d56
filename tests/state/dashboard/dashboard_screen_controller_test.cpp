/*
 * Drives DashboardScreenController through recording sources and a recording navigator, checking
 * the source calls, tab changes, navigator pushes and audit selections that each action causes.
 * Every source call and reload goes into one log, and a Gate lets a test suspend catalogue
 * refreshes mid-way to see what happens while a refresh is running. refresh syncs one store at a
 * time, then reloads statuses and drafts and invalidates the snapshot. handleAction, dismiss,
 * openUpcoming and the open methods each turn an item into calls and navigation.
 * HomeNavigationController writes into the navigation state that the tests read back.
 */
#include "state/dashboard/dashboard_screen_controller.h"

#include <algorithm>
#include <coroutine>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "services/support/safe_error_service.h"
#include "state/home_navigation.h"

namespace ferrolin {
namespace {

// Holds the calls that wait on it until the test lets them go on.
class Gate {
public:
    struct Awaiter {
        Gate* gate;
        // When the gate is not held, a waiting call goes straight on without suspending.
        [[nodiscard]] bool await_ready() const noexcept { return !gate->held; }
        // The suspended coroutine is kept until releaseWaiting resumes it.
        void await_suspend(std::coroutine_handle<> waiter) { gate->waiting_.push_back(waiter); }
        void await_resume() const noexcept { }
    };
    [[nodiscard]] Awaiter wait() { return Awaiter{this}; }
    // Lets the calls waiting now go on; later calls still wait while held.
    void releaseWaiting()
    {
        std::vector<std::coroutine_handle<>> waiting;
        // Swapping first means that coroutines resumed here which wait again go into the new list
        // rather than the one being walked, so each release moves every waiter on by one step
        // only.
        waiting.swap(waiting_);
        for (const std::coroutine_handle<> waiter : waiting) {
            waiter.resume();
        }
    }

    bool held = false;

private:
    std::vector<std::coroutine_handle<>> waiting_;
};

// Records every read and reload of the dashboard's sources in one log.
class RecordingSources : public DashboardSources {
public:
    [[nodiscard]] std::vector<AppConnection> loadedConnections() const override { return connections; }
    [[nodiscard]] std::vector<PricingEntity> loadedEntities() const override { return entities; }

    [[nodiscard]] QCoro::Task<> refreshCatalogue(StorePlatform platform,
                                                 std::optional<std::string> connectionId) override
    {
        // For example, Google with connection "g1" logs "refresh google g1"; without an id it logs
        // "refresh google".
        const std::string call = "refresh " + std::string(name(platform)) + (connectionId ? " " + *connectionId : "");
        log.push_back(call);
        // With the gate held, the "done" entry is logged only after a release, so the log shows
        // which refreshes have finished.
        co_await gate.wait();
        log.push_back(call + " done");
    }
    [[nodiscard]] QCoro::Task<> reloadSyncStatuses() override
    {
        log.emplace_back("statuses");
        co_return;
    }
    [[nodiscard]] QCoro::Task<> reloadDrafts() override
    {
        log.emplace_back("drafts");
        // The entry is logged before the throw, so a failed reload still shows in the log; the
        // exception reaches whoever awaits the task.
        if (failDrafts) {
            throw std::runtime_error("database is locked");
        }
        co_return;
    }
    [[nodiscard]] QCoro::Task<> deleteDraft(std::string draftId) override
    {
        log.push_back("delete " + draftId);
        co_return;
    }
    [[nodiscard]] QCoro::Task<> dismissAuditOutcome(std::string auditId) override
    {
        log.push_back("dismiss " + auditId);
        co_return;
    }
    void invalidateSnapshot() override { log.emplace_back("invalidate"); }

    std::vector<AppConnection> connections;
    std::vector<PricingEntity> entities;
    std::vector<std::string> log;
    Gate gate;
    bool failDrafts = false;
};

class RecordingNavigator : public DashboardNavigator {
public:
    [[nodiscard]] QCoro::Task<> openPricingEditor(std::string entityId,
                                                  std::optional<std::string> connectionId) override
    {
        pushes.push_back("editor " + entityId + " " + connectionId.value_or("-"));
        co_return;
    }
    void openPricePreview() override { pushes.emplace_back("preview"); }
    void openConnections() override
    {
        pushes.emplace_back("connections");
        // Lets a test look at the navigation state at the moment the accounts screen opens.
        if (onConnections) {
            onConnections();
        }
    }
    [[nodiscard]] QCoro::Task<> openCompetitorAnalysis() override
    {
        pushes.emplace_back("analysis");
        co_return;
    }
    [[nodiscard]] QCoro::Task<> openCompetitorWatch(std::string watchId) override
    {
        pushes.push_back("watch " + watchId);
        co_return;
    }

    std::vector<std::string> pushes;
    std::function<void()> onConnections;
};

AppConnection account(std::string id, StorePlatform platform)
{
    return {.id = std::move(id),
            .platform = platform,
            .label = "Account",
            .createdAt = DateTime::utc(2025, 1, 1),
            .connected = true,
            .accountIdentifier = std::nullopt,
            .isPrimary = false};
}

DashboardActionItem item(std::string action)
{
    DashboardActionItem value;
    value.primaryAction = std::move(action);
    return value;
}

class DashboardController : public ::testing::Test {
protected:
    DashboardController()
    {
        // Gives one connected account per store, Apple first, and one Google product belonging to
        // "g1"; action items name that product by the key "google::g1::com.example|iap|gems".
        sources.connections = {account("a1", StorePlatform::apple), account("g1", StorePlatform::google)};
        PricingEntity product{.id = "com.example|iap|gems", .platform = StorePlatform::google};
        product.connectionId = "g1";
        sources.entities = {product};
    }

    RecordingSources sources;
    RecordingNavigator navigator;
    HomeNavigationState navigation;
    HomeNavigationController navigationController{navigation};
    // Declared last, so the sources and both navigation members it uses exist before it.
    DashboardScreenController controller{sources, navigationController, navigator};
};

TEST_F(DashboardController, DispatchesEachActionCode)
{
    // Builds an item with the given action code, then lets change fill in its fields.
    const auto with = [](std::string action, auto change) {
        DashboardActionItem value = item(std::move(action));
        change(value);
        return value;
    };
    // Each row gives an item and the expected log, tab, pushes and selected audit. A known sync
    // logs g1's store refresh, then statuses and invalidate but no drafts reload. openProduct
    // switches to apps and opens the editor with g1, and openAudit selects a1 on the changes tab.
    // Unknown ids or codes do nothing.
    const struct {
        std::string name;
        DashboardActionItem item;
        std::vector<std::string> calls;
        HomeTab tab;
        std::vector<std::string> pushes;
        std::optional<std::string> selectedAudit;
    } cases[] = {
        {"sync of a known account",
         with("sync", [](DashboardActionItem& i) { i.connectionId = "g1"; }),
         {"refresh google g1", "refresh google g1 done", "statuses", "invalidate"},
         HomeTab::home,
         {},
         std::nullopt},
        {"sync of an unknown account",
         with("sync", [](DashboardActionItem& i) { i.connectionId = "gone"; }),
         {},
         HomeTab::home,
         {},
         std::nullopt},
        {"sync without an account", item("sync"), {}, HomeTab::home, {}, std::nullopt},
        {"draft of a product not loaded",
         with("continueDraft", [](DashboardActionItem& i) { i.entityKey = "google::g1::com.example|iap|missing"; }),
         {},
         HomeTab::apps,
         {},
         std::nullopt},
        {"product",
         with("openProduct", [](DashboardActionItem& i) { i.entityKey = "google::g1::com.example|iap|gems"; }),
         {},
         HomeTab::apps,
         {"editor com.example|iap|gems g1"},
         std::nullopt},
        {"product without a key", item("openProduct"), {}, HomeTab::home, {}, std::nullopt},
        {"draft without a product",
         with("deleteDraft", [](DashboardActionItem& i) { i.draftId = "d1"; }),
         {"delete d1", "invalidate"},
         HomeTab::home,
         {},
         std::nullopt},
        {"draft deletion without an id", item("deleteDraft"), {}, HomeTab::home, {}, std::nullopt},
        {"failed audit",
         with("openAudit", [](DashboardActionItem& i) { i.auditId = "a1"; }),
         {},
         HomeTab::changes,
         {},
         "a1"},
        {"operations", item("showOperations"), {}, HomeTab::settings, {}, std::nullopt},
        {"partial sync", item("inspect"), {}, HomeTab::settings, {}, std::nullopt},
        {"competitor watch",
         with("openCompetitors", [](DashboardActionItem& i) { i.watchId = "w1"; }),
         {},
         HomeTab::home,
         {"watch w1"},
         std::nullopt},
        {"competitors", item("openCompetitors"), {}, HomeTab::home, {"analysis"}, std::nullopt},
        {"unknown code", item("bogus"), {}, HomeTab::home, {}, std::nullopt},
    };
    for (const auto& row : cases) {
        sources.log.clear();
        navigator.pushes.clear();
        // Reset before each row, so each row's tab and selection are its own.
        navigation.homeTab.set(HomeTab::home);
        navigation.selectedAuditId.set(std::nullopt);
        waitFor(controller.handleAction(row.item));
        EXPECT_EQ(sources.log, row.calls) << row.name;
        EXPECT_EQ(navigation.homeTab.get(), row.tab) << row.name;
        EXPECT_EQ(navigator.pushes, row.pushes) << row.name;
        EXPECT_EQ(navigation.selectedAuditId.get(), row.selectedAudit) << row.name;
        // No action leaves the refresh flag set.
        EXPECT_FALSE(controller.isRefreshing()) << row.name;
    }
}

// A dismissal stores itself for a write's item alone, and opens nothing: the snapshot follows the
// stored dismissal.
TEST_F(DashboardController, DismissingHidesAWritesOutcomeAndNothingElse)
{
    DashboardActionItem write = item("openAudit");
    write.type = DashboardActionType::failedAudit;
    write.auditId = "a1";
    DashboardActionItem draft = item("deleteDraft");
    draft.type = DashboardActionType::draft;
    draft.draftId = "d1";
    const struct {
        const char* name;
        DashboardActionItem item;
        std::vector<std::string> calls;
    } cases[] = {
        {"a write's outcome", write, {"dismiss a1"}},
        {"a draft", draft, {}},
    };
    for (const auto& row : cases) {
        sources.log.clear();
        navigation.homeTab.set(HomeTab::home);
        waitFor(controller.dismiss(row.item));
        EXPECT_EQ(sources.log, row.calls) << row.name;
        EXPECT_EQ(navigation.homeTab.get(), HomeTab::home) << row.name;
        EXPECT_TRUE(navigator.pushes.empty()) << row.name;
        EXPECT_EQ(navigation.selectedAuditId.get(), std::nullopt) << row.name;
    }
}

TEST_F(DashboardController, SyncNeitherWaitsForNorSetsTheRefreshFlag)
{
    // Holding the gate suspends refresh at its first catalogue, "refresh apple", with the flag up.
    sources.gate.held = true;
    QCoro::Task<> refresh = controller.refresh();
    ASSERT_TRUE(controller.isRefreshing());
    DashboardActionItem sync = item("sync");
    sync.connectionId = "a1";
    // The sync starts its own catalogue refresh at once, beside the suspended one, and leaves the
    // flag alone.
    QCoro::Task<> action = controller.handleAction(sync);
    EXPECT_EQ(sources.log, (std::vector<std::string>{"refresh apple", "refresh apple a1"}));
    sources.gate.held = false;
    // Resumes both suspended refreshes.
    sources.gate.releaseWaiting();
    waitFor(std::move(action));
    waitFor(std::move(refresh));
    EXPECT_FALSE(controller.isRefreshing());
}

TEST_F(DashboardController, RefreshSyncsEachStoreAfterTheOneBeforeThenReloadsTogether)
{
    // With g0 first, the refresh takes Google before Apple: one refresh per store, without an
    // account id, in the order the stores first appear among the connections.
    sources.connections.insert(sources.connections.begin(), account("g0", StorePlatform::google));
    sources.gate.held = true;
    int changes = 0;
    QObject::connect(&controller, &Observable::changed, [&changes] { ++changes; });

    QCoro::Task<> refresh = controller.refresh();
    EXPECT_TRUE(controller.isRefreshing());
    // While a refresh runs, canRefresh(true) is false.
    EXPECT_FALSE(controller.canRefresh(true));
    EXPECT_EQ(sources.log, std::vector<std::string>{"refresh google"});
    // A second press while it runs starts nothing.
    waitFor(controller.refresh());
    // Each release finishes the current store and starts the next, which waits again at the held
    // gate.
    sources.gate.releaseWaiting();
    EXPECT_EQ(sources.log, (std::vector<std::string>{"refresh google", "refresh google done", "refresh apple"}));
    sources.gate.releaseWaiting();
    waitFor(std::move(refresh));

    // Statuses and drafts are reloaded only after the last store, and then the snapshot is
    // invalidated.
    EXPECT_EQ(sources.log,
              (std::vector<std::string>{"refresh google", "refresh google done", "refresh apple", "refresh apple done",
                                        "statuses", "drafts", "invalidate"}));
    EXPECT_FALSE(controller.isRefreshing());
    // After the refresh, canRefresh(true) is true while canRefresh(false) stays false.
    EXPECT_TRUE(controller.canRefresh(true));
    EXPECT_FALSE(controller.canRefresh(false));
    // Two change notifications in all; the ignored second press adds none.
    EXPECT_EQ(changes, 2);
}

TEST_F(DashboardController, RefreshWithoutConnectedAccountsStillRebuildsTheSnapshot)
{
    sources.connections.clear();
    waitFor(controller.refresh());
    // No store is refreshed, but the reloads and the invalidation still run.
    EXPECT_EQ(sources.log, (std::vector<std::string>{"statuses", "drafts", "invalidate"}));
}

TEST_F(DashboardController, FailedRefreshClearsTheFlagReportsTheSafeCodeAndPassesOn)
{
    sources.failDrafts = true;
    std::vector<QString> reported;
    QObject::connect(&controller, &DashboardScreenController::refreshFailed,
                     [&reported](const QString& code) { reported.push_back(code); });

    // The drafts error passes out of refresh.
    EXPECT_THROW(waitFor(controller.refresh()), std::runtime_error);

    EXPECT_FALSE(controller.isRefreshing());
    // The reported code is what SafeErrorService makes of the same error, not the raw message.
    const std::string expected = SafeErrorService::sanitize(std::runtime_error("database is locked")).code;
    EXPECT_EQ(reported, std::vector<QString>{QString::fromStdString(expected)});
    // The snapshot is not invalidated after a failed reload.
    EXPECT_EQ(std::count(sources.log.begin(), sources.log.end(), "invalidate"), 0);
    // The next press runs again.
    sources.failDrafts = false;
    waitFor(controller.refresh());
    // The failure left no flag behind, so the next refresh runs through to the invalidation.
    EXPECT_EQ(sources.log.back(), "invalidate");
}

TEST_F(DashboardController, UpcomingTileOpensTheOnlyUpcomingProductElseTheApps)
{
    DashboardActionItem upcoming = item("openProduct");
    upcoming.type = DashboardActionType::upcomingChange;
    upcoming.entityKey = "google::g1::com.example|iap|gems";
    DashboardSnapshot snapshot;
    // Two upcoming items do not name one product, so only the apps tab opens.
    snapshot.actionItems = {upcoming, upcoming};
    waitFor(controller.openUpcoming(snapshot));
    EXPECT_EQ(navigation.homeTab.get(), HomeTab::apps);
    EXPECT_TRUE(navigator.pushes.empty());

    navigation.homeTab.set(HomeTab::home);
    snapshot.actionItems = {upcoming};
    waitFor(controller.openUpcoming(snapshot));
    EXPECT_EQ(navigation.homeTab.get(), HomeTab::apps);
    // A single upcoming item also opens its product's editor, with g1.
    EXPECT_EQ(navigator.pushes, std::vector<std::string>{"editor com.example|iap|gems g1"});
}

TEST_F(DashboardController, EmptyStateOpensSettingsThenTheAccounts)
{
    std::optional<HomeTab> tabUnderAccounts;
    // Records the tab at the moment the accounts screen opens.
    navigator.onConnections = [&] { tabUnderAccounts = navigation.homeTab.get(); };
    controller.openConnections();
    // The settings tab was already selected when the navigator was asked to open the accounts
    // screen.
    EXPECT_EQ(tabUnderAccounts, HomeTab::settings);
    EXPECT_EQ(navigation.homeTab.get(), HomeTab::settings);
    EXPECT_EQ(navigator.pushes, std::vector<std::string>{"connections"});
    controller.openPricePreview();
    // openApps only switches the tab and pushes nothing.
    controller.openApps();
    EXPECT_EQ(navigator.pushes, (std::vector<std::string>{"connections", "preview"}));
    EXPECT_EQ(navigation.homeTab.get(), HomeTab::apps);
}

TEST_F(DashboardController, ARefreshOutlivingTheScreenTouchesNothing)
{
    auto owned = std::make_unique<DashboardScreenController>(sources, navigationController, navigator);
    sources.gate.held = true;
    QCoro::Task<> refresh = owned->refresh();
    // The controller is destroyed while its refresh waits at the gate.
    owned.reset();
    sources.gate.held = false;
    sources.gate.releaseWaiting();
    waitFor(std::move(refresh));
    // After the release, the refresh finishes only the store it was on; no Google refresh, reloads
    // or invalidation follow.
    EXPECT_EQ(sources.log, (std::vector<std::string>{"refresh apple", "refresh apple done"}));
}

}  // namespace
}  // namespace ferrolin
