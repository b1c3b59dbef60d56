/*
 * Exercises CompetitorWatchController over a database that reports table writes, a fixed clock, an
 * adapter held by a ManualSleeper, a snapshot family and five storefronts. An app enters the watch
 * list from a price lookup result. A check then asks the adapter for the item's markets, stores
 * one snapshot per country and product observation, trims old history and updates the item's
 * status. Other tests follow country edits, viewing, removal, skipped or failing checks, and the
 * change feed built over stored snapshots. The write counter shows which operations reach readers
 * of the watch list and which leave its table untouched.
 */
#include "state/competitor_watch_controller.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_competitor_store_adapter.h"
#include "fakes/flaky_local_database.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "state_test_support.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;
using test::runOneTurn;

// The clock's time, used as the creation time of a watch added from a lookup.
const DateTime kNow = DateTime::utc(2025, 3, 2, 9);
// 1740830400000000 µs since the epoch.
const DateTime kFetched = DateTime::utc(2025, 3, 1, 12);
// The expected id of the watch created for App Store app 284882215.
const std::string kWatchId = "watch::appStore::284882215";

// A partial lookup result: DE and FR have prices, and US appears only in the status keys. The
// watch built from it covers DE, FR and US.
CompetitorPriceResult lookup()
{
    CompetitorPriceResult result;
    result.app = {.id = "284882215", .name = "Journal"};
    result.prices = {{.countryCode = "DE", .price = 4.99, .currency = "EUR"},
                     {.countryCode = "FR", .price = 5.49, .currency = "EUR"}};
    result.fetchedAt = DateTime::utc(2025, 2, 1);
    result.overallStatus = "partial";
    result.countryStatusCodes.insertOrAssign("app:DE", "success");
    result.countryStatusCodes.insertOrAssign("iap:FR", "success");
    result.countryStatusCodes.insertOrAssign("iap:US", "notFound");
    return result;
}

// DE's price and one purchase, FR unknown, no purchases in FR, US's page failed.
CompetitorFetchResult check(double germanPrice = 4.99, DateTime fetchedAt = kFetched)
{
    CompetitorFetchResult result;
    result.app = CompetitorApp{.id = "284882215"};
    result.countryResults = {
        {.countryCode = "DE",
         .status = CompetitorCountryFetchStatus::success,
         .price
         = CountryPrice{.countryCode = "DE", .price = germanPrice, .currency = "EUR", .formattedPrice = "4,99 €"},
         .app = CompetitorApp{.id = "284882215"}},
        {.countryCode = "FR", .status = CompetitorCountryFetchStatus::notFound, .errorCode = "not_found"},
    };
    result.iapCountryResults = {
        {.countryCode = "DE",
         .status = CompetitorCountryFetchStatus::success,
         .items = {{.name = "a?>", .price = "1,99 €", .priceAmount = 1.99, .currencyCode = "EUR"}}},
        {.countryCode = "FR", .status = CompetitorCountryFetchStatus::empty},
        {.countryCode = "US", .status = CompetitorCountryFetchStatus::timeout, .errorCode = "timeout"},
    };
    result.fetchedAt = fetchedAt;
    result.overallStatus = CompetitorOverallFetchStatus::partial;
    return result;
}

// A JP app snapshot of the watch with a chosen id, time and status, saved straight to the database
// to seed history.
CompetitorSnapshot stored(std::string id, DateTime fetchedAt, CompetitorFetchStatus status)
{
    CompetitorSnapshot snapshot;
    snapshot.id = std::move(id);
    snapshot.watchItemId = kWatchId;
    snapshot.countryCode = "JP";
    snapshot.productKey = "app";
    snapshot.fetchedAt = fetchedAt;
    snapshot.status = status;
    snapshot.source = "itunes_lookup";
    return snapshot;
}

// Snapshot ids in the order they were loaded, for comparing histories.
std::vector<std::string> idsOf(const std::vector<CompetitorSnapshot>& snapshots)
{
    std::vector<std::string> ids;
    for (const CompetitorSnapshot& snapshot : snapshots) {
        ids.push_back(snapshot.id);
    }
    return ids;
}

class CompetitorWatchControllerTest : public ::testing::Test {
protected:
    // items() dereferences the loaded list, so every test relies on this turn having finished the
    // load.
    CompetitorWatchControllerTest()
    {
        runOneTurn();  // the first load
    }

