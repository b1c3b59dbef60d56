/*
 * Builds two per-watch-id families of derived state: one reads a watched app's stored snapshots
 * from the local database, the other turns that history into price changes. Each changes instance
 * holds a handle on its history and watches it, so invalidating a history recomputes the changes
 * once the reread list differs.
 */
#include "state/competitor_snapshot_providers.h"

#include "data/local_db/local_database_api.h"
#include "logic/competitor_watch_rules.h"

namespace ferrolin {

std::unique_ptr<CompetitorSnapshotsFamily> makeCompetitorSnapshotsFamily(LocalDatabaseApi& database)
{
    LocalDatabaseApi* source = &database;
    return std::make_unique<CompetitorSnapshotsFamily>(
        [source](const std::string& watchId) {
            // With no dependencies, the list is read only at creation and whenever invalidate() is
            // called on it; watchId is captured by value so the lambda does not depend on the
            // caller's string.
            return Computed<std::vector<CompetitorSnapshot>>::makeSync({}, [source, watchId] {
                return AsyncValue<std::vector<CompetitorSnapshot>>::data(
                    source->loadCompetitorSnapshots(watchId, kCompetitorSnapshotLimit));
            });
        },
        FamilyDisposal::keepAlive);
}

CompetitorSnapshotChanges::CompetitorSnapshotChanges(CompetitorSnapshotsFamily::Handle snapshots)
    : snapshots_(std::move(snapshots))
{
    // Raw pointer into the handle's object; snapshots_ is declared before changes_, so it is
    // destroyed after the Computed that reads it.
    Computed<std::vector<CompetitorSnapshot>>* history = &*snapshots_;
    changes_ = Computed<std::vector<CompetitorSnapshotChange>>::makeSync({history}, [history] {
        const std::vector<CompetitorSnapshot>* stored = history->value().valueOrNull();
        return AsyncValue<std::vector<CompetitorSnapshotChange>>::data(
            stored == nullptr ? std::vector<CompetitorSnapshotChange>{} : competitorSnapshotChanges(*stored));
    });
}

std::unique_ptr<CompetitorSnapshotChangesFamily>
makeCompetitorSnapshotChangesFamily(CompetitorSnapshotsFamily& snapshots)
{
    CompetitorSnapshotsFamily* histories = &snapshots;
    return std::make_unique<CompetitorSnapshotChangesFamily>(
        [histories](const std::string& watchId) {
            return std::make_unique<CompetitorSnapshotChanges>(histories->watch(watchId));
        },
        FamilyDisposal::keepAlive);
}

}  // namespace ferrolin
