#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "logic/message_translator.h"
#include "models/app_catalog_entry.h"
#include "models/app_connection.h"
#include "models/pricing_enums.h"

// The apps list's decisions that need no widget: which accounts it lists, which apps it shows
// under which account, which account groups are open, and how a refresh is reported.

namespace ferrolin {

// The accounts the list offers: the connected accounts of `platform`, primary accounts first,
// then by label ignoring case.
[[nodiscard]] std::vector<AppConnection> listedAppAccounts(const std::vector<AppConnection>& accounts,
                                                           StorePlatform platform);

// The entries of the selected account; with none selected, an entry shows when no account is
// listed, when it has no connection id, or when its account is listed (an app of a disconnected
// account stays hidden while some account is listed).
[[nodiscard]] std::vector<AppCatalogEntry> filterAppEntries(const std::vector<AppCatalogEntry>& entries,
                                                            const std::vector<AppConnection>& listed,
                                                            const std::optional<std::string>& selectedConnectionId);

// The entries whose display name or bundle id contains the trimmed query, ignoring case.
[[nodiscard]] std::vector<AppCatalogEntry> searchAppEntries(const std::vector<AppCatalogEntry>& entries,
                                                            std::string_view query);

// The accounts whose label or account identifier contains the trimmed query, ignoring case.
[[nodiscard]] std::vector<AppConnection> searchAppAccounts(const std::vector<AppConnection>& accounts,
                                                           std::string_view query);

// The account whose package names the list lets the user edit: the selected one (its id
// trimmed), else the first primary account, else the first account; none without listed accounts.
[[nodiscard]] std::optional<AppConnection> packageNameAccount(const std::vector<AppConnection>& listed,
                                                              const std::optional<std::string>& selectedConnectionId);

// The group an entry is listed under: its account label, or `defaultAccount` without one.
[[nodiscard]] std::string appGroupName(const AppCatalogEntry& entry, const std::string& defaultAccount);

struct AppGroup {
    std::string name;
    std::vector<AppCatalogEntry> entries;

    bool operator==(const AppGroup&) const = default;
};

// The entries by group, each keeping the entries' order: first the groups of the listed accounts
// in the accounts' order (accounts sharing a label share one group), then the other groups in
// the order they first occur.
[[nodiscard]] std::vector<AppGroup> groupAppEntries(const std::vector<AppCatalogEntry>& entries,
                                                    const std::vector<AppConnection>& listed,
                                                    const std::string& defaultAccount);

// The sum of the entry's four product lists.
[[nodiscard]] std::size_t appProductCount(const AppCatalogEntry& entry);

// Which account groups are open. No set means every group is open; `previous` is the last
// non-empty set of open groups, which reopening restores.
struct AppGroupFolding {
    std::optional<std::set<std::string>> expanded;
    std::set<std::string> previous;

    bool operator==(const AppGroupFolding&) const = default;
};

// The open ones among `names`.
[[nodiscard]] std::set<std::string> openAppGroups(const AppGroupFolding& folding, const std::set<std::string>& names);

// Opens or closes one of the groups shown (`names`).
[[nodiscard]] AppGroupFolding toggleGroup(const AppGroupFolding& folding, const std::set<std::string>& names,
                                          const std::string& group);

// Closes every group when some of `names` are open (remembering them); otherwise reopens the
// remembered ones still among `names`, or all of them when none is left.
[[nodiscard]] AppGroupFolding toggleAllGroups(const AppGroupFolding& folding, const std::set<std::string>& names);

// The names the fold button works on: the listed accounts' labels and the default group.
[[nodiscard]] std::set<std::string> foldableGroupNames(const std::vector<AppConnection>& listed,
                                                       const std::string& defaultAccount);

// One problem of one account in a refresh, as the list reports it.
struct AppSyncIssue {
    std::string account;
    std::string code;
    std::string message;
    std::map<std::string, std::string> details;

    bool operator==(const AppSyncIssue&) const = default;
};

inline constexpr std::string_view kGooglePlayApiDisabledCode = "google_play_api_disabled";

// The issue's Google Cloud project number: its "project_number" detail when the issue is a
// disabled Google Play API and the detail is all digits; anything else counts as none, so that
// a store's text never shapes the console address.
[[nodiscard]] std::optional<std::string> cloudProjectNumber(const AppSyncIssue& issue);

// The project number of the first issue that has one.
[[nodiscard]] std::optional<std::string> firstCloudProjectNumber(const std::vector<AppSyncIssue>& issues);

// The issue as one line: a disabled Google Play API names the account and its project (or the
// unknown-project text); any other issue reads "<account>: <message>".
[[nodiscard]] std::string refreshIssueMessage(const AppSyncIssue& issue, const MessageTranslator& translate);

inline constexpr std::size_t kSyncErrorLines = 8;

// What the sync errors dialog lists: one line per issue up to kSyncErrorLines, the number of
// issues left out, and the project whose console the dialog can open.
struct SyncErrorsDialogContent {
    std::vector<std::string> lines;
    std::size_t moreCount = 0;
    std::optional<std::string> projectNumber;

    bool operator==(const SyncErrorsDialogContent&) const = default;
};

[[nodiscard]] SyncErrorsDialogContent syncErrorsDialogContent(const std::vector<AppSyncIssue>& issues,
                                                              const MessageTranslator& translate);

// How a finished refresh is reported.
enum class AppRefreshReport { refreshed, failed, issues };

[[nodiscard]] AppRefreshReport appRefreshReport(bool success, bool hasIssues);

}  // namespace ferrolin
