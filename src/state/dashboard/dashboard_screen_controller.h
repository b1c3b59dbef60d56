#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/app_connection.h"
#include "models/dashboard_action_item.h"
#include "models/dashboard_snapshot.h"
#include "models/pricing_entity.h"
#include "services/support/task_helpers.h"
#include "state/observable.h"

namespace ferrolin {

class AppScope;
class HomeNavigationController;

// What the dashboard reads and reloads of the shared state. The scope's providers give it in
// the application (scopeDashboardSources); tests record the calls.
class DashboardSources {
public:
    virtual ~DashboardSources() = default;

    // Read once when asked, never watched; empty while not loaded.
    [[nodiscard]] virtual std::vector<AppConnection> loadedConnections() const = 0;
    [[nodiscard]] virtual std::vector<PricingEntity> loadedEntities() const = 0;

    // Syncs the store's accounts, or only the one account with `connectionId`.
    [[nodiscard]] virtual QCoro::Task<> refreshCatalogue(StorePlatform platform,
                                                         std::optional<std::string> connectionId)
        = 0;
    [[nodiscard]] virtual QCoro::Task<> reloadSyncStatuses() = 0;
    [[nodiscard]] virtual QCoro::Task<> reloadDrafts() = 0;
    [[nodiscard]] virtual QCoro::Task<> deleteDraft(std::string draftId) = 0;
    // Hides the entry's outcome from the dashboard for good; the entry itself stays as it is.
    [[nodiscard]] virtual QCoro::Task<> dismissAuditOutcome(std::string auditId) = 0;
    // Builds the snapshot again from the reloaded sources.
    virtual void invalidateSnapshot() = 0;
};

// The scope's catalogue, sync statuses, drafts and snapshot. The scope must outlive the result.
[[nodiscard]] std::unique_ptr<DashboardSources> scopeDashboardSources(AppScope& scope);

// The pages the dashboard opens above itself. The tasks end when the opened page is closed.
class DashboardNavigator {
public:
    virtual ~DashboardNavigator() = default;

    [[nodiscard]] virtual QCoro::Task<> openPricingEditor(std::string entityId, std::optional<std::string> connectionId)
        = 0;
    virtual void openPricePreview() = 0;
    // The accounts page on the App Store tab, staying open after a save; nobody waits for it.
    virtual void openConnections() = 0;
    [[nodiscard]] virtual QCoro::Task<> openCompetitorAnalysis() = 0;
    [[nodiscard]] virtual QCoro::Task<> openCompetitorWatch(std::string watchId) = 0;
};

// The home tab's behaviour: the full refresh of every store's catalogue, the attention items'
// actions, the metric tiles' taps and the pages it opens. Switches tabs only through the home
// navigation. Holds nothing of the snapshot itself; its one state is whether a refresh runs.
class DashboardScreenController : public Observable {
    Q_OBJECT
public:
    // None is owned; each must outlive the controller.
    DashboardScreenController(DashboardSources& sources, HomeNavigationController& navigation,
                              DashboardNavigator& navigator, QObject* parent = nullptr);

    [[nodiscard]] bool isRefreshing() const { return refreshing_; }
    // The refresh action is offered once a snapshot is shown and no refresh runs.
    [[nodiscard]] bool canRefresh(bool snapshotShown) const { return snapshotShown && !refreshing_; }

    // Syncs the stores of the connected accounts one after another, then reloads the sync
    // statuses and drafts together and rebuilds the snapshot. Returns at once while one runs. A
    // failure clears the flag, says refreshFailed() and passes on.
    [[nodiscard]] QCoro::Task<> refresh();

    // Runs the item's primary action; an unknown code or a missing target does nothing.
    [[nodiscard]] QCoro::Task<> handleAction(DashboardActionItem item);
    // Hides a write's open outcome from the dashboard for good (dashboardDismissibleAudit); any
    // other item is left as it is. The snapshot is built again as the dismissal is stored.
    [[nodiscard]] QCoro::Task<> dismiss(DashboardActionItem item);
    // Shows the Apps tab, then the product's editor above it when the product is loaded.
    [[nodiscard]] QCoro::Task<> openEntity(std::optional<std::string> entityKey);

    void openApps();
    // The upcoming tile: the only upcoming change's product, else the Apps tab.
    [[nodiscard]] QCoro::Task<> openUpcoming(DashboardSnapshot snapshot);
    // The empty state's way to add an account: the Settings tab, with the accounts page on top.
    void openConnections();
    void openPricePreview();

signals:
    // A full refresh failed; `code` is the sanitised failure's code.
    void refreshFailed(const QString& code);

private:
    [[nodiscard]] QCoro::Task<> sync(std::optional<std::string> connectionId);
    [[nodiscard]] QCoro::Task<> removeDraft(std::optional<std::string> draftId);
    [[nodiscard]] QCoro::Task<> openCompetitors(std::optional<std::string> watchId);
    void setRefreshing(bool refreshing);

    DashboardSources& sources_;
    HomeNavigationController& navigation_;
    DashboardNavigator& navigator_;
    bool refreshing_ = false;
    Liveness liveness_{"DashboardScreenController"};  // last, so that it dies first
};

}  // namespace ferrolin
