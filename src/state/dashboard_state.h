#pragma once

#include <memory>
#include <string>
#include <vector>

#include "models/connection_sync_status.h"
#include "models/pricing_draft.h"
#include "state/async_state_controller.h"

namespace ferrolin {

class AppMetadataNotifier;
class Clock;
class ConnectionsController;
class LocalDatabaseApi;
class PricingEntitiesController;
class ProgressService;
struct DashboardSnapshot;
template <typename T>
class Computed;

// The stored pricing drafts, newest update first. The first load after creation also removes
// the drafts nobody touched for 30 days, so expired drafts go once per process, when the drafts
// are first needed.
class PricingDraftsController : public AsyncStateController<std::vector<PricingDraft>> {
public:
    static constexpr std::int64_t kDraftLifetimeSeconds = 2'592'000;

    // The database and clock are not owned and must outlive the controller.
    PricingDraftsController(LocalDatabaseApi& database, const Clock& now);

    QCoro::Task<> load() override;
    // Removing a draft that is already gone changes nothing; the list is read again either way.
    QCoro::Task<> remove(std::string draftId);

private:
    LocalDatabaseApi& database_;
    const Clock& now_;
    bool cleanExpiredOnNextLoad_ = true;
};

// The last catalogue sync of every connection. Every catalogue sync writes new rows, so it reads
// them again whenever the catalogue's value changes.
class ConnectionSyncStatusesController : public AsyncStateController<std::vector<ConnectionSyncStatus>> {
public:
    // Not owned; both must outlive the controller.
    ConnectionSyncStatusesController(LocalDatabaseApi& database, const PricingEntitiesController& catalogue);

    QCoro::Task<> load() override;

private:
    LocalDatabaseApi& database_;
};

// Says changed() on every change of the progress registry, so derived state can follow running
// operations.
class ProgressServiceBridge : public Observable {
public:
    // The service is not owned and must outlive the bridge.
    explicit ProgressServiceBridge(ProgressService& service);

    [[nodiscard]] int activeOperationCount() const;

private:
    ProgressService& service_;
};

struct DashboardSnapshotSources {
    LocalDatabaseApi& database;
    const Clock& now;
    const ConnectionsController& connections;
    const PricingEntitiesController& catalogue;
    const ConnectionSyncStatusesController& syncStatuses;
    const PricingDraftsController& drafts;
    const AppMetadataNotifier& metadata;
    const ProgressServiceBridge& progress;
};

// The dashboard's snapshot, rebuilt from scratch whenever one of its sources changes or the
// database announces a write to a table it reads itself (at most once per event-loop turn), or
// invalidate() is called. Lists still loading or in error count as
// empty; a failing database read makes the snapshot an error.
[[nodiscard]] std::unique_ptr<Computed<DashboardSnapshot>> makeDashboardSnapshot(DashboardSnapshotSources sources);

}  // namespace ferrolin