    [[nodiscard]] const std::vector<CompetitorWatchItem>& items() const { return *controller.state().dataOrNull(); }
    // Adds the lookup result as a watch and returns the single listed item. A test that uses it
    // therefore starts from one watch-list write.
    [[nodiscard]] CompetitorWatchItem watched()
    {
        waitFor(controller.addFromResult(lookup()));
        return items().at(0);
    }

    FlakyLocalDatabase database;
    FixedClock clock{kNow};
    ManualSleeper sleeper;
    FakeCompetitorStoreAdapter adapter{&sleeper};
    // The snapshot family shares the test database, is handed to the controller, and also feeds
    // the change family in the last test.
    std::unique_ptr<CompetitorSnapshotsFamily> snapshots = makeCompetitorSnapshotsFamily(database);
    // What the dashboard and other readers of the watch list hear of.
    int watchListWrites = 0;
    // Counts only notifications for the watch-item table, so snapshot writes never move it.
    int listener = database.addChangeListener(
        [this](DatabaseTable table) { watchListWrites += table == DatabaseTable::competitorWatchItems ? 1 : 0; });
    // The storefronts the store sells in. Stored countries outside this list are dropped when
    // read, when checked and when edited.
    CompetitorWatchController controller{{.database = database,
                                          .adapter = adapter,
                                          .now = clock,
                                          .snapshots = *snapshots,
                                          .storefronts = {"DE", "FR", "GB", "JP", "US"}}};
};

TEST_F(CompetitorWatchControllerTest, ALookupResultBecomesAWatchedApp)
{
    EXPECT_TRUE(items().empty());

    const CompetitorWatchItem item = watched();

    EXPECT_EQ(item.id, kWatchId);
    // The countries come from the lookup's price countries together with those named in its status
    // keys, which gives DE, FR and US.
    EXPECT_EQ(item.countryCodes, (std::vector<std::string>{"DE", "FR", "US"}));
    EXPECT_EQ(item.lastStatus, CompetitorFetchStatus::partial);
    // A partial lookup stores the partial status with the competitor_partial code.
    EXPECT_EQ(item.lastErrorCode, "competitor_partial");
    EXPECT_EQ(item.createdAt, kNow);
    EXPECT_EQ(watchListWrites, 1);
}

TEST_F(CompetitorWatchControllerTest, CountriesAreReplacedOnlyWithValidCodes)
{
    const CompetitorWatchItem item = watched();

    // "USA" and "" are not two-letter codes, and " d " trims to a single letter. Nothing valid
    // remains, so the old countries stay and no write happens.
    waitFor(controller.updateCountries(item, {"USA", "", " d "}));
    EXPECT_EQ(items().at(0).countryCodes, item.countryCodes);
    EXPECT_EQ(watchListWrites, 1);

    // " de " and "fr" are trimmed and upper-cased, and "fr" then duplicates FR and is dropped. The
    // invalid entries are skipped, leaving DE and FR and one more write.
    waitFor(controller.updateCountries(item, {" de ", "FR", "fr", "USA", ""}));
    EXPECT_EQ(items().at(0).countryCodes, (std::vector<std::string>{"DE", "FR"}));
    EXPECT_EQ(watchListWrites, 2);
}

// A watch stored with regions the store does not sell in tracks and checks its storefronts only,
// and is stored so by its next check.
TEST_F(CompetitorWatchControllerTest, AWatchOfRegionsWithoutAStorefrontTracksAndChecksOnlyStorefronts)
{
    // Stored straight into the database, bypassing the controller, with AQ, BV and IO, which are
    // not in the storefront list.
    database.upsertCompetitorWatchItem({.id = kWatchId,
                                        .externalAppId = "284882215",
                                        .displayName = "Journal",
                                        .countryCodes = {"AQ", "BV", "DE", "FR", "IO", "US"}});
    waitFor(controller.reload());
    const CompetitorWatchItem item = items().at(0);
    // The reload keeps only storefront codes, in their stored order.
    EXPECT_EQ(item.countryCodes, (std::vector<std::string>{"DE", "FR", "US"}));

    adapter.answer(check());
    QCoro::Task<> refresh = controller.refreshNow(item);
    sleeper.advance(1ms);
    waitFor(std::move(refresh));
    ASSERT_EQ(adapter.calls().size(), 1U);
    EXPECT_EQ(adapter.calls()[0].markets, (std::vector<std::string>{"DE", "FR", "US"}));
    // The check writes the filtered countries back, so the database no longer holds the other
    // regions.
    EXPECT_EQ(database.loadCompetitorWatchItems().at(0).countryCodes, (std::vector<std::string>{"DE", "FR", "US"}));

    // Codes that all fall outside the storefronts leave nothing to store, so the item keeps its
    // countries.
    waitFor(controller.updateCountries(items().at(0), {"aq", "BV"}));
    EXPECT_EQ(items().at(0).countryCodes, (std::vector<std::string>{"DE", "FR", "US"}));
}

