// Home tabs scrolling: the dashboard, the products and the change history of a large workspace
// (24 App Store accounts of 8 apps with 3 products each, every account synced but the last few,
// 12 drafts and 400 past writes), offscreen in a window of 1300 x 900 and of 2560 x 1440, against
// fake stores and an in-memory database.
//
//   BM_ScrollDashboard/<width>   the home tab, in a window 600 px tall: it lists a few items of
//                                each kind and fits a taller one
//   BM_ScrollProducts/<width>    the apps tab, its account groups open
//   BM_ScrollChanges/<width>     the change history
//
// Each page is scrolled from top to end and back in steps of 120 px, each step until its paint is
// done. Counters: `longest_step_work_ms`, the longest step on the event thread's own processor
// clock (which a busy machine does not inflate), `longest_step_wall_ms` the same on the wall clock,
// `largest_paint_kpx`, the most pixels of the scrolled content one step repainted, in thousands,
// `steps`, and `page_height`, the height of what scrolls.
//
// Target: `longest_step_work_ms` under 16 ms at both widths.

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/routes.h"
#include "models/app_connection.h"
#include "models/app_metadata.h"
#include "models/audit_log_entry.h"
#include "models/connection_sync_status.h"
#include "models/pricing_draft.h"
#include "screen_bench_support.h"
#include "state/home_navigation.h"
#include "ui/design_system/navigator.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

constexpr int kScrollStep = 120;
constexpr int kAccounts = 24;
constexpr int kUnsyncedAccounts = 4;
constexpr int kAppsPerAccount = 8;
constexpr int kDrafts = 12;
constexpr int kPastWrites = 400;
const DateTime kNow = DateTime::utc(2025, 6, 1, 12);

std::string accountId(int account)
{
    return "acct-" + std::to_string(account);
}

void seedAccounts(LocalDatabaseApi& database)
{
    std::vector<AppConnection> accounts;
    for (int account = 0; account < kAccounts; ++account) {
        accounts.push_back({.id = accountId(account),
                            .platform = StorePlatform::apple,
                            .label = "Studio " + std::to_string(100 + account),
                            .createdAt = DateTime::utc(2025, 1, 1),
                            .connected = true,
                            .accountIdentifier = std::nullopt,
                            .isPrimary = account == 0});
        if (account < kAccounts - kUnsyncedAccounts) {
            ConnectionSyncStatus status;
            status.connectionId = accountId(account);
            status.platform = StorePlatform::apple;
            status.lastAttemptAt = kNow.addSeconds(-600LL * (account + 1));
            status.lastSuccessAt = status.lastAttemptAt;
            database.upsertConnectionSyncStatus(status);
        }
    }
    database.upsertConnections(accounts);
}

void seedCatalogue(LocalDatabaseApi& database)
{
    std::map<std::string, AppMetadata> apps;
    std::vector<PricingEntity> products;
    for (int account = 0; account < kAccounts; ++account) {
        for (int app = 0; app < kAppsPerAccount; ++app) {
            const std::string appId = "com.studio" + std::to_string(account) + ".app" + std::to_string(app);
            const std::string connection = accountId(account);
            using Catalogue = test::BulkPricingCatalogue;
            apps[connection + "::" + appId]
                = Catalogue::metadata(appId, "App " + std::to_string(account * 100 + app), connection);
            products.push_back(
                Catalogue::product(appId, connection, EntityType::subscription, "monthly", "Monthly", 4.99));
            products.push_back(
                Catalogue::product(appId, connection, EntityType::subscription, "yearly", "Yearly", 39.99));
            products.push_back(
                Catalogue::product(appId, connection, EntityType::inAppPurchase, "coins", "Coins", 0.99));
        }
    }
    database.replaceAppMetadataForPlatform(apps, StorePlatform::apple);
    database.cachePricingEntities(products, StorePlatform::apple);
}

