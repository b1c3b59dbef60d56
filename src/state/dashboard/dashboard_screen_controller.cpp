/*
 * Connects the dashboard screen to the shared application state and drives it.
 * ScopeDashboardSources adapts the scope's providers to DashboardSources, reading the loaded lists
 * on demand and forwarding syncs, reloads and deletions. DashboardScreenController turns
 * refreshes, attention-item actions and tile taps into calls on those sources, on the home
 * navigation (tab switches) and on the navigator (pages above the dashboard). Its only own state
 * is the refreshing flag. After each await it checks a liveness token, so a controller destroyed
 * mid-task touches nothing of itself again.
 */
#include "state/dashboard/dashboard_screen_controller.h"

#include <exception>
#include <utility>

#include "data/local_db/local_database_api.h"
#include "foundation/clock.h"
#include "logic/dashboard/dashboard_rules.h"
#include "services/support/safe_error_service.h"
#include "state/app_scope.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/dashboard_state.h"
#include "state/home_navigation.h"
#include "state/pricing_entities_controller.h"

namespace ferrolin {

namespace {

class ScopeDashboardSources : public DashboardSources {
public:
    explicit ScopeDashboardSources(AppScope& scope)
        : scope_(scope)
    { }

    [[nodiscard]] std::vector<AppConnection> loadedConnections() const override
    {
        // A null value (list not loaded) reads as no accounts; otherwise the list is copied out by
        // value.
        const std::vector<AppConnection>* loaded = scope_.connectionsProvider().state().valueOrNull();
        return loaded ? *loaded : std::vector<AppConnection>{};
    }

    [[nodiscard]] std::vector<PricingEntity> loadedEntities() const override
    {
        const std::vector<PricingEntity>* loaded = scope_.pricingEntitiesProvider().state().valueOrNull();
        return loaded ? *loaded : std::vector<PricingEntity>{};
    }

    [[nodiscard]] QCoro::Task<> refreshCatalogue(StorePlatform platform,
                                                 std::optional<std::string> connectionId) override
    {
        // Failing accounts are recorded in their sync statuses and come back as attention items.
        (void)co_await scope_.pricingEntitiesProvider().refresh(platform, std::move(connectionId));
    }

    [[nodiscard]] QCoro::Task<> reloadSyncStatuses() override
    {
        co_await scope_.connectionSyncStatusesProvider().load();
    }

    [[nodiscard]] QCoro::Task<> reloadDrafts() override { co_await scope_.pricingDraftsProvider().load(); }

    [[nodiscard]] QCoro::Task<> deleteDraft(std::string draftId) override
    {
        co_await scope_.pricingDraftsProvider().remove(std::move(draftId));
    }

    [[nodiscard]] QCoro::Task<> dismissAuditOutcome(std::string auditId) override
    {
        // The dismissal is stamped with the dashboard clock's current time; the call is not
        // awaited.
        scope_.databaseProvider().dismissAuditOutcome(auditId, scope_.dashboardNowProvider().now());
        co_return;
    }

