/*
 * Checks the rules behind the app list: which accounts are shown and in what order, filtering and
 * searching apps and accounts, choosing the account for package names, grouping apps under
 * accounts, folding groups open and closed, and reporting sync results. Helpers build connected
 * store accounts and bare entries, and ids and appIds reduce results to lists of ids. keyAndArgs
 * renders a message as its key and arguments, so the sync dialog tests compare which message was
 * chosen and with what values.
 */
#include "logic/apps/app_list_rules.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

AppConnection account(const std::string& id, const std::string& label, bool primary = false, bool connected = true,
                      StorePlatform platform = StorePlatform::apple)
{
    return {.id = id,
            .platform = platform,
            .label = label,
            .createdAt = DateTime::utc(2025, 1, 1),
            .connected = connected,
            .accountIdentifier = std::nullopt,
            .isPrimary = primary};
}

AppCatalogEntry app(const std::string& appId, std::optional<std::string> connectionId,
                    std::optional<std::string> label = std::nullopt, const std::string& bundleId = "")
{
    AppCatalogEntry entry;
    entry.metadata.appId = appId;
    entry.metadata.displayName = appId;
    // Bundle ids default to "com.example." plus the app id, so the search test passes its own only
    // where the bundle id must differ from the name.
    entry.metadata.bundleId = bundleId.empty() ? "com.example." + appId : bundleId;
    entry.connectionId = std::move(connectionId);
    entry.connectionLabel = std::move(label);
    return entry;
}

std::vector<std::string> ids(const std::vector<AppConnection>& accounts)
{
    std::vector<std::string> out;
    for (const AppConnection& a : accounts) {
        out.push_back(a.id);
    }
    return out;
}

std::vector<std::string> appIds(const std::vector<AppCatalogEntry>& entries)
{
    std::vector<std::string> out;
    for (const AppCatalogEntry& e : entries) {
        out.push_back(e.metadata.appId);
    }
    return out;
}

// The key and its arguments, so that tests read which message was chosen, never its wording.
std::string keyAndArgs(const std::string& key, const std::map<std::string, std::string>& args)
{
    std::string text = key;
    // std::map iterates its keys in sorted order, so "account" always comes before "project" and
    // the text is the same on every run.
    for (const auto& [name, value] : args) {
        text += " " + name + "=" + value;
    }
    return text;
}

TEST(AppListRules, ListsConnectedAccountsOfTheStorePrimaryFirstThenByLabelIgnoringCase)
{
    const std::vector<AppConnection> accounts{
        account("b", "beta"),
        account("gone", "Aardvark", false, false),
        account("a", "Alpha"),
        account("p", "zulu", true),
        account("g", "Alpha Google", false, true, StorePlatform::google),
    };
    // The disconnected account and the other store's account are dropped. The primary "zulu" comes
    // first, then "Alpha" before "beta" because case is ignored.
    EXPECT_EQ(ids(listedAppAccounts(accounts, StorePlatform::apple)), (std::vector<std::string>{"p", "a", "b"}));
    EXPECT_EQ(ids(listedAppAccounts(accounts, StorePlatform::google)), (std::vector<std::string>{"g"}));
}

