/*
 * Tests AuditLogScreenController on the change-history fixture's scope and flaky database. Each
 * test saves generated entries, builds the controller with open, and lets the first load finish in
 * one event turn. The tests cover pages of a hundred and a failed page, a deep-linked entry and
 * how it is released, search waiting for a pause in typing, filters resetting one another, saved
 * versus shown counts, and CSV export through the save dialog.
 */
#include "state/change_history/audit_log_screen_controller.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "state/app_metadata_notifier.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/change_history/change_history_scope_fixture.h"
#include "state/home_navigation.h"
#include "state/state_cell.h"
#include "state/state_test_support.h"

namespace ferrolin {
namespace {

using test::runOneTurn;
using namespace std::chrono_literals;

// Returns the key unchanged and ignores its arguments, so texts compare as bare keys.
std::string keyText(const std::string& key, const std::map<std::string, std::string>&)
{
    return key;
}

// Entry `n` is written n minutes after the first, so the newest comes first; every tenth is of
// Google Play, account "acc-g".
AuditLogEntry entry(int n)
{
    // Every tenth entry is Google Play. Of 150 entries, 15 are Google (e10 to e150) and 135 are
    // Apple; of 30, 3 are Google and 27 are Apple.
    const bool google = n % 10 == 0;
    AuditLogChange change;
    change.countryCode = "USA";
    change.entityId = "p|1";
    change.oldPrice = 9.99;
    change.newPrice = 12.49;
    AuditLogEntry value;
    value.id = "e" + std::to_string(n);
    value.platform = google ? StorePlatform::google : StorePlatform::apple;
    value.appId = google ? "com.beta" : "com.alpha";
    // Minute offsets make a higher n newer, so e150 comes first in the list.
    value.timestamp = DateTime::utc(2025, 5, 1).addSeconds(60LL * n);
    value.summary = "Change " + std::to_string(n);
    value.connectionId = google ? "acc-g" : "acc-a";
    // By default each entry has a single territory row.
    value.changes = {change};
    value.success = true;
    return value;
}

std::vector<std::string> ids(const std::vector<AuditEntryViewModel>& models)
{
    std::vector<std::string> result;
    for (const AuditEntryViewModel& model : models) {
        result.push_back(model.entry.id);
    }
    return result;
}

class ChangeHistoryScreen : public test::ChangeHistoryScopeTest {
protected:
    // Entries are saved before the controller is built so its first load sees them; runOneTurn
    // lets that load complete.
    AuditLogScreenController& open(int stored)
    {
        for (int n = 1; n <= stored; ++n) {
            database->saveAuditLog(entry(n));
        }
        controller = std::make_unique<AuditLogScreenController>(*scope, &keyText, "en-US");
        runOneTurn();
        return *controller;
    }

    // Dereferences without a check; callers assert dataOrNull first wherever the view might be
    // missing.
    [[nodiscard]] const AuditLogScreenView& view() const { return *controller->view().dataOrNull(); }