    void invalidateSnapshot() override { scope_.dashboardSnapshotProvider().invalidate(); }

private:
    AppScope& scope_;
};

}  // namespace

std::unique_ptr<DashboardSources> scopeDashboardSources(AppScope& scope)
{
    return std::make_unique<ScopeDashboardSources>(scope);
}

DashboardScreenController::DashboardScreenController(DashboardSources& sources, HomeNavigationController& navigation,
                                                     DashboardNavigator& navigator, QObject* parent)
    : Observable(parent)
    , sources_(sources)
    , navigation_(navigation)
    , navigator_(navigator)
{ }

QCoro::Task<> DashboardScreenController::refresh()
{
    // A second call while one runs returns at once, without waiting for or seeing the outcome of
    // the running refresh.
    if (refreshing_) {
        co_return;
    }
    // Taken before the first await; a dead token after an await means the controller was
    // destroyed, so neither the flag nor the signal is touched again.
    const Liveness::Token alive = liveness_.token();
    setRefreshing(true);
    std::exception_ptr failure;
    try {
        // The platform list is computed once from the accounts loaded at this moment; accounts
        // added during the refresh wait for the next one.
        for (const StorePlatform platform : dashboardRefreshPlatforms(sources_.loadedConnections())) {
            // One store after the other, never both at once.
            co_await sources_.refreshCatalogue(platform, std::nullopt);
            if (!alive.alive()) {
                co_return;
            }
        }
        // Both tasks are created before either is awaited, so the two reloads run together and
        // whenAll waits for both.
        std::vector<QCoro::Task<>> reloads;
        reloads.push_back(sources_.reloadSyncStatuses());
        reloads.push_back(sources_.reloadDrafts());
        co_await whenAll(std::move(reloads));
        if (!alive.alive()) {
            co_return;
        }
        // Reached only when every sync and both reloads succeeded; a failure anywhere skips it and
        // leaves the old snapshot in place.
        sources_.invalidateSnapshot();
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure thrown after the controller died still reaches the caller, but the dead
    // controller's flag and signal are left alone.
    if (!alive.alive()) {
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return;
    }
    // Cleared before the signal, so a listener already sees canRefresh true again.
    setRefreshing(false);
    if (failure) {
        // Shown on the page as well, so that a failed refresh is never silent; the caller still
        // gets the failure.
        emit refreshFailed(QString::fromStdString(SafeErrorService::sanitize(failure).code));
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> DashboardScreenController::handleAction(DashboardActionItem item)
{
    const std::optional<DashboardAction> action = dashboardActionFromCode(item.primaryAction);
    if (!action) {
        co_return;
    }
    switch (*action) {
    case DashboardAction::sync:
        co_await sync(item.connectionId);
        break;
    // Continuing a draft opens its product's editor, the same path as opening the product.
    case DashboardAction::continueDraft:
    case DashboardAction::openProduct:
        co_await openEntity(item.entityKey);
        break;
    case DashboardAction::deleteDraft:
        // The item exists only when the draft's product is gone, so nothing is asked first.
        co_await removeDraft(item.draftId);
        break;
    case DashboardAction::openAudit:
        navigation_.handle(OpenChanges{.auditId = item.auditId});
        break;
    case DashboardAction::showOperations:
    case DashboardAction::inspect:
        navigation_.handle(OpenSettings{});
        break;
    case DashboardAction::openCompetitors:
        co_await openCompetitors(item.watchId);
        break;
    }
}

QCoro::Task<> DashboardScreenController::dismiss(DashboardActionItem item)
{
    if (const std::optional<std::string> auditId = dashboardDismissibleAudit(item)) {
        co_await sources_.dismissAuditOutcome(*auditId);
    }
}

QCoro::Task<> DashboardScreenController::openEntity(std::optional<std::string> entityKey)
{
    if (!entityKey) {
        co_return;
    }
    // Resolved against the entities loaded now; a key the catalogue no longer holds still switches
    // to Apps but opens no editor.
    const std::optional<PricingEntity> entity = findDashboardEntity(sources_.loadedEntities(), *entityKey);
    // The tab switches first, so the editor opened next sits above the Apps tab.
    navigation_.handle(OpenApps{});
    if (!entity) {
        co_return;
    }
    co_await navigator_.openPricingEditor(entity->id, entity->connectionId);
}

void DashboardScreenController::openApps()
{
    navigation_.handle(OpenApps{});
}

QCoro::Task<> DashboardScreenController::openUpcoming(DashboardSnapshot snapshot)
{
    std::optional<DashboardActionItem> only = upcomingTileItem(snapshot);
    if (!only) {
        openApps();
        co_return;
    }
    // The single item runs through handleAction, so whatever its primary action code names is what
    // opens.
    co_await handleAction(std::move(*only));
}

void DashboardScreenController::openConnections()
{
    // Settings first, so the accounts page opened next sits above the Settings tab.
    navigation_.handle(OpenSettings{});
    navigator_.openConnections();
}

void DashboardScreenController::openPricePreview()
{
    navigator_.openPricePreview();
}

QCoro::Task<> DashboardScreenController::sync(std::optional<std::string> connectionId)
{
    if (!connectionId) {
        co_return;
    }
    // An account removed since the item was built is not found here and the action silently does
    // nothing.
    const std::optional<AppConnection> connection
        = findDashboardConnection(sources_.loadedConnections(), *connectionId);
    if (!connection) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    // Only this one account is synced, not every account of its platform.
    co_await sources_.refreshCatalogue(connection->platform, connection->id);
    if (!alive.alive()) {
        co_return;
    }
    // Unlike refresh(), this path neither sets the refreshing flag nor catches anything; a
    // throwing sync passes straight to the caller and the snapshot is not rebuilt.
    co_await sources_.reloadSyncStatuses();
    if (!alive.alive()) {
        co_return;
    }
    sources_.invalidateSnapshot();
}

QCoro::Task<> DashboardScreenController::removeDraft(std::optional<std::string> draftId)
{
    if (!draftId) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    co_await sources_.deleteDraft(*draftId);
    if (!alive.alive()) {
        co_return;
    }
    // The snapshot is rebuilt only once the delete has finished and the controller is still alive.
    sources_.invalidateSnapshot();
}

QCoro::Task<> DashboardScreenController::openCompetitors(std::optional<std::string> watchId)
{
    if (watchId) {
        co_await navigator_.openCompetitorWatch(*watchId);
    } else {
        co_await navigator_.openCompetitorAnalysis();
    }
}

void DashboardScreenController::setRefreshing(bool refreshing)
{
    // An unchanged value emits nothing, so observers hear changed() only on a real flip.
    if (refreshing_ == refreshing) {
        return;
    }
    refreshing_ = refreshing;
    emit changed();
}

}  // namespace ferrolin
