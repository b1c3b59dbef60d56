// Dashboard rebuild speed: the snapshot is built again on every progress change, so one build
// over a large workspace must stay well inside a frame. Workspace: 10 connections in every sync
// state, 5,000 products, 300 drafts (a third of them orphaned), 100 watched competitors with
// 20 observations each, failed audits and scheduled changes.
//
// Target: under 5 ms median (the "median" row of the aggregates).

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "logic/dashboard_action_service.h"
#include "models/pricing_entity_key.h"

namespace ferrolin {
namespace {

// Builds one synthetic workspace of connections, catalogue products, drafts, scheduled changes,
// audits and competitor observations, then times how long the dashboard action service takes to
// turn it into a snapshot. Each add function fills its own lists of one DashboardSourceData, and
// addCatalogue derives draft and scheduled-change keys from entities it has already pushed. Every
// time is an offset from kNow, which is also the instant handed to build, so the ages the
// dashboard sees do not depend on the clock. The workspace is built once, and only the build runs
// in the timed loop.
constexpr int kConnections = 10;
constexpr int kEntities = 5000;
constexpr int kDrafts = 300;
constexpr int kWatchItems = 100;
constexpr int kObservationsPerWatch = 20;
// These are the observations of one watch fetched together: with 20 per watch, index / 4 gives
// five checks, fetched one day apart.
constexpr int kObservationsPerCheck = 4;

const DateTime kNow = DateTime::utc(2025, 6, 15, 12);

std::string connectionId(int number)
{
    return "connection-" + std::to_string(number);
}

void addConnections(DashboardSourceData& source)
{
    for (int number = 0; number < kConnections; ++number) {
        AppConnection connection;
        connection.id = connectionId(number);
        connection.platform = number % 2 == 0 ? StorePlatform::apple : StorePlatform::google;
        connection.createdAt = kNow.addDays(-60);
        source.connections.push_back(connection);
        if (number == 0) {
            continue;  // never synced
        }
        // Connections 1 to 9 last succeeded 12 hours apart, so connection 9 did so 108 hours ago.
        // Connections 3, 6 and 9 also failed later, their number of minutes ago, and partial
        // failure counts cycle from 0 to 3.
        ConnectionSyncStatus status;
        status.connectionId = connection.id;
        status.lastSuccessAt = kNow.addHours(-number * 12);
        status.lastAttemptAt = status.lastSuccessAt;
        if (number % 3 == 0) {
            status.lastFailureAt = kNow.addMinutes(-number);
        }
        status.partialFailureCount = number % 4;
        source.syncStatuses.push_back(status);
    }
}

void addCatalogue(DashboardSourceData& source)
{
    for (int number = 0; number < kEntities; ++number) {
        PricingEntity entity;
        entity.id = "com.app" + std::to_string(number % 50) + "|subscription|" + std::to_string(number);
        entity.name = "Product " + std::to_string(number);
        entity.platform = number % 2 == 0 ? StorePlatform::apple : StorePlatform::google;
        entity.connectionId = connectionId(number % kConnections);
        source.entities.push_back(entity);
    }
    for (int number = 0; number < 50; ++number) {
        AppMetadata app;
        app.appId = "com.app" + std::to_string(number);
        source.apps.push_back(app);
    }
    // Every third draft (100 of 300) points at a product the catalogue never had. The rest key
    // entity number * 13, so draft 2 keys entity 26; since 299 * 13 = 3887, no index wraps.
    for (int number = 0; number < kDrafts; ++number) {
        const std::string key = number % 3 == 0
            ? "apple::gone::com.removed|subscription|" + std::to_string(number)
            : pricingEntityKey(source.entities[static_cast<std::size_t>(number * 13 % kEntities)]);
        PricingDraft draft;
        draft.id = "draft::" + key;
        draft.entityKey = key;
        draft.updatedAt = kNow.addMinutes(-number);
        source.drafts.push_back(draft);
    }
    // Forty scheduled changes fall on every 101st entity, effective from today up to nine days
    // ahead.
    for (int number = 0; number < 40; ++number) {
        UpcomingChangeSummary summary;
        summary.entityKey = pricingEntityKey(source.entities[static_cast<std::size_t>(number * 101 % kEntities)]);
        summary.changeCount = 1 + number % 5;
        summary.nearestEffectiveAt = kNow.addDays(number % 10);
        summary.fetchedAt = kNow.addHours(-(number % 30));
        source.upcomingChanges.push_back(summary);
    }
    // Audits 0, 2 and 4 succeed; audits 1 and 3, 10 and 30 days old, fail.
    for (int number = 0; number < 5; ++number) {
        AuditLogEntry entry;
        entry.id = "audit-" + std::to_string(number);
        entry.timestamp = kNow.addDays(-number * 10);
        entry.success = number % 2 == 0;
        source.audits.push_back(entry);
    }
}

void addCompetitors(DashboardSourceData& source)
{
    for (int number = 0; number < kWatchItems; ++number) {
        CompetitorWatchItem watch;
        watch.id = "watch::appStore::" + std::to_string(100000 + number);
        watch.externalAppId = std::to_string(100000 + number);
        watch.createdAt = kNow.addDays(-100);
        watch.lastCheckedAt = kNow.addDays(-(number % 9));
        if (number % 2 == 0) {
            watch.lastViewedAt = kNow.addDays(-2);
        }
        source.competitorWatchItems.push_back(watch);
        // Each check holds the app and the Coins purchase in US dollars and euros. Every seventh
        // watch (0, 7, …, 98) has its newest check one unit dearer, 5.99 against 4.99, and every
        // eleventh (0, 11, …, 99) has all its observations failed.
        for (int index = 0; index < kObservationsPerWatch; ++index) {
            const int check = index / kObservationsPerCheck;
            CompetitorSnapshot snapshot;
            snapshot.watchItemId = watch.id;
            snapshot.countryCode = index % 2 == 0 ? "US" : "DE";
            snapshot.productKey = index % kObservationsPerCheck < 2 ? "app" : "iap::Coins";
            snapshot.priceAmount = 4.99 + (number % 7 == 0 && check == 0 ? 1.0 : 0.0);
            snapshot.currencyCode = index % 2 == 0 ? "USD" : "EUR";
            snapshot.fetchedAt = kNow.addDays(-check);
            snapshot.status = number % 11 == 0 ? CompetitorFetchStatus::failed : CompetitorFetchStatus::complete;
            source.competitorSnapshots.push_back(snapshot);
        }
    }
}

DashboardSourceData workspace()
{
    DashboardSourceData source;
    addConnections(source);
    addCatalogue(source);
    addCompetitors(source);
    source.activeOperations = 2;
    return source;
}

void BM_BuildDashboard(benchmark::State& state)
{
    const DashboardSourceData source = workspace();
    const DashboardActionService service;
    std::size_t items = 0;
    // Only build runs in the timed loop. The counter keeps the item count of the last build, and
    // DoNotOptimize keeps the snapshot from being discarded.
    for (auto _ : state) {
        DashboardSnapshot snapshot = service.build(kNow, source);
        items = snapshot.actionItems.size();
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["items"] = static_cast<double>(items);
}
// Five repetitions are reported only as aggregate rows, such as mean and median, not one by one.
BENCHMARK(BM_BuildDashboard)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace ferrolin

BENCHMARK_MAIN();