TEST(AppListRules, AccountFilterKeepsTheSelectedAccountOrListedAndUnassignedApps)
{
    const std::vector<AppConnection> listed{account("a", "A"), account("b", "B")};
    const std::vector<AppCatalogEntry> entries{app("ofA", "a"), app("ofB", "b"), app("ofGone", "gone"),
                                               app("none", std::nullopt)};
    struct Case {
        std::vector<AppConnection> listed;
        std::optional<std::string> selected;
        std::vector<std::string> shown;
    };
    // With no selection, apps of listed accounts and apps with no account remain, while "ofGone",
    // whose account isn't listed, is hidden. A selection keeps only its own account's apps. An
    // empty account list turns the filter off.
    const std::vector<Case> cases{
        {listed, std::nullopt, {"ofA", "ofB", "none"}},
        {listed, "a", {"ofA"}},
        {{}, std::nullopt, {"ofA", "ofB", "ofGone", "none"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(appIds(filterAppEntries(entries, c.listed, c.selected)), c.shown) << c.selected.value_or("-");
    }
}

TEST(AppListRules, SearchMatchesNameOrBundleIdAndAccountsByLabelOrIdentifier)
{
    const std::vector<AppCatalogEntry> entries{app("Weather", "a", std::nullopt, "io.sky.forecast"), app("Notes", "a")};
    // The query is trimmed and compared ignoring case, against either the name or the bundle id,
    // so "SKY" finds "io.sky.forecast". A blank query keeps every app, in order.
    EXPECT_EQ(appIds(searchAppEntries(entries, "  weaTH ")), (std::vector<std::string>{"Weather"}));
    EXPECT_EQ(appIds(searchAppEntries(entries, "SKY")), (std::vector<std::string>{"Weather"}));
    EXPECT_EQ(appIds(searchAppEntries(entries, "   ")), (std::vector<std::string>{"Weather", "Notes"}));
    EXPECT_TRUE(searchAppEntries(entries, "nothing").empty());

    AppConnection keyed = account("k", "Work");
    keyed.accountIdentifier = "KEY123";
    const std::vector<AppConnection> accounts{keyed, account("h", "Home")};
    // Accounts match on either the label or the account identifier.
    EXPECT_EQ(ids(searchAppAccounts(accounts, "key1")), (std::vector<std::string>{"k"}));
    EXPECT_EQ(ids(searchAppAccounts(accounts, "HOM")), (std::vector<std::string>{"h"}));
    EXPECT_EQ(ids(searchAppAccounts(accounts, "")), (std::vector<std::string>{"k", "h"}));
}

TEST(AppListRules, PackageNamesAreEditedForTheSelectedElseTheFirstPrimaryElseTheFirstAccount)
{
    const std::vector<AppConnection> plain{account("a", "A"), account("b", "B")};
    const std::vector<AppConnection> withPrimary{account("a", "A"), account("p", "P", true), account("q", "Q", true)};
    struct Case {
        const char* name;
        const std::vector<AppConnection>* listed;
        std::optional<std::string> selected;
        std::optional<std::string> expected;
    };
    const std::vector<AppConnection> none;
    // The selection is trimmed and used if it names a listed account. Otherwise the first primary
    // account wins ("p" before "q"), then the first listed account, and an empty list gives
    // nullopt.
    for (const Case& c :
         {Case{"no account", &none, std::nullopt, std::nullopt}, Case{"selected", &withPrimary, " a ", "a"},
          Case{"first primary", &withPrimary, std::nullopt, "p"}, Case{"vanished selection", &withPrimary, "gone", "p"},
          Case{"blank selection", &plain, "  ", "a"}, Case{"first", &plain, std::nullopt, "a"}}) {
        SCOPED_TRACE(c.name);
        const std::optional<AppConnection> chosen = packageNameAccount(*c.listed, c.selected);
        EXPECT_EQ(chosen ? std::optional<std::string>(chosen->id) : std::nullopt, c.expected);
    }
}

TEST(AppListRules, GroupsFollowTheAccountOrderThenFirstOccurrenceAndShareALabel)
{
    const std::vector<AppConnection> listed{account("p", "Main", true), account("x", "Second"), account("y", "Second")};
    const std::vector<AppCatalogEntry> entries{app("one", std::nullopt), app("two", "y", "Second"),
                                               app("three", "old", "Old"), app("four", "p", "Main"),
                                               app("five", "x", "Second")};
    // Groups follow the listed accounts; "x" and "y" share the label "Second" and so form one
    // group. Next comes the default name for apps without an account, then accounts that aren't
    // listed, under their stored label, in order of first appearance.
    const std::vector<AppGroup> groups = groupAppEntries(entries, listed, "defaultAccount");
    std::vector<std::string> names;
    for (const AppGroup& group : groups) {
        names.push_back(group.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Main", "Second", "defaultAccount", "Old"}));
    // Within a group, apps keep their input order, so "two" of account y comes before "five" of
    // account x.
    EXPECT_EQ(appIds(groups[1].entries), (std::vector<std::string>{"two", "five"}));
}

TEST(AppListRules, CollapseAllThenReopenPreviousRestoresTheOpenGroups)
{
    const std::set<std::string> names{"A", "B", "C"};
    AppGroupFolding folding;
    // Groups start open, so toggling "B" closes only that group.
    folding = toggleGroup(folding, names, "B");  // A and C open
    // Collapsing remembers the open set, and the second toggle restores it.
    folding = toggleAllGroups(folding, names);
    EXPECT_TRUE(openAppGroups(folding, names).empty());
    folding = toggleAllGroups(folding, names);
    EXPECT_EQ(openAppGroups(folding, names), (std::set<std::string>{"A", "C"}));
}

TEST(AppListRules, ReopenWithNoRememberedGroupLeftOpensAll)
{
    // The remembered set holds only a group that no longer exists, so reopening opens every group
    // instead of none.
    AppGroupFolding folding{.expanded = std::set<std::string>{}, .previous = {"Gone"}};
    const std::set<std::string> names{"A", "B"};
    EXPECT_EQ(openAppGroups(toggleAllGroups(folding, names), names), names);
}

TEST(AppListRules, ToggleWhileASearchHidesGroupsKeepsThemClosedAfterwards)
{
    const std::set<std::string> all{"A", "B", "C"};
    AppGroupFolding folding;
    // The search shows only A; closing it leaves B and C outside the open set.
    folding = toggleGroup(folding, {"A"}, "A");
    folding = toggleGroup(folding, {"A"}, "A");
    EXPECT_EQ(openAppGroups(folding, all), (std::set<std::string>{"A"}));
}

TEST(AppListRules, RefreshReportTable)
{
    // Any issues win over the success flag. Without issues, the flag alone chooses refreshed or
    // failed.
    EXPECT_EQ(appRefreshReport(true, false), AppRefreshReport::refreshed);
    EXPECT_EQ(appRefreshReport(false, false), AppRefreshReport::failed);
    EXPECT_EQ(appRefreshReport(true, true), AppRefreshReport::issues);
    EXPECT_EQ(appRefreshReport(false, true), AppRefreshReport::issues);
}

AppSyncIssue apiDisabled(const std::string& accountLabel, std::optional<std::string> project)
{
    AppSyncIssue issue{.account = accountLabel,
                       .code = std::string(kGooglePlayApiDisabledCode),
                       .message = "The Google Play Android Developer API is disabled.",
                       .details = {}};
    // The project number detail is added only when one is given, so one case can test a missing
    // number.
    if (project) {
        issue.details["project_number"] = *project;
    }
    return issue;
}

TEST(AppListRules, ConsoleProjectIsOnlyADigitProjectNumber)
{
    struct Case {
        std::vector<AppSyncIssue> issues;
        std::optional<std::string> project;
        std::string firstLine;
    };
    const AppSyncIssue other{.account = "Work", .code = "network", .message = "No connection.", .details = {}};
    // Only an all-digit project number is taken, so "12&x=1" is rejected and the unknown-project
    // key fills the message. The number comes from the first issue that has a usable one, "77"
    // here. The lines keep the issues' order, and other issues read "account: message".
    const std::vector<Case> cases{
        {{apiDisabled("Play", "123")}, "123", "app_list.google_play_api_disabled account=Play project=123"},
        {{apiDisabled("Play", std::nullopt)},
         std::nullopt,
         "app_list.google_play_api_disabled account=Play project=app_list.unknown_cloud_project"},
        {{apiDisabled("Play", "12&x=1")},
         std::nullopt,
         "app_list.google_play_api_disabled account=Play project=app_list.unknown_cloud_project"},
        {{other, apiDisabled("A", std::nullopt), apiDisabled("B", "77")}, "77", "Work: No connection."},
    };
    for (const Case& c : cases) {
        const SyncErrorsDialogContent content = syncErrorsDialogContent(c.issues, keyAndArgs);
        EXPECT_EQ(content.projectNumber, c.project) << c.firstLine;
        ASSERT_FALSE(content.lines.empty());
        EXPECT_EQ(content.lines.front(), c.firstLine);
    }
}

TEST(AppListRules, DialogListsEightIssuesThenCountsTheRest)
{
    // Both eight and nine issues give eight lines. The count of the rest is total − 8, so 0 and
    // then 1; this cannot underflow, since total is never below eight.
    for (const std::size_t total : {std::size_t{8}, std::size_t{9}}) {
        std::vector<AppSyncIssue> issues;
        for (std::size_t i = 0; i < total; ++i) {
            issues.push_back({.account = "A" + std::to_string(i), .code = "x", .message = "m", .details = {}});
        }
        const SyncErrorsDialogContent content = syncErrorsDialogContent(issues, keyAndArgs);
        EXPECT_EQ(content.lines.size(), 8U);
        EXPECT_EQ(content.moreCount, total - 8);
    }
}

}  // namespace
}  // namespace ferrolin
