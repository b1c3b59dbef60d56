/*
 * Builds the competitor services for the scope, each on first need through provide or provideOr,
 * and returns references to them. Two store adapters exist side by side. The watch list's adapter
 * is timed by the competitor clock. The one-off lookup's adapter is timed by the scope clock.
 * Start-up can replace either adapter on its own. The watch controller and the snapshot changes
 * both sit on the snapshots family, which reads the database the constructor insists on.
 */
#include "state/scope/competitors_area.h"

#include "logic/competitor_watch_rules.h"
#include "services/apple/apple_competitor_store_adapter.h"
#include "services/apple/competitor_price_service.h"
#include "state/app_scope.h"
#include "state/competitor_price_fetch_controller.h"
#include "state/competitor_snapshot_providers.h"
#include "state/competitor_watch_controller.h"
#include "state/computed.h"

namespace ferrolin {

CompetitorsArea::CompetitorsArea(AppScope& scope, ScopeStore& store)
    : ScopeArea(scope, store, "competitors")
{
    // Fails at construction, not at first read, when start-up gave no database, because the watch
    // list and the snapshots read it.
    require("database", given().database != nullptr);
}

const Clock& CompetitorsArea::competitorNowProvider()
{
    return provideClock(competitorNow_, given().competitorNow);
}

CompetitorStoreAdapter& CompetitorsArea::competitorStoreAdapterProvider()
{
    return provideOr(competitorStoreAdapter_, given().competitorStoreAdapter, [this] {
        // Read first so the adapter's timestamps come from the same competitor clock the watch
        // controller is given.
        const Clock& now = competitorNowProvider();
        const ServiceHosts& hosts = given().hosts;
        return std::make_shared<AppleCompetitorStoreAdapter>(scope().makeHttpClient(), now,
                                                             AppleCompetitorStoreAdapter::kDefaultTimeout,
                                                             hosts.appStoreLookupBaseUrl, hosts.appStoreWebBaseUrl);
    });
}

CompetitorPriceService& CompetitorsArea::competitorPriceServiceProvider()
{
    return provide(competitorPriceService_, [this] {
        // Kept in its own field, apart from competitorStoreAdapter_, so one-off lookups use the
        // scope clock rather than the competitor clock, and start-up can replace this adapter
        // alone.
        CompetitorStoreAdapter& adapter = provideOr(competitorLookupAdapter_, given().competitorLookupAdapter, [this] {
            const ServiceHosts& hosts = given().hosts;
            return std::make_shared<AppleCompetitorStoreAdapter>(scope().makeHttpClient(), scope().clock(),
                                                                 AppleCompetitorStoreAdapter::kDefaultTimeout,
                                                                 hosts.appStoreLookupBaseUrl, hosts.appStoreWebBaseUrl);
        });
        return std::make_shared<CompetitorPriceService>(adapter);
    });
}

CompetitorPriceFetchController& CompetitorsArea::competitorPriceFetchProvider()
{
    return provide(competitorPriceFetch_, [this] {
        return std::make_shared<CompetitorPriceFetchController>(competitorPriceServiceProvider(),
                                                                appStoreStorefronts(scope().assets()));
    });
}

CompetitorWatchController& CompetitorsArea::competitorWatchItemsProvider()
{
    return provide(competitorWatchItems_, [this] {
        CompetitorWatchController::Sources sources{
            .database = scope().databaseProvider(),
            .adapter = competitorStoreAdapterProvider(),
            .now = competitorNowProvider(),
            .snapshots = competitorSnapshotsProvider(),
            .storefronts = appStoreStorefronts(scope().assets()),
        };
        return std::make_shared<CompetitorWatchController>(std::move(sources));
    });
}

Family<std::string, Computed<std::vector<CompetitorSnapshot>>>& CompetitorsArea::competitorSnapshotsProvider()
{
    return provide(competitorSnapshots_, [this] {
        // The family reads the scope's database; the watch controller takes it as its snapshots
        // source and the changes family is built on top of it.
        return std::shared_ptr<CompetitorSnapshotsFamily>(makeCompetitorSnapshotsFamily(scope().databaseProvider()));
    });
}

Family<std::string, CompetitorSnapshotChanges>& CompetitorsArea::competitorSnapshotChangesProvider()
{
    return provide(competitorSnapshotChanges_, [this] {
        // Asks competitorSnapshotsProvider, so the changes are computed over that family rather
        // than over a second reading of the database.
        return std::shared_ptr<CompetitorSnapshotChangesFamily>(
            makeCompetitorSnapshotChangesFamily(competitorSnapshotsProvider()));
    });
}

}  // namespace ferrolin
