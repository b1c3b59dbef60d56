#pragma once

#include <string>
#include <vector>

#include "state/scope/scope_area.h"

namespace ferrolin {

class CompetitorPriceFetchController;
class CompetitorPriceService;
struct CompetitorSnapshot;
class CompetitorSnapshotChanges;
class CompetitorWatchController;
class Observable;
template <typename T>
class Computed;
template <typename Key, typename Instance>
class Family;

// Other developers' apps: the public store readers, the one-off lookups and the watch list with
// its stored prices. Needs the database.
class CompetitorsArea : protected ScopeArea {
public:
    CompetitorsArea(AppScope& scope, ScopeStore& store);

    [[nodiscard]] const Clock& competitorNowProvider();
    [[nodiscard]] CompetitorStoreAdapter& competitorStoreAdapterProvider();
    [[nodiscard]] CompetitorPriceService& competitorPriceServiceProvider();
    [[nodiscard]] CompetitorPriceFetchController& competitorPriceFetchProvider();
    [[nodiscard]] CompetitorWatchController& competitorWatchItemsProvider();
    // A watched app's stored prices, by watch id; instances live as long as the scope.
    [[nodiscard]] Family<std::string, Computed<std::vector<CompetitorSnapshot>>>& competitorSnapshotsProvider();
    [[nodiscard]] Family<std::string, CompetitorSnapshotChanges>& competitorSnapshotChangesProvider();

private:
    const Clock* competitorNow_ = nullptr;
    CompetitorStoreAdapter* competitorStoreAdapter_ = nullptr;
    CompetitorStoreAdapter* competitorLookupAdapter_ = nullptr;
    CompetitorPriceService* competitorPriceService_ = nullptr;
    CompetitorPriceFetchController* competitorPriceFetch_ = nullptr;
    CompetitorWatchController* competitorWatchItems_ = nullptr;
    Family<std::string, Computed<std::vector<CompetitorSnapshot>>>* competitorSnapshots_ = nullptr;
    Family<std::string, CompetitorSnapshotChanges>* competitorSnapshotChanges_ = nullptr;
};

}  // namespace ferrolin