    std::unique_ptr<AuditLogScreenController> controller;
};

TEST_F(ChangeHistoryScreen, PagesOfAHundredAndAFailedPageKeepsWhatLoaded)
{
    // With 150 stored, the first page holds e150 down to e51. The saved count still covers all
    // 150, and hasMore is true.
    AuditLogScreenController& screen = open(150);
    ASSERT_NE(screen.view().dataOrNull(), nullptr);
    EXPECT_EQ(view().shown.size(), 100U);
    EXPECT_EQ(view().savedChangeCount, 150U);
    EXPECT_TRUE(view().hasMore);

    // The failed read makes loadMore throw but keeps the hundred loaded entries and clears
    // isLoadingMore, so the next call can retry.
    database->failNextAuditLogReads(1);
    EXPECT_ANY_THROW(waitFor(screen.loadMore()));
    ASSERT_NE(screen.view().dataOrNull(), nullptr);
    EXPECT_EQ(view().shown.size(), 100U);
    EXPECT_TRUE(view().hasMore);
    EXPECT_FALSE(view().isLoadingMore);

    // The retry loads the remaining 50 entries and ends paging.
    waitFor(screen.loadMore());
    EXPECT_EQ(view().shown.size(), 150U);
    EXPECT_EQ(view().savedChangeCount, 150U);
    EXPECT_FALSE(view().hasMore);
}

TEST_F(ChangeHistoryScreen, ADeepLinkShowsOneEntryUntilTypingReleasesItAndTheSearchWaitsForThePause)
{
    // The selection is set before the controller exists, so the very first view already shows only
    // e140.
    scope->selectedAuditIdProvider().set(std::string("e140"));
    AuditLogScreenController& screen = open(150);
    EXPECT_EQ(ids(view().shown), std::vector<std::string>{"e140"});

    // Any typing clears the selection and widens the list at once, before the search itself
    // applies.
    screen.searchChanged("C");
    EXPECT_EQ(screen.selectedAuditId(), std::nullopt);
    EXPECT_EQ(view().shown.size(), 100U);

    // Typing again after 150 ms restarts the wait: the filter applies 200 ms after the last
    // change, not the first.
    sleeper->advance(150ms);
    screen.searchChanged("Change 14");
    sleeper->advance(199ms);
    EXPECT_EQ(view().shown.size(), 100U);
    sleeper->advance(1ms);
    // e149 down to e140; e14 is on a page not loaded yet.
    EXPECT_EQ(view().shown.size(), 10U);
    EXPECT_EQ(view().shown.front().entry.id, "e149");
    // The typed text is kept in the filters after the wait ends.
    EXPECT_EQ(screen.filters().searchText, "Change 14");
}

// The entry the dashboard opened: the view says the list is narrowed to it, and it stays so
// through a refresh and a filter; showing all or leaving the tab widens the list again.
TEST_F(ChangeHistoryScreen, TheEntryTheDashboardOpenedIsToldAndLetGo)
{
    // Captureless lambdas convert to the function pointer, so both cases fit in one loop.
    struct Case {
        const char* name;
        void (*widen)(AuditLogScreenController&, AppScope&);
    };
    for (const Case& c : {
             Case{"show all", [](AuditLogScreenController&screen, AppScope&) { screen.showAllEntries(); }},
             Case{"leaving the tab",
                  [](AuditLogScreenController&, AppScope&shell) { shell.homeTabProvider().set(HomeTab::apps); }},
         }) {
        SCOPED_TRACE(c.name);
        // The controller is reset first because it refers to the scope that SetUp replaces. The
        // fresh database clears entries from the previous case.
        controller.reset();
        database = std::make_shared<FlakyLocalDatabase>();
        SetUp();
        // Navigation through OpenChanges selects e7 before the screen opens.
        scope->homeNavigationProvider().handle(OpenChanges{"e7"});
        AuditLogScreenController& screen = open(30);
        EXPECT_EQ(ids(view().shown), std::vector<std::string>{"e7"});
        EXPECT_TRUE(view().singledOut);
        EXPECT_EQ(view().shownChangeCount, 1U);

        // A reload and a platform filter both keep the single entry shown.
        waitFor(screen.load());
        runOneTurn();
        screen.setPlatformFilter("apple");
        EXPECT_TRUE(view().singledOut);
        EXPECT_EQ(ids(view().shown), std::vector<std::string>{"e7"});

        c.widen(screen, *scope);
        EXPECT_FALSE(view().singledOut);
        EXPECT_EQ(screen.selectedAuditId(), std::nullopt);
        // 27 is the 30 entries minus the 3 Google ones, because the Apple filter is still set once
        // the list widens.
        EXPECT_EQ(view().shown.size(), 27U);  // every entry of the App Store
    }
}

TEST_F(ChangeHistoryScreen, ChangingThePlatformDropsAnAccountOfTheOtherStore)
{
    AuditLogScreenController& screen = open(30);
    screen.setPlatformFilter("apple");
    screen.setAccountFilter("acc-a");
    // App filter values take the form platform::account::appId.
    screen.setAppFilter("apple::acc-a::com.alpha");
    EXPECT_EQ(view().shown.size(), 27U);

    // The account and app belong to Apple, so switching to Google resets both to all; the Google
    // entries among the 30 remain.
    screen.setPlatformFilter("google");
    EXPECT_EQ(screen.filters().account, "__all__");
    EXPECT_EQ(screen.filters().app, "__all__");
    EXPECT_EQ(ids(view().shown), (std::vector<std::string>{"e30", "e20", "e10"}));
    // The account choices list only accounts of the selected store.
    EXPECT_EQ(view().accountOptions, (std::vector<AuditFilterOption>{{"acc-g", "acc-g"}}));
}

TEST_F(ChangeHistoryScreen, TheCountsAreOfTheEntriesListedNotOfTheirTerritoryRows)
{
    // Three Google Play entries of four territories each among thirty.
    for (int n = 1; n <= 30; ++n) {
        // Three extra territories give each entry four rows, yet every count below stays at one
        // per entry; for example, 30 entries would be 120 rows.
        AuditLogEntry stored = entry(n);
        for (const char* territory : {"FRA", "GBR", "JPN"}) {
            AuditLogChange change = stored.changes.front();
            change.countryCode = territory;
            stored.changes.push_back(change);
        }
        database->saveAuditLog(stored);
    }
    struct Case {
        std::string label;
        std::optional<std::string> singledOut;
        std::string platform;
        std::size_t saved;
        std::size_t shown;
    };
    const std::vector<Case> cases{
        {"no filter", std::nullopt, "__all__", 30, 30},
        {"one store", std::nullopt, "google", 3, 3},
        {"one entry singled out of that store", std::string("e20"), "google", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The selection is set before each controller is built; nullopt clears the one left from
        // an earlier case.
        scope->selectedAuditIdProvider().set(c.singledOut);
        controller = std::make_unique<AuditLogScreenController>(*scope, &keyText, "en-US");
        runOneTurn();
        controller->setPlatformFilter(c.platform);
        ASSERT_NE(controller->view().dataOrNull(), nullptr);
        EXPECT_EQ(view().shown.size(), c.shown);
        EXPECT_EQ(view().shownChangeCount, c.shown);
        EXPECT_EQ(view().savedChangeCount, c.saved);
    }
}

TEST_F(ChangeHistoryScreen, TheSavedCountIsOfEveryStoredEntryUnderTheFiltersButTheSearch)
{
    // The periods count back from the fixture's clock, June 1st 2025.
    AppScope::Overrides given = overrides();
    given.sleeper = sleeper;
    given.pricingNow = clock;
    scope = std::make_unique<AppScope>(std::move(given));
    // Five more Apple entries from the last month, on top of the 150 of May 1st; 15 of all are
    // of Google Play.
    for (int n = 151; n <= 155; ++n) {
        AuditLogEntry recent = entry(n);
        recent.timestamp = DateTime::utc(2025, 5, 20).addSeconds(60LL * n);
        database->saveAuditLog(recent);
    }
    // open saves e1 to e150 on top of the five, so 155 are stored and the first page holds e155
    // down to e56.
    AuditLogScreenController& screen = open(150);
    struct Case {
        std::string label;
        std::string platform;
        std::string account;
        std::string app;
        AuditDateRange range;
        std::string search;
        std::size_t saved;
        std::size_t shown;
    };
    const std::string all(kAuditFilterAll);
    // Shown counts are taken from the loaded page. For one account, acc-a has 155 minus 15, which
    // is 140 saved; the page of e155 to e56 holds 10 Google entries (e60 to e150), leaving 90
    // shown.
    const std::vector<Case> cases{
        {"no filter", all, all, all, AuditDateRange::allTime, "", 155, 100},
        {"one store", "google", all, all, AuditDateRange::allTime, "", 15, 10},
        {"one account", all, "acc-a", all, AuditDateRange::allTime, "", 140, 90},
        {"one app", all, all, "google::acc-g::com.beta", AuditDateRange::allTime, "", 15, 10},
        {"the last month", all, all, all, AuditDateRange::lastMonth, "", 5, 5},
        {"the other store in the last month", "google", all, all, AuditDateRange::lastMonth, "", 0, 0},
        // e140 to e149 of the loaded pages match; the search cannot narrow what is stored.
        {"a search", all, all, all, AuditDateRange::allTime, "Change 14", 155, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        screen.setPlatformFilter(c.platform);
        screen.setAccountFilter(c.account);
        screen.setAppFilter(c.app);
        screen.setDateRange(c.range);
        screen.searchChanged(c.search);
        // Waiting out the debounce applies each case's search before its counts are read.
        sleeper->advance(AuditLogScreenController::kSearchDebounce);
        ASSERT_NE(screen.view().dataOrNull(), nullptr);
        EXPECT_EQ(view().savedChangeCount, c.saved);
        EXPECT_EQ(view().shownChangeCount, c.shown);
    }
}

TEST_F(ChangeHistoryScreen, TheSavedCountFollowsWritesAndLeavesOutWhatItCouldNotCount)
{
    AuditLogScreenController& screen = open(120);
    EXPECT_EQ(view().savedChangeCount, 120U);
    // Rebuilding for anything else than the filters or the history asks the database nothing.
    const int tallies = database->auditLogTallies();
    scope->selectedAuditIdProvider().set(std::string("e110"));
    EXPECT_EQ(database->auditLogTallies(), tallies);

    // A write through the provider is counted as soon as it is awaited.
    waitFor(scope->auditLogProvider().addEntry(entry(121)));
    EXPECT_EQ(view().savedChangeCount, 121U);
    // A write the pages were not reloaded for is counted one turn later.
    database->saveAuditLog(entry(122));
    runOneTurn();
    EXPECT_EQ(view().savedChangeCount, 122U);

    // When the tally fails, the saved count becomes nullopt instead of a stale number, while the
    // shown count is still computed.
    database->failNextAuditLogTallies(1);
    screen.setPlatformFilter("google");
    ASSERT_NE(screen.view().dataOrNull(), nullptr);
    EXPECT_EQ(view().savedChangeCount, std::nullopt);
    EXPECT_EQ(view().shownChangeCount, 1U);  // e110, still singled out
    screen.setAccountFilter("acc-g");
    // The next filter change counts again: Google entries of acc-g among 122 are e10 to e120, so
    // 12.
    EXPECT_EQ(view().savedChangeCount, 12U);
}

TEST_F(ChangeHistoryScreen, ExportWritesTheCsvThroughTheSaveDialog)
{
    AuditLogScreenController& screen = open(3);
    // The export name comes from the app's display name: "My App: Pro" gives "My_App_Pro.csv".
    scope->appMetadataProvider().set(
        AppMetadataMap{{std::string("acc-a::com.alpha"),
                        AppMetadata{.appId = "com.alpha", .displayName = "My App: Pro", .connectionId = "acc-a"}}});
    EXPECT_EQ(view().exportFileName, "My_App_Pro.csv");

    const AuditExportOutcome saved = waitFor(screen.exportEntries(view().shown, view().exportFileName, "Download"));
    EXPECT_EQ(saved, (AuditExportOutcome{.kind = AuditExportOutcome::Kind::saved, .path = "/tmp/saved-file"}));
    ASSERT_EQ(saveFileDialog->requests.size(), 1U);
    const SaveFileRequest& request = saveFileDialog->requests.front();
    EXPECT_EQ(request.suggestedName, "My_App_Pro.csv");
    EXPECT_EQ(request.extension, "csv");
    EXPECT_EQ(request.bytes.substr(0, 3), "\xEF\xBB\xBF");
    // One header line plus one line per entry, since each of the three entries has a single
    // territory row here.
    EXPECT_EQ(std::count(request.bytes.begin(), request.bytes.end(), '\n'), 4);  // header and three rows

    // With no path chosen, the export reports cancelled. An empty list reports nothingToExport,
    // and a dialog failure surfaces as an exception.
    saveFileDialog->chosenPath = std::nullopt;
    EXPECT_EQ(waitFor(screen.exportEntries(view().shown, "x.csv", "Download")).kind,
              AuditExportOutcome::Kind::cancelled);
    EXPECT_EQ(waitFor(screen.exportEntries({}, "x.csv", "Download")).kind, AuditExportOutcome::Kind::nothingToExport);
    saveFileDialog->failure = "disk full";
    EXPECT_ANY_THROW(waitFor(screen.exportEntries(view().shown, "x.csv", "Download")));
}

}  // namespace
}  // namespace ferrolin
