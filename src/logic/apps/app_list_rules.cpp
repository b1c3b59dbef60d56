/*
 * Decides what the apps list shows without any widget: which accounts appear, which entries show
 * under which account label, which groups are open, and how refresh problems are reported.
 * listedAppAccounts produces the list of accounts that filterAppEntries, packageNameAccount,
 * groupAppEntries and foldableGroupNames take as input. Searches keep items whose text contains
 * the trimmed, ASCII-lower-cased query. Folding state is an AppGroupFolding value that toggleGroup
 * and toggleAllGroups return as a changed copy. Sync issues become dialog lines through a
 * caller-supplied translator, and a Google Cloud project number is only accepted when it is all
 * digits.
 */
#include "logic/apps/app_list_rules.h"

#include <algorithm>

#include "foundation/text.h"

namespace ferrolin {

namespace {

// Folds only the text; every caller lower-cases the query once before the loop.
bool containsFolded(std::string_view text, const std::string& foldedQuery)
{
    return toLowerAscii(text).find(foldedQuery) != std::string::npos;
}

bool isListed(const std::vector<AppConnection>& listed, const std::string& connectionId)
{
    return std::any_of(listed.begin(), listed.end(),
                       [&](const AppConnection& account) { return account.id == connectionId; });
}

// ASCII digits only; the empty text is refused, so an empty detail never counts as a project
// number.
bool allDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<AppConnection> listedAppAccounts(const std::vector<AppConnection>& accounts, StorePlatform platform)
{
    std::vector<AppConnection> listed;
    std::copy_if(accounts.begin(), accounts.end(), std::back_inserter(listed),
                 [&](const AppConnection& account) { return account.platform == platform && account.connected; });
    // Primary accounts first, then by lower-cased label, so "beta" sorts before "Zeta";
    // stable_sort keeps input order for labels that fold alike.
    std::stable_sort(listed.begin(), listed.end(), [](const AppConnection& a, const AppConnection& b) {
        if (a.isPrimary != b.isPrimary) {
            return a.isPrimary;
        }
        return toLowerAscii(a.label) < toLowerAscii(b.label);
    });
    return listed;
}

std::vector<AppCatalogEntry> filterAppEntries(const std::vector<AppCatalogEntry>& entries,
                                              const std::vector<AppConnection>& listed,
                                              const std::optional<std::string>& selectedConnectionId)
{
    std::vector<AppCatalogEntry> kept;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept), [&](const AppCatalogEntry& entry) {
        // A selection overrides the listed accounts: only entries with exactly that connection id
        // stay, and entries without one drop out, since an empty optional never equals a set one.
        if (selectedConnectionId) {
            return entry.connectionId == selectedConnectionId;
        }
        // With no account listed every entry shows, so a missing account list never empties the
        // page.
        return listed.empty() || !entry.connectionId || isListed(listed, *entry.connectionId);
    });
    return kept;
}

std::vector<AppCatalogEntry> searchAppEntries(const std::vector<AppCatalogEntry>& entries, std::string_view query)
{
    const std::string folded = toLowerAscii(trim(query));
    // An empty or all-space query returns the entries unchanged.
    if (folded.empty()) {
        return entries;
    }
    std::vector<AppCatalogEntry> kept;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept), [&](const AppCatalogEntry& entry) {
        return containsFolded(entry.metadata.displayName, folded) || containsFolded(entry.metadata.bundleId, folded);
    });
    return kept;
}

std::vector<AppConnection> searchAppAccounts(const std::vector<AppConnection>& accounts, std::string_view query)
{
    // No early return here: an empty folded query is found in every text, so every account is
    // kept.
    const std::string folded = toLowerAscii(trim(query));
    std::vector<AppConnection> kept;
    std::copy_if(accounts.begin(), accounts.end(), std::back_inserter(kept), [&](const AppConnection& account) {
        // A missing account identifier is searched as empty text, which only an empty query
        // matches.
        return containsFolded(account.label, folded) || containsFolded(account.accountIdentifier.value_or(""), folded);
    });
    return kept;
}

std::optional<AppConnection> packageNameAccount(const std::vector<AppConnection>& listed,
                                                const std::optional<std::string>& selectedConnectionId)
{
    if (listed.empty()) {
        return std::nullopt;
    }
    // No selection becomes empty text, which the check below refuses even if some account's id is
    // empty.
    const std::string selected = selectedConnectionId ? std::string(trim(*selectedConnectionId)) : std::string();
    const auto isSelected = [&selected](const AppConnection& account) { return account.id == selected; };
    // The selection counts only when its trimmed id is non-empty and among the listed accounts; a
    // stale id falls back to the primary account.
    if (const auto found = std::find_if(listed.begin(), listed.end(), isSelected);
        !selected.empty() && found != listed.end()) {
        return *found;
    }
    const auto primary
        = std::find_if(listed.begin(), listed.end(), [](const AppConnection& account) { return account.isPrimary; });
    // listed is known non-empty here, so front() is valid.
    return primary != listed.end() ? *primary : listed.front();
}

std::string appGroupName(const AppCatalogEntry& entry, const std::string& defaultAccount)
{
    return entry.connectionLabel.value_or(defaultAccount);
}