TEST_F(CompetitorWatchControllerTest, ViewingAndRemovingAnItemAreStored)
{
    const CompetitorWatchItem item = watched();
    const DateTime viewed = DateTime::utc(2025, 3, 5, 8);

    // An unknown id changes nothing and sends no notification.
    waitFor(controller.markViewed("watch::appStore::1", viewed));
    EXPECT_EQ(watchListWrites, 1);
    waitFor(controller.markViewed(item.id, viewed));
    EXPECT_EQ(items().at(0).lastViewedAt, viewed);

    waitFor(controller.remove(item.id));
    EXPECT_TRUE(items().empty());
    EXPECT_TRUE(database.loadCompetitorWatchItems().empty());
    // Marking the item viewed and removing it each add one write to the one made when it was
    // added.
    EXPECT_EQ(watchListWrites, 3);
}

TEST_F(CompetitorWatchControllerTest, ACheckStoresEveryObservationAndTheItemsNewStatus)
{
    const CompetitorWatchItem item = watched();
    adapter.answer(check());
    // kFetched in microseconds since the epoch, the time part of each snapshot id.
    const std::string at = "1740830400000000";

    QCoro::Task<> refresh = controller.refreshNow(item);
    // isRefreshing turns true as soon as the check starts and false once it ends.
    EXPECT_TRUE(controller.isRefreshing(item.id));
    sleeper.advance(1ms);
    waitFor(std::move(refresh));

    ASSERT_EQ(adapter.calls().size(), 1U);
    EXPECT_EQ(adapter.calls()[0].appId, "284882215");
    EXPECT_EQ(adapter.calls()[0].markets, item.countryCodes);
    EXPECT_FALSE(controller.isRefreshing(item.id));
    const std::vector<CompetitorSnapshot> history = database.loadCompetitorSnapshots(item.id, 100);
    std::vector<std::string> ids = idsOf(history);
    std::sort(ids.begin(), ids.end());
    // One snapshot per observation: app prices for DE and FR, and purchases for DE, FR and US. US
    // has no app snapshot because the check reports no US app entry. App ids end in country and
    // time, purchase ids add iap, and the DE purchase id also carries a segment for its one item.
    EXPECT_EQ(ids,
              (std::vector<std::string>{kWatchId + "::DE::" + at, kWatchId + "::DE::iap::YT8-::" + at,
                                        kWatchId + "::FR::" + at, kWatchId + "::FR::iap::" + at,
                                        kWatchId + "::US::iap::" + at}));
    for (const CompetitorSnapshot& snapshot : history) {
        SCOPED_TRACE(snapshot.id);
        // DE's price, DE's purchase and FR's empty purchase list count as complete. FR's not-found
        // app and US's timed-out purchases are stored as failed.
        const bool usable = snapshot.id.starts_with(kWatchId + "::DE") || snapshot.id == kWatchId + "::FR::iap::" + at;
        EXPECT_EQ(snapshot.status, usable ? CompetitorFetchStatus::complete : CompetitorFetchStatus::failed);
        // Snapshots take the result's fetch time, not the clock's, and the item's last check below
        // does the same.
        EXPECT_EQ(snapshot.fetchedAt, kFetched);
        EXPECT_EQ(snapshot.source, "itunes_lookup");
    }
    const CompetitorWatchItem after = items().at(0);
    EXPECT_EQ(after.lastCheckedAt, kFetched);
    EXPECT_EQ(after.lastStatus, CompetitorFetchStatus::partial);
    EXPECT_EQ(after.lastErrorCode, "competitor_partial");
    // Adding the item and one check make two writes; the snapshots themselves are not counted.
    EXPECT_EQ(watchListWrites, 2);
}

