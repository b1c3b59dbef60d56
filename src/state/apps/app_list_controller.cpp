/*
 * Drives the apps tab. The store, account, search, folding and busy flag live here, while the
 * platform choice, catalogue and connections come from the catalogue area and are watched. Lists
 * and groups are derived on every call. A connections change may switch to the only connected
 * store until the user picks one, and clears an account choice that is no longer listed. refresh
 * refuses to overlap itself and reports nothing once the controller is gone.
 */
#include "state/apps/app_list_controller.h"

#include <algorithm>
#include <exception>

#include "logic/connected_stores.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/scope/catalogue_area.h"
#include "state/state_cell.h"
#include "state/watch.h"

namespace ferrolin {

AppListController::AppListController(CatalogueArea& catalogue, QObject* parent)
    : Observable(parent)
    , area_(catalogue)
{
    watch(area_.selectedPlatformProvider(), this, [this] { emit changed(); });
    watch(area_.appCatalogProvider(), this, [this] { emit changed(); });
    // The store is corrected first, so dropVanishedSelection checks the selection against the
    // accounts of the store finally shown.
    watch(area_.connectionsProvider(), this, [this] {
        showTheOnlyConnectedStore();
        dropVanishedSelection();
        emit changed();
    });
    // Also runs once here, for connections that were already loaded before the controller existed.
    showTheOnlyConnectedStore();
}

StorePlatform AppListController::platform() const
{
    return area_.selectedPlatformProvider().get();
}

void AppListController::setPlatform(StorePlatform platform)
{
    // Set first, so that later connection changes no longer switch the shown store.
    storePicked_ = true;
    area_.selectedPlatformProvider().set(platform);
    // The account, search and folding belonged to the old store, so they are cleared.
    selected_.reset();
    search_.clear();
    folding_ = {};
    emit changed();
}

std::vector<AppConnection> AppListController::listedAccounts() const
{
    const std::vector<AppConnection>* accounts = area_.connectionsProvider().state().dataOrNull();
    // Accounts that are still loading or failed give an empty list, which also empties the entries
    // and groups.
    return accounts ? listedAppAccounts(*accounts, platform()) : std::vector<AppConnection>{};
}

void AppListController::selectAccount(std::optional<std::string> connectionId)
{
    if (connectionId == selected_) {
        return;
    }
    selected_ = std::move(connectionId);
    emit changed();
}

void AppListController::setSearch(std::string text)
{
    if (text == search_) {
        return;
    }
    search_ = std::move(text);
    emit changed();
}

const AsyncValue<std::vector<AppCatalogEntry>>& AppListController::catalogue() const
{
    return area_.appCatalogProvider().value();
}

std::vector<AppCatalogEntry> AppListController::accountEntries() const
{
    const std::vector<AppCatalogEntry>* entries = catalogue().valueOrNull();
    return entries ? filterAppEntries(*entries, listedAccounts(), selected_) : std::vector<AppCatalogEntry>{};
}

std::vector<AppGroup> AppListController::groups(const std::string& defaultAccount) const
{
    // The search runs on the chosen account's apps before they are grouped.
    return groupAppEntries(searchAppEntries(accountEntries(), search_), listedAccounts(), defaultAccount);
}

std::set<std::string> AppListController::shownGroupNames(const std::string& defaultAccount) const
{
    std::set<std::string> names;
    for (const AppGroup& group : groups(defaultAccount)) {
        names.insert(group.name);
    }
    return names;
}

bool AppListController::isGroupOpen(const std::string& group, const std::string& defaultAccount) const
{
    return openGroupNames(defaultAccount).contains(group);
}

std::set<std::string> AppListController::openGroupNames(const std::string& defaultAccount) const
{
    return openAppGroups(folding_, shownGroupNames(defaultAccount));
}

void AppListController::toggleGroup(const std::string& group, const std::string& defaultAccount)
{
    // The qualified name reaches the free function, which the member of the same name would
    // otherwise hide.
    folding_ = ferrolin::toggleGroup(folding_, shownGroupNames(defaultAccount), group);
    emit changed();
}

bool AppListController::canToggleAllGroups() const
{
    return listedAccounts().size() >= 2;
}

bool AppListController::anyGroupOpen(const std::string& defaultAccount) const
{
    // Uses the listed accounts rather than the shown groups, so the button's state does not depend
    // on the search.
    return !openAppGroups(folding_, foldableGroupNames(listedAccounts(), defaultAccount)).empty();
}

void AppListController::toggleAllGroups(const std::string& defaultAccount)
{
    folding_ = ferrolin::toggleAllGroups(folding_, foldableGroupNames(listedAccounts(), defaultAccount));
    emit changed();
}

QCoro::Task<std::optional<AppListRefreshResult>> AppListController::refresh()
{
    // A second call while one runs returns none at once rather than starting another sync.
    if (syncing_) {
        co_return std::nullopt;
    }
    // Taken before the first suspension, so it can tell afterwards whether the controller still
    // exists.
    const Liveness::Token alive = liveness_.token();
    // Captured now, so the result names the store that was synced even if the user switches store
    // meanwhile.
    const StorePlatform shown = platform();
    setSyncing(true);
    RefreshStatus status;
    try {
        status = co_await area_.pricingEntitiesProvider().refresh(shown, selected_);
    } catch (...) {
        // A destroyed controller is not touched; otherwise the busy flag is cleared before the
        // error passes on.
        if (alive.alive()) {
            setSyncing(false);
        }
        throw;
    }
    if (!alive.alive()) {
        // The page is gone: nobody is left to report to.
        co_return std::nullopt;
    }
    setSyncing(false);
    AppListRefreshResult result{
        .report = appRefreshReport(status.success, !status.issues.empty()), .platform = shown, .issues = {}};
    // Each account's issue is flattened into account, code, message and details for the page.
    for (const RefreshIssue& issue : status.issues) {
        result.issues.push_back({.account = issue.account,
                                 .code = issue.error.code,
                                 .message = issue.error.message,
                                 .details = issue.error.details});
    }
    co_return result;
}

void AppListController::showTheOnlyConnectedStore()
{
    const std::vector<AppConnection>* accounts = area_.connectionsProvider().state().dataOrNull();
    // Once the user has picked a store, or while accounts are not loaded, the shown store is left
    // alone.
    if (storePicked_ || accounts == nullptr) {
        return;
    }
    // Switches only when onlyConnectedStore names a store other than the one shown. storePicked_
    // stays false, so this is not a user's pick.
    if (const std::optional<StorePlatform> only = onlyConnectedStore(*accounts); only && *only != platform()) {
        area_.selectedPlatformProvider().set(*only);
    }
}

void AppListController::dropVanishedSelection()
{
    if (!selected_) {
        return;
    }
    const std::vector<AppConnection> listed = listedAccounts();
    // Example: if account "a" is chosen and then disconnected, the list returns to all accounts.
    if (std::none_of(listed.begin(), listed.end(), [&](const AppConnection& a) { return a.id == *selected_; })) {
        selected_.reset();
    }
}

void AppListController::setSyncing(bool syncing)
{
    // Every change of the flag emits, so the page's busy indicator follows it.
    syncing_ = syncing;
    emit changed();
}

}  // namespace ferrolin
