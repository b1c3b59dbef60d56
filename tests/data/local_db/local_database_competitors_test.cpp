/*
 * Checks how the local database stores competitor watch items and their price observations. The
 * tests cover round trips with normalised codes and times, replacement on save, removal on delete,
 * skipping of unreadable rows, and retention cleanup. Each fixture test builds items with
 * watchItem and observations with observation, then saves them through the database object. It
 * checks the result both through the load methods and directly through raw() SQL. insertWatchRow
 * and raw inserts write rows that the save methods would not produce, to show how loading copes
 * with them.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "data/local_db/local_database.h"
#include "data/local_db/sql_values.h"
#include "database_fixture.h"

namespace ferrolin {
namespace {

using test::countRows;
using test::idsOf;
using test::thrownText;

// Fixed reference instant that the tests offset with addDays, addHours or addSeconds, so expected
// orderings and cut-offs are deterministic.
const DateTime kNow = DateTime::utc(2025, 3, 1, 10, 15, 30, 123);

// Builds an enabled apple watch item with no check, view or status recorded yet; tests change
// single fields to cover one case at a time. The display name follows the store id, so "111" gives
// "App 111".
CompetitorWatchItem watchItem(const std::string& id, const std::string& storeAppId, const DateTime& createdAt)
{
    return {.id = id,
            .platform = CompetitorSourcePlatform::apple,
            .externalAppId = storeAppId,
            .displayName = "App " + storeAppId,
            .enabled = true,
            .countryCodes = {"DE", "US"},
            .includeAppPrice = true,
            .includeIapPrices = false,
            .createdAt = createdAt,
            .lastCheckedAt = std::nullopt,
            .lastViewedAt = std::nullopt,
            .lastStatus = std::nullopt,
            .lastErrorCode = std::nullopt};
}

// Builds a US app-price observation at 2.99. Status and currency are parameters because the
// cleanup tests group and keep observations by them.
CompetitorSnapshot observation(const std::string& id, const std::string& watchId, const DateTime& fetchedAt,
                               CompetitorFetchStatus status = CompetitorFetchStatus::complete,
                               std::optional<std::string> currency = "USD")
{
    return {.id = id,
            .watchItemId = watchId,
            .countryCode = "US",
            .productKey = "app",
            .productName = "Rival",
            .productType = CompetitorProductType::app,
            .priceAmount = 2.99,
            .currencyCode = std::move(currency),
            .formattedPrice = "$2.99",
            .fetchedAt = fetchedAt,
            .status = status,
            .source = "itunes_lookup"};
}

// Adds a way to place watch rows through SQL, so tests can store values the save path would reject
// or normalise.
class CompetitorTablesTest : public test::DatabaseFixture {
protected:
    // Stores a watch row as given, behind the database object's back.
    void insertWatchRow(const std::string& id, const std::string& platform, const std::string& codesJson,
                        const std::string& createdAt, int enabled = 1,
                        const std::optional<std::string>& lastStatus = {})
    {
        // The store app id is "app-" plus the id, so every inserted row gets a distinct one.
        execute(raw(),
                "INSERT INTO competitor_watch_items (id, platform, store_app_id, enabled, "
                "country_codes_json, created_at, last_status) VALUES (?, ?, ?, ?, ?, ?, ?)",
                id, platform, "app-" + id, enabled, codesJson, createdAt, lastStatus);
    }
};

// ---- Watch items ---------------------------------------------------------------------------

TEST_F(CompetitorTablesTest, WatchItemsRoundTripNewestFirstWithNormalisedCountries)
{
    CompetitorWatchItem older = watchItem("w1", "111", kNow.addDays(-1));
    // Padded, lower-case, duplicate and empty codes. The stored JSON checked below keeps only "DE"
    // and "US": trimmed, upper-cased, deduplicated, empties dropped, in sorted order.
    older.countryCodes = {" us", "de", "US", ""};
    CompetitorWatchItem newer = watchItem("w2", "222", kNow);
    // A local time reads back as its UTC equivalent, which is why the expectation below converts
    // it with toUtc.
    newer.lastCheckedAt = DateTime::local(2025, 3, 1, 9);
    newer.lastViewedAt = kNow;
    newer.lastStatus = CompetitorFetchStatus::partial;
    newer.lastErrorCode = "competitor_partial";
    database.upsertCompetitorWatchItem(older);
    database.upsertCompetitorWatchItem(newer);

    EXPECT_EQ(raw()
                  .execAndGet("SELECT country_codes_json FROM competitor_watch_items "
                              "WHERE id = 'w1'")
                  .getString(),
              R"(["DE","US"])");
    CompetitorWatchItem expectedOlder = older;
    expectedOlder.countryCodes = {"DE", "US"};
    CompetitorWatchItem expectedNewer = newer;
    expectedNewer.lastCheckedAt = newer.lastCheckedAt->toUtc();
    // newer has the later createdAt, so it is listed first.
    EXPECT_EQ(database.loadCompetitorWatchItems(), (std::vector<CompetitorWatchItem>{expectedNewer, expectedOlder}));
}

TEST_F(CompetitorTablesTest, SavingAnItemAgainUpdatesItInPlaceAndKeepsItsObservations)
{
    database.upsertCompetitorWatchItem(watchItem("w1", "111", kNow));
    database.saveCompetitorSnapshots({observation("o1", "w1", kNow), observation("o2", "w1", kNow)});

    // Same id and store app, with only the viewed time and display name changed, so this save
    // updates the existing item.
    CompetitorWatchItem viewed = watchItem("w1", "111", kNow);
    viewed.lastViewedAt = kNow.addHours(1);
    viewed.displayName = std::nullopt;
    database.upsertCompetitorWatchItem(viewed);

    EXPECT_EQ(database.loadCompetitorWatchItems(), std::vector<CompetitorWatchItem>{viewed});
    // The second save of w1 kept both of its observations.
    EXPECT_EQ(countRows(raw(), "competitor_price_snapshots"), 2);
}

TEST_F(CompetitorTablesTest, AnotherIdForTheSameStoreAppReplacesThatItemAndItsObservations)
{
    database.upsertCompetitorWatchItem(watchItem("old-id", "111", kNow));
    database.upsertCompetitorWatchItem(watchItem("other", "222", kNow));
    database.saveCompetitorSnapshots({observation("o1", "old-id", kNow), observation("o2", "other", kNow)});

    // A new id for store app 111 takes the place of "old-id", and o1 goes with it; "other" and its
    // o2 are untouched.
    database.upsertCompetitorWatchItem(watchItem("watch::appStore::111", "111", kNow.addDays(1)));

    // The replacement was created a day later than "other", so it sorts first.
    EXPECT_EQ(idsOf(database.loadCompetitorWatchItems()), (std::vector<std::string>{"watch::appStore::111", "other"}));
    EXPECT_EQ(idsOf(database.loadCompetitorSnapshots("old-id", 10)), std::vector<std::string>{});
    EXPECT_EQ(idsOf(database.loadCompetitorSnapshots("other", 10)), std::vector<std::string>{"o2"});
}

TEST_F(CompetitorTablesTest, StoredFlagsAndStatusesRead)
{
    struct Case {
        int enabled;
        std::optional<std::string> lastStatus;
        bool expectedEnabled;
        std::optional<CompetitorFetchStatus> expectedStatus;
    };
    // Enabled 2 reads as false in these cases, so only 1 shows as enabled.
    const std::vector<Case> cases{
        {1, "complete", true, CompetitorFetchStatus::complete},
        {0, std::nullopt, false, std::nullopt},
        // A status this build does not know reads as absent; the row stays readable.
        {2, "stale", false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Labels any failure with this case's enabled value, which differs in every case.
        SCOPED_TRACE(c.enabled);
        // Empties the table so each case loads exactly one row.
        raw().exec("DELETE FROM competitor_watch_items");
        insertWatchRow("w", "apple", "[]", "2025-01-01T00:00:00.000Z", c.enabled, c.lastStatus);

        const std::vector<CompetitorWatchItem> items = database.loadCompetitorWatchItems();
        ASSERT_EQ(items.size(), 1U);
        EXPECT_EQ(items[0].enabled, c.expectedEnabled);
        EXPECT_EQ(items[0].lastStatus, c.expectedStatus);
    }
    // None of these rows is recorded as an issue, including the one with an unknown status.
    EXPECT_TRUE(database.readIssues().empty());
}

TEST_F(CompetitorTablesTest, UnreadableWatchRowsAreSkippedAndRecorded)
{
    // One valid row, then four rows with one defect each: an unknown platform, non-string codes,
    // codes in an object, and an unparseable creation time.
    insertWatchRow("good", "apple", R"(["US"])", "2025-01-03T00:00:00.000Z");
    insertWatchRow("amazon", "amazon", "[]", "2025-01-02T00:00:00.000Z");
    insertWatchRow("numbers", "google", "[1]", "2025-01-01T00:00:00.000Z");
    insertWatchRow("object", "google", "{}", "2025-01-01T00:00:00.000Z");
    insertWatchRow("no-date", "apple", "[]", "yesterday");

    EXPECT_EQ(idsOf(database.loadCompetitorWatchItems()), std::vector<std::string>{"good"});
    std::vector<std::string> issues;
    for (const DatabaseRecordIssue& issue : database.readIssues()) {
        issues.push_back(describe(issue));
    }
    std::vector<std::string> expected;
    for (const char* id : {"amazon", "numbers", "object", "no-date"}) {
        expected.push_back(describe(DatabaseRecordIssue{"competitor_watch_items", id, "invalid_record"}));
    }
    // Both lists are sorted so the comparison does not depend on the order in which issues were
    // recorded.
    std::sort(issues.begin(), issues.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(issues, expected);
}

TEST_F(CompetitorTablesTest, DeletingAnItemRemovesItsObservations)
{
    database.upsertCompetitorWatchItem(watchItem("w1", "111", kNow));
    database.upsertCompetitorWatchItem(watchItem("w2", "222", kNow));
    database.saveCompetitorSnapshots({observation("o1", "w1", kNow), observation("o2", "w2", kNow)});

    database.deleteCompetitorWatchItem("w1");
    // Deleting an id that does not exist is a no-op and does not throw.
    database.deleteCompetitorWatchItem("unknown");

    EXPECT_EQ(idsOf(database.loadCompetitorWatchItems()), std::vector<std::string>{"w2"});
    // o1 went with w1; only w2's o2 remains.
    EXPECT_EQ(countRows(raw(), "competitor_price_snapshots"), 1);
}

// ---- Observations --------------------------------------------------------------------------

TEST_F(CompetitorTablesTest, ObservationsRoundTripNewestFirstWithUpperCaseCodes)
{
    database.upsertCompetitorWatchItem(watchItem("w1", "111", kNow));
    CompetitorSnapshot older = observation("o1", "w1", kNow.addDays(-1));
    // Lower-case country and currency codes come back upper-cased, as the expectations below show.
    older.countryCode = "us";
    older.currencyCode = "usd";
    CompetitorSnapshot newer
        = observation("o2", "w1", DateTime::local(2025, 3, 2, 8), CompetitorFetchStatus::failed, std::nullopt);
    newer.productKey = "iap";
    newer.productName = std::nullopt;
    newer.productType = CompetitorProductType::inAppPurchase;
    newer.priceAmount = std::nullopt;
    newer.formattedPrice = std::nullopt;
    database.saveCompetitorSnapshots({older, newer});

    CompetitorSnapshot expectedOlder = older;
    expectedOlder.countryCode = "US";
    expectedOlder.currencyCode = "USD";
    CompetitorSnapshot expectedNewer = newer;
    expectedNewer.fetchedAt = newer.fetchedAt.toUtc();
    // newer was fetched on 2025-03-02, after older's 2025-02-28, so it is listed first.
    EXPECT_EQ(database.loadCompetitorSnapshots("w1", 20),
              (std::vector<CompetitorSnapshot>{expectedNewer, expectedOlder}));
}

TEST_F(CompetitorTablesTest, SavingAnObservationIdAgainReplacesIt)
{
    database.upsertCompetitorWatchItem(watchItem("w1", "111", kNow));
    database.saveCompetitorSnapshots({observation("o1", "w1", kNow)});
    CompetitorSnapshot corrected = observation("o1", "w1", kNow);
    corrected.priceAmount = 3.49;
    // Same id "o1" with a new price; the load then shows one row holding 3.49.
    database.saveCompetitorSnapshots({corrected});

    EXPECT_EQ(database.loadCompetitorSnapshots("w1", 20), std::vector<CompetitorSnapshot>{corrected});
}

TEST_F(CompetitorTablesTest, AFailingObservationStoresNoneOfTheBatch)
{
    database.upsertCompetitorWatchItem(watchItem("w1", "111", kNow));

    // o2 names a watch item that does not exist, so the batch throws and o1 is not kept either.
    EXPECT_THROW(
        database.saveCompetitorSnapshots({observation("o1", "w1", kNow), observation("o2", "missing-item", kNow)}),
        SQLite::Exception);
    EXPECT_EQ(countRows(raw(), "competitor_price_snapshots"), 0);
}

TEST(CompetitorObservations, SavingNoObservationsDoesNotOpenTheDatabase)
{
    // The file lies in a subfolder that this test does not create, so opening it fails.
    const std::string path = (std::filesystem::temp_directory_path() / "ferrolin-missing-dir" / "ferrolin.db").string();
    LocalDatabase database(path);

    // An empty batch returns before opening anything, so no file appears and nothing throws.
    database.saveCompetitorSnapshots({});

    EXPECT_FALSE(std::filesystem::exists(path));
    // Loading does open the database and fails here, which shows the path really cannot be used.
    EXPECT_THROW((void)database.loadCompetitorWatchItems(), SQLite::Exception);
}

TEST_F(CompetitorTablesTest, ObservationLimitIsClampedToOneThroughFiveThousand)
{
    database.upsertCompetitorWatchItem(watchItem("w1", "111", kNow));
    std::vector<CompetitorSnapshot> many;
    // 5001 observations one second apart, so o5000 is the newest.
    for (int i = 0; i < 5001; ++i) {
        many.push_back(observation("o" + std::to_string(i), "w1", kNow.addSeconds(i)));
    }
    database.saveCompetitorSnapshots(many);

    struct Case {
        int limit;
        std::size_t expected;
    };
    // Limit 0 yields 1 row and 9000 yields 5000, so the limit is clamped to 1..5000. Each result
    // starts with the newest observation, o5000.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{20, 20}, Case{5000, 5000}, Case{9000, 5000}}) {
        SCOPED_TRACE(c.limit);
        const std::vector<CompetitorSnapshot> loaded = database.loadCompetitorSnapshots("w1", c.limit);
        ASSERT_EQ(loaded.size(), c.expected);
        EXPECT_EQ(loaded.front().id, "o5000");
    }
}

TEST_F(CompetitorTablesTest, UnreadableObservationRowsAreSkippedAndRecorded)
{
    database.upsertCompetitorWatchItem(watchItem("w1", "111", kNow));
    database.saveCompetitorSnapshots({observation("good", "w1", kNow)});
    // Rows with an unknown product type, an unknown status, a text price and an unparseable fetch
    // time, all newer than "good". They are inserted through SQL because the save method cannot
    // produce them.
    raw().exec(R"sql(
INSERT INTO competitor_price_snapshots (id, watch_id, country_code, product_key, product_type,
  price_amount, fetch_status, source, fetched_at) VALUES
  ('bad-type', 'w1', 'US', 'app', 'bundle', NULL, 'complete', 's', '2025-03-02T00:00:00.000Z'),
  ('bad-status', 'w1', 'US', 'app', 'app', NULL, 'stale', 's', '2025-03-03T00:00:00.000Z'),
  ('bad-price', 'w1', 'US', 'app', 'app', 'cheap', 'complete', 's', '2025-03-04T00:00:00.000Z'),
  ('bad-date', 'w1', 'US', 'app', 'app', 1, 'complete', 's', 'soon'))sql");

    // A limit of 5 covers all five rows, yet only "good" is returned.
    EXPECT_EQ(idsOf(database.loadCompetitorSnapshots("w1", 5)), std::vector<std::string>{"good"});
    std::vector<std::string> recorded;
    for (const DatabaseRecordIssue& issue : database.readIssues()) {
        EXPECT_EQ(issue.table, "competitor_price_snapshots");
        EXPECT_EQ(issue.code, "invalid_record");
        recorded.push_back(issue.recordId);
    }
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, (std::vector<std::string>{"bad-date", "bad-price", "bad-status", "bad-type"}));
}

// ---- Retention -----------------------------------------------------------------------------

TEST_F(CompetitorTablesTest, CleanupKeepsTheNewestFiveThousandObservationsOfAnItem)
{
    database.upsertCompetitorWatchItem(watchItem("w1", "111", kNow));
    std::vector<CompetitorSnapshot> many;
    // All observations are failed, so none is protected as a newest complete one and only the
    // count cap applies.
    for (int i = 0; i < 5002; ++i) {
        many.push_back(observation("o" + std::to_string(i), "w1", kNow.addSeconds(i), CompetitorFetchStatus::failed));
    }
    database.saveCompetitorSnapshots(many);

    // A cut-off a year back removes nothing by age. 5002 rows minus the cap of 5000 deletes 2, the
    // oldest, o0 and o1.
    EXPECT_EQ(database.cleanupCompetitorSnapshots(kNow.addDays(-365)), 2);

    EXPECT_EQ(countRows(raw(), "competitor_price_snapshots"), 5000);
    EXPECT_EQ(raw()
                  .execAndGet("SELECT COUNT(*) FROM competitor_price_snapshots "
                              "WHERE id IN ('o0', 'o1')")
                  .getInt(),
              0);
}

TEST_F(CompetitorTablesTest, CleanupKeepsTheNewestCompleteObservationOfEveryGroup)
{
    const DateTime cutOff = kNow.addDays(-365);
    const DateTime twoYearsAgo = kNow.addDays(-730);
    database.upsertCompetitorWatchItem(watchItem("w1", "111", kNow));
    database.upsertCompetitorWatchItem(watchItem("w2", "222", kNow));
    // Same item in another country, so it forms its own group and its only complete observation
    // survives despite its age.
    CompetitorSnapshot otherMarket = observation("w1-de", "w1", twoYearsAgo.addDays(-1));
    otherMarket.countryCode = "DE";
    database.saveCompetitorSnapshots({
        // US/app/USD: the newest complete one survives however old; a newer failure does not
        // take its place.
        observation("w1-newest-complete", "w1", twoYearsAgo),
        observation("w1-older-complete", "w1", twoYearsAgo.addDays(-1)),
        observation("w1-old-failure", "w1", twoYearsAgo.addDays(1), CompetitorFetchStatus::failed),
        observation("w1-recent-failure", "w1", kNow, CompetitorFetchStatus::failed),
        // A group of its own, market DE.
        otherMarket,
        // An absent and an empty currency are one group; both ties for the newest survive.
        observation("w2-null-newest", "w2", twoYearsAgo, CompetitorFetchStatus::complete, std::nullopt),
        observation("w2-empty-newest", "w2", twoYearsAgo, CompetitorFetchStatus::complete, ""),
        observation("w2-null-older", "w2", twoYearsAgo.addDays(-1), CompetitorFetchStatus::complete, std::nullopt),
        observation("w2-empty-older", "w2", twoYearsAgo.addDays(-2), CompetitorFetchStatus::complete, ""),
    });

    // Four deleted: w1-older-complete, w1-old-failure, w2-null-older and w2-empty-older;
    // w1-recent-failure is newer than the cut-off.
    EXPECT_EQ(database.cleanupCompetitorSnapshots(cutOff), 4);

    // Newest first: kNow, then two years ago, then the DE observation a day older.
    EXPECT_EQ(idsOf(database.loadCompetitorSnapshots("w1", 10)),
              (std::vector<std::string>{"w1-recent-failure", "w1-newest-complete", "w1-de"}));
    std::vector<std::string> w2 = idsOf(database.loadCompetitorSnapshots("w2", 10));
    std::sort(w2.begin(), w2.end());
    EXPECT_EQ(w2, (std::vector<std::string>{"w2-empty-newest", "w2-null-newest"}));
}

TEST_F(CompetitorTablesTest, CleanupFailsOnAnUnparseableFetchTime)
{
    database.upsertCompetitorWatchItem(watchItem("w1", "111", kNow));
    database.saveCompetitorSnapshots({observation("o1", "w1", kNow, CompetitorFetchStatus::failed)});
    // Corrupts the fetch time through SQL. Cleanup then throws a FormatException naming the column
    // and value instead of skipping the row.
    raw().exec("UPDATE competitor_price_snapshots SET fetched_at = 'later'");

    EXPECT_EQ(thrownText([&] { (void)database.cleanupCompetitorSnapshots(kNow); }),
              "FormatException: Invalid date in column \"fetched_at\": later");
}

}  // namespace
}  // namespace ferrolin
