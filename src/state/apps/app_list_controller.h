#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/apps/app_list_rules.h"
#include "models/app_catalog_entry.h"
#include "models/app_connection.h"
#include "services/support/task_helpers.h"
#include "state/async_value.h"
#include "state/observable.h"

namespace ferrolin {

class CatalogueArea;

// How a refresh the list started ended, for the page to report.
struct AppListRefreshResult {
    AppRefreshReport report = AppRefreshReport::failed;
    StorePlatform platform = StorePlatform::apple;
    std::vector<AppSyncIssue> issues;

    bool operator==(const AppListRefreshResult&) const = default;
};

// The apps tab's state: the store shown, the account chosen, the app search, the open account
// groups and whether a refresh it started runs. The apps themselves stay in the catalogue.
// Until the user picks a store here, the list shows the one store with connected accounts
// whenever there is only one, so that a user of one store is never asked first for the other.
// Says changed() when any of these or the catalogue or the accounts change.
class AppListController : public Observable {
    Q_OBJECT
public:
    // The scope's catalogue area must outlive the controller.
    explicit AppListController(CatalogueArea& catalogue, QObject* parent = nullptr);

    [[nodiscard]] StorePlatform platform() const;
    // Shows the store the user picked and starts afresh: all accounts, no search, every group
    // open. From then on the list stays on the stores the user picks.
    void setPlatform(StorePlatform platform);

    // The connected accounts of the shown store in list order; none while they load or failed.
    [[nodiscard]] std::vector<AppConnection> listedAccounts() const;
    [[nodiscard]] const std::optional<std::string>& selectedConnectionId() const { return selected_; }
    // None selects every account. Selecting changes nothing else.
    void selectAccount(std::optional<std::string> connectionId);

    [[nodiscard]] const std::string& search() const { return search_; }
    void setSearch(std::string text);

    // The catalogue of the shown store as it loads.
    [[nodiscard]] const AsyncValue<std::vector<AppCatalogEntry>>& catalogue() const;
    // The apps of the chosen account, before the search; empty while the catalogue is not loaded.
    [[nodiscard]] std::vector<AppCatalogEntry> accountEntries() const;
    // The apps the search leaves, grouped by account; `defaultAccount` names apps without one.
    [[nodiscard]] std::vector<AppGroup> groups(const std::string& defaultAccount) const;

    [[nodiscard]] bool isGroupOpen(const std::string& group, const std::string& defaultAccount) const;
    // The names of the shown groups that are open, for a list that asks of many groups at once.
    [[nodiscard]] std::set<std::string> openGroupNames(const std::string& defaultAccount) const;
    void toggleGroup(const std::string& group, const std::string& defaultAccount);
    // The fold button exists with two or more accounts listed.
    [[nodiscard]] bool canToggleAllGroups() const;
    // Whether the fold button closes (some group open) or reopens.
    [[nodiscard]] bool anyGroupOpen(const std::string& defaultAccount) const;
    void toggleAllGroups(const std::string& defaultAccount);

    [[nodiscard]] bool isSyncing() const { return syncing_; }
    // Syncs the shown store's chosen account (or all of them). None while a refresh this list
    // started still runs; a failure passes on after the busy flag is cleared.
    [[nodiscard]] QCoro::Task<std::optional<AppListRefreshResult>> refresh();

private:
    [[nodiscard]] std::set<std::string> shownGroupNames(const std::string& defaultAccount) const;
    void showTheOnlyConnectedStore();
    // A chosen account that is no longer listed falls back to all accounts.
    void dropVanishedSelection();
    void setSyncing(bool syncing);

    CatalogueArea& area_;
    std::optional<std::string> selected_;
    std::string search_;
    AppGroupFolding folding_;
    bool syncing_ = false;
    bool storePicked_ = false;
    Liveness liveness_{"AppListController"};  // last, so that it dies first
};

}  // namespace ferrolin
