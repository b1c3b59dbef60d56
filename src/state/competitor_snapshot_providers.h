#pragma once

#include <memory>
#include <string>
#include <vector>

#include "models/competitor_snapshot.h"
#include "models/competitor_snapshot_change.h"
#include "state/computed.h"
#include "state/family.h"

namespace ferrolin {

class LocalDatabaseApi;

// The stored price history of one watched app, newest fetch first (at most kLimit
// observations). An instance keeps its list until invalidate() reads it again.
inline constexpr int kCompetitorSnapshotLimit = 5000;
using CompetitorSnapshotsFamily = Family<std::string, Computed<std::vector<CompetitorSnapshot>>>;
// Keep-alive instances over the database, which must outlive the family.
[[nodiscard]] std::unique_ptr<CompetitorSnapshotsFamily> makeCompetitorSnapshotsFamily(LocalDatabaseApi& database);

// The latest price changes of one watched app, newest first; empty while its history has no
// value. Holds a handle on the app's history, so the history lives at least as long.
//
//     auto changes = scope.competitorSnapshotChangesProvider().watch(watchId);
//     watch(changes->value(), this, [this, &changes] { show(changes->value().value()); });
class CompetitorSnapshotChanges {
public:
    explicit CompetitorSnapshotChanges(CompetitorSnapshotsFamily::Handle snapshots);

    [[nodiscard]] Computed<std::vector<CompetitorSnapshotChange>>& value() { return *changes_; }

private:
    CompetitorSnapshotsFamily::Handle snapshots_;
    std::unique_ptr<Computed<std::vector<CompetitorSnapshotChange>>> changes_;
};

using CompetitorSnapshotChangesFamily = Family<std::string, CompetitorSnapshotChanges>;
// Keep-alive instances over `snapshots`, which must outlive the family.
[[nodiscard]] std::unique_ptr<CompetitorSnapshotChangesFamily>
makeCompetitorSnapshotChangesFamily(CompetitorSnapshotsFamily& snapshots);

}  // namespace ferrolin