std::vector<AppGroup> groupAppEntries(const std::vector<AppCatalogEntry>& entries,
                                      const std::vector<AppConnection>& listed, const std::string& defaultAccount)
{
    std::vector<AppGroup> found;
    for (const AppCatalogEntry& entry : entries) {
        const std::string name = appGroupName(entry, defaultAccount);
        // Groups are found by a linear search on the name and created in order of first
        // occurrence.
        auto group = std::find_if(found.begin(), found.end(), [&](const AppGroup& g) { return g.name == name; });
        if (group == found.end()) {
            found.push_back({.name = name, .entries = {}});
            group = std::prev(found.end());
        }
        group->entries.push_back(entry);
    }
    std::vector<AppGroup> ordered;
    // Adds a group at most once: the taken check stops a label shared by two accounts, or seen
    // again in the second pass, from appearing twice.
    const auto take = [&](const std::string& name) {
        auto group = std::find_if(found.begin(), found.end(), [&](const AppGroup& g) { return g.name == name; });
        const bool taken
            = std::any_of(ordered.begin(), ordered.end(), [&](const AppGroup& g) { return g.name == name; });
        if (group != found.end() && !taken) {
            ordered.push_back(*group);
        }
    };
    // Listed accounts' groups come first in account order, skipping labels with no entries; the
    // second pass appends the rest, such as the default group, in first-seen order.
    for (const AppConnection& account : listed) {
        take(account.label);
    }
    for (const AppGroup& group : found) {
        take(group.name);
    }
    return ordered;
}

std::size_t appProductCount(const AppCatalogEntry& entry)
{
    return entry.inAppPurchases.size() + entry.subscriptions.size() + entry.nonRenewingSubscriptions.size()
        + entry.appPrices.size();
}

std::set<std::string> openAppGroups(const AppGroupFolding& folding, const std::set<std::string>& names)
{
    // No set means all open, so every shown name is returned.
    if (!folding.expanded) {
        return names;
    }
    std::set<std::string> open;
    // Names remembered as open but not shown now are left out.
    std::set_intersection(folding.expanded->begin(), folding.expanded->end(), names.begin(), names.end(),
                          std::inserter(open, open.end()));
    return open;
}

AppGroupFolding toggleGroup(const AppGroupFolding& folding, const std::set<std::string>& names,
                            const std::string& group)
{
    std::set<std::string> open = openAppGroups(folding, names);
    // erase returns 0 when the group was closed, so it is opened instead: with {A,B} open,
    // toggling B leaves {A}, and toggling C gives {A,B,C}.
    if (open.erase(group) == 0) {
        open.insert(group);
    }
    AppGroupFolding next = folding;
    // Groups hidden by a search are not among `names`, so they stay closed once it is cleared.
    next.expanded = open;
    // previous only takes non-empty sets, so closing the last open group leaves the earlier set
    // for toggleAllGroups to restore.
    if (!open.empty()) {
        next.previous = open;
    }
    return next;
}

AppGroupFolding toggleAllGroups(const AppGroupFolding& folding, const std::set<std::string>& names)
{
    const std::set<std::string> open = openAppGroups(folding, names);
    AppGroupFolding next = folding;
    // Some open: close all and remember them, so with {A} open the result is {} with previous {A}.
    if (!open.empty()) {
        next.previous = open;
        next.expanded = std::set<std::string>{};
        return next;
    }
    std::set<std::string> reopened;
    std::set_intersection(folding.previous.begin(), folding.previous.end(), names.begin(), names.end(),
                          std::inserter(reopened, reopened.end()));
    // When nothing remembered is still shown, every shown name opens: previous {X} with names
    // {A,B} opens {A,B}.
    next.expanded = reopened.empty() ? names : reopened;
    return next;
}

std::set<std::string> foldableGroupNames(const std::vector<AppConnection>& listed, const std::string& defaultAccount)
{
    // A set, so a listed label equal to the default group's name counts once.
    std::set<std::string> names{defaultAccount};
    for (const AppConnection& account : listed) {
        names.insert(account.label);
    }
    return names;
}

std::optional<std::string> cloudProjectNumber(const AppSyncIssue& issue)
{
    // Only the disabled-API issue can carry a project number; any other code gives none.
    if (issue.code != kGooglePlayApiDisabledCode) {
        return std::nullopt;
    }
    const auto found = issue.details.find("project_number");
    if (found == issue.details.end() || !allDigits(found->second)) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> firstCloudProjectNumber(const std::vector<AppSyncIssue>& issues)
{
    for (const AppSyncIssue& issue : issues) {
        if (std::optional<std::string> number = cloudProjectNumber(issue)) {
            return number;
        }
    }
    return std::nullopt;
}

std::string refreshIssueMessage(const AppSyncIssue& issue, const MessageTranslator& translate)
{
    if (issue.code != kGooglePlayApiDisabledCode) {
        return issue.account + ": " + issue.message;
    }
    const std::optional<std::string> project = cloudProjectNumber(issue);
    // When the number is missing or not all digits, the project slot gets the translated
    // unknown-project text.
    return translate("app_list.google_play_api_disabled",
                     {{"account", issue.account},
                      {"project", project ? *project : translate("app_list.unknown_cloud_project", {})}});
}

SyncErrorsDialogContent syncErrorsDialogContent(const std::vector<AppSyncIssue>& issues,
                                                const MessageTranslator& translate)
{
    SyncErrorsDialogContent content;
    // At most kSyncErrorLines lines: 11 issues give 8 lines and a moreCount of 3, while the
    // project number is searched across all 11, not only those shown.
    for (std::size_t i = 0; i < issues.size() && i < kSyncErrorLines; ++i) {
        content.lines.push_back(refreshIssueMessage(issues[i], translate));
    }
    content.moreCount = issues.size() > kSyncErrorLines ? issues.size() - kSyncErrorLines : 0;
    content.projectNumber = firstCloudProjectNumber(issues);
    return content;
}

AppRefreshReport appRefreshReport(bool success, bool hasIssues)
{
    // Issues win over the success flag, so a successful refresh with issues still reports issues.
    if (hasIssues) {
        return AppRefreshReport::issues;
    }
    return success ? AppRefreshReport::refreshed : AppRefreshReport::failed;
}

}  // namespace ferrolin