TEST_F(CompetitorWatchControllerTest, ACheckCleansUpHistoryOlderThanAYearBeforeItsFetch)
{
    const CompetitorWatchItem item = watched();
    // Exactly one year before kFetched. The snapshot at this instant is kept and the one a second
    // older is deleted, so the bound is inclusive.
    const DateTime cutOff = DateTime::utc(2024, 3, 1, 12);
    database.saveCompetitorSnapshots({stored("at-cut-off", cutOff, CompetitorFetchStatus::failed),
                                      stored("just-before", cutOff.addSeconds(-1), CompetitorFetchStatus::failed)});
    adapter.answer(check());

    QCoro::Task<> refresh = controller.refreshNow(item);
    sleeper.advance(1ms);
    waitFor(std::move(refresh));

    const std::vector<std::string> ids = idsOf(database.loadCompetitorSnapshots(item.id, 100));
    EXPECT_NE(std::find(ids.begin(), ids.end(), "at-cut-off"), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "just-before"), ids.end());
}

TEST_F(CompetitorWatchControllerTest, ACheckRunningOrOfAGoogleItemIsNotStartedAgain)
{
    const CompetitorWatchItem item = watched();
    CompetitorWatchItem google = item;
    google.id = "watch::playStore::com.example";
    google.platform = CompetitorSourcePlatform::google;
    adapter.answer(check());

    // The repeat call made while the first check runs returns without fetching, and the item on
    // the Google platform is not checked, so the adapter sees one call.
    QCoro::Task<> refresh = controller.refreshNow(item);
    waitFor(controller.refreshNow(item));
    waitFor(controller.refreshNow(google));
    sleeper.advance(1ms);
    waitFor(std::move(refresh));

    EXPECT_EQ(adapter.calls().size(), 1U);
    EXPECT_FALSE(controller.isRefreshing(google.id));
}

TEST_F(CompetitorWatchControllerTest, AFailedFetchStoresNothingAndReachesTheCallerAfterCleaningUp)
{
    const CompetitorWatchItem item = watched();
    adapter.fail(std::make_exception_ptr(std::runtime_error("offline")));

    QCoro::Task<> refresh = controller.refreshNow(item);
    sleeper.advance(1ms);
    // The adapter's error reaches the awaiting caller only after the refreshing mark has been
    // cleared.
    EXPECT_THROW(waitFor(std::move(refresh)), std::runtime_error);

    EXPECT_FALSE(controller.isRefreshing(item.id));
    EXPECT_TRUE(database.loadCompetitorSnapshots(item.id, 100).empty());
    // No snapshots and no item write: the item equals its state before the check.
    EXPECT_EQ(items().at(0), item);
    EXPECT_EQ(watchListWrites, 1);
}

TEST_F(CompetitorWatchControllerTest, TheLatestChangesFollowEachCheck)
{
    const CompetitorWatchItem item = watched();
    const std::unique_ptr<CompetitorSnapshotChangesFamily> changesFamily
        = makeCompetitorSnapshotChangesFamily(*snapshots);
    CompetitorSnapshotChangesFamily::Handle changes = changesFamily->watch(item.id);
    EXPECT_TRUE(changes->value().value().dataOrNull()->empty());

    // The two checks are an hour apart and differ only in DE's app price, 4.99 then 5.99.
    adapter.answer(check(4.99, kFetched));
    adapter.answer(check(5.99, kFetched.addSeconds(3600)));
    for (int run = 0; run < 2; ++run) {
        QCoro::Task<> refresh = controller.refreshNow(item);
        sleeper.advance(1ms);
        waitFor(std::move(refresh));
    }
    // The history reads again, then the changes follow it.
    runOneTurn();
    runOneTurn();

    const std::vector<CompetitorSnapshotChange>& shown = *changes->value().value().dataOrNull();
    // The feed holds one change, DE's app price, whose delta is 5.99 minus 4.99, that is 1.0.
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].current.productKey, "app");
    EXPECT_EQ(shown[0].current.countryCode, "DE");
    EXPECT_NEAR(shown[0].amountDelta, 1.0, 1e-9);
}

}  // namespace
}  // namespace ferrolin
