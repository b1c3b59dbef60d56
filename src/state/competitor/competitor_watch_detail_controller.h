#pragma once

#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/competitor_snapshot.h"
#include "models/competitor_snapshot_change.h"
#include "models/competitor_watch_item.h"
#include "services/support/task_helpers.h"
#include "state/competitor_snapshot_providers.h"
#include "state/observable.h"

namespace ferrolin {

class AppScope;
class CompetitorWatchController;

// One watched app as its detail page shows it: the item from the watch list, its stored prices
// and their changes. Records that the user saw the item once the list holds it.
class CompetitorWatchDetailController : public Observable {
public:
    enum class Body { skeleton, empty, error, content };

    // The scope must outlive the controller.
    CompetitorWatchDetailController(AppScope& scope, std::string id, QObject* parent = nullptr);

    [[nodiscard]] const std::string& id() const { return id_; }
    [[nodiscard]] Body body() const;
    // The first loaded watch item with the id; none while the list loads, after it failed, or
    // when no item has the id.
    [[nodiscard]] std::optional<CompetitorWatchItem> item() const;
    [[nodiscard]] std::vector<CompetitorSnapshot> snapshots() const;
    [[nodiscard]] std::vector<CompetitorSnapshotChange> changes() const;
    [[nodiscard]] bool isRefreshing() const;
    [[nodiscard]] bool canRefresh() const;
    [[nodiscard]] bool markedViewed() const { return markedViewed_; }

    // Reads the stored prices again.
    void retry();
    [[nodiscard]] QCoro::Task<> refresh();
    // The typed countries replace the tracked ones; a text without any valid code changes nothing.
    [[nodiscard]] QCoro::Task<> saveCountries(std::string typed);

private:
    void markViewedOnce();

    AppScope& scope_;
    std::string id_;
    CompetitorWatchController& list_;
    CompetitorSnapshotsFamily::Handle snapshots_;
    CompetitorSnapshotChangesFamily::Handle changes_;
    bool markedViewed_ = false;
};

}  // namespace ferrolin