void seedDrafts(LocalDatabaseApi& database)
{
    for (int n = 0; n < kDrafts; ++n) {
        PricingDraft draft;
        draft.entityId = "com.studio0.app" + std::to_string(n % kAppsPerAccount) + "|subscription|monthly";
        draft.platform = StorePlatform::apple;
        const std::string connection = accountId(n % kAccounts);
        draft.connectionId = connection;
        draft.entityKey = "apple::" + connection + "::" + draft.entityId + "#" + std::to_string(n);
        draft.id = "draft::" + draft.entityKey;
        draft.createdAt = kNow.addSeconds(-60LL * (n + 1));
        draft.updatedAt = draft.createdAt;
        database.upsertPricingDraft(draft);
    }
}

// Every tenth write was refused; the others were written.
void seedPastWrites(LocalDatabaseApi& database)
{
    for (int n = 0; n < kPastWrites; ++n) {
        const bool written = n % 10 != 0;
        const std::string appId = "com.studio" + std::to_string(n % kAccounts) + ".app" + std::to_string(n % 8);
        AuditLogEntry entry;
        entry.id = "write-" + std::to_string(n);
        entry.platform = StorePlatform::apple;
        entry.appId = appId;
        entry.connectionId = accountId(n % kAccounts);
        entry.timestamp = kNow.addSeconds(-1800LL * (n + 1));
        for (const char* territory : {"FRA", "DEU", "JPN", "GBR", "CAN"}) {
            AuditLogChange change;
            change.countryCode = territory;
            change.entityId = appId + "|subscription|monthly-" + std::to_string(n);
            change.oldPrice = 4.99;
            change.newPrice = 5.49;
            change.outcome = WriteLineOutcome{.state = written ? WriteLineState::written : WriteLineState::refused};
            entry.changes.push_back(change);
        }
        entry.success = written;
        database.saveAuditLog(entry);
    }
}

QSize windowOfWidth(int width)
{
    return width >= 2560 ? QSize(width, 1440) : QSize(width, 900);
}

QSize shortWindowOfWidth(int width)
{
    return {width, 600};
}

// One home tab in a window of its own over the seeded workspace, scrolled through once it has
// shown what it lists.
void scrollTab(benchmark::State& state, HomeTab tab, const char* scrollName, QSize (*window)(int width) = windowOfWidth)
{
    bench::Texts texts;
    bench::LongestScrollStep scrolled;
    int pageHeight = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::FakeScope fakes;
        seedAccounts(*fakes.database);
        seedCatalogue(*fakes.database);
        seedDrafts(*fakes.database);
        seedPastWrites(*fakes.database);
        bench::ScreenWindow screen(*fakes.scope, texts.localization());
        Navigator& navigator = screen.navigator;
        navigator.setRoot(Routes::application().buildTab(tab, screen.context));
        navigator.resize(window(static_cast<int>(state.range(0))));
        navigator.show();
        auto* view = navigator.findChild<QScrollArea*>(QString::fromLatin1(scrollName));
        // Longer than its view once the page lists what the workspace holds.
        const auto listed = [view] { return view != nullptr && view->verticalScrollBar()->maximum() > 0; };
        if (!bench::waitUntil(listed, std::chrono::minutes(1))) {
            state.SkipWithError("the page did not list the workspace");
            break;
        }
        bench::runFor(std::chrono::seconds(1));
        pageHeight = view->widget()->height();
        state.ResumeTiming();
        scrolled = bench::scrollThrough(*view, kScrollStep);
    }
    bench::countScrollSteps(state, scrolled);
    state.counters["page_height"] = pageHeight;
}

void BM_ScrollDashboard(benchmark::State& state)
{
    scrollTab(state, HomeTab::home, "dashboard-content", shortWindowOfWidth);
}
BENCHMARK(BM_ScrollDashboard)->Arg(1300)->Arg(2560)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ScrollProducts(benchmark::State& state)
{
    scrollTab(state, HomeTab::apps, "apps-groups");
}
BENCHMARK(BM_ScrollProducts)->Arg(1300)->Arg(2560)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ScrollChanges(benchmark::State& state)
{
    scrollTab(state, HomeTab::changes, "audit-list");
}
BENCHMARK(BM_ScrollChanges)->Arg(1300)->Arg(2560)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace ferrolin

int main(int argc, char** argv)
{
    return ferrolin::bench::runScreenBenchmarks(argc, argv);
}
