/*
 * Tests for the competitor-watch rules: how a price lookup becomes a watch item, how market codes
 * are narrowed to the shipped storefront list, and how stored price snapshots are compared into
 * changes. The lookup helper builds one shared result that the item tests change one field at a
 * time. The storefront list is read once from the bundled assets and passed to every rule that
 * filters markets. The snapshot tests build observations with the observed helper and check which
 * pairs are reported and with what deltas.
 */
#include "logic/competitor_watch_rules.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/asset_bundle.h"

namespace ferrolin {
namespace {

// The two times differ so the item tests can tell the creation and view times from the last-check
// time, which must come from the lookup's fetch time.
const DateTime kNow = DateTime::utc(2025, 3, 2, 9);
const DateTime kFetched = DateTime::utc(2025, 3, 1, 12);

// Every price is in EUR, so the lookup's markets differ only by country code.
CountryPrice price(std::string country, double amount)
{
    return {.countryCode = std::move(country), .price = amount, .currency = "EUR"};
}

// The storefronts of the shipped territory list.
const std::vector<std::string>& storefronts()
{
    // A function-local static reads the asset bundle on first use only, and every later test
    // reuses the same list.
    static const std::vector<std::string> codes = appStoreStorefronts(DirectoryAssetBundle(FERROLIN_ASSETS_DIR "/.."));
    return codes;
}

// Prices name DE and FR, and the status keys add US under the "iap:" prefix. The item tests expect
// the watched markets to be the union of both sources, DE, FR and US. No in-app price list is set,
// so by default only the app price is watched.
CompetitorPriceResult lookup(std::string overallStatus)
{
    CompetitorPriceResult result;
    result.app = {.id = "284882215", .name = "Journal"};
    result.prices = {price("DE", 4.99), price("FR", 5.49)};
    result.fetchedAt = kFetched;
    result.overallStatus = std::move(overallStatus);
    result.countryStatusCodes.insertOrAssign("app:DE", "success");
    result.countryStatusCodes.insertOrAssign("iap:FR", "success");
    result.countryStatusCodes.insertOrAssign("iap:US", "notFound");
    return result;
}

TEST(CompetitorWatchItemFromResultTest, WatchesEveryMarketOfTheLookupUnderTheAppsId)
{
    // The id is built from the platform and the lookup's app id. Creation and last-view times take
    // the given now, while lastCheckedAt keeps the lookup's own fetch time.
    const CompetitorWatchItem item = competitorWatchItemFromResult(lookup("success"), kNow, storefronts());

    EXPECT_EQ(item.id, "watch::appStore::284882215");
    EXPECT_EQ(item.externalAppId, "284882215");
    EXPECT_EQ(item.displayName, "Journal");
    EXPECT_EQ(item.platform, CompetitorSourcePlatform::apple);
    EXPECT_EQ(item.countryCodes, (std::vector<std::string>{"DE", "FR", "US"}));
    EXPECT_TRUE(item.includeAppPrice);
    EXPECT_FALSE(item.includeIapPrices);
    EXPECT_EQ(item.createdAt, kNow);
    EXPECT_EQ(item.lastViewedAt, kNow);
    EXPECT_EQ(item.lastCheckedAt, kFetched);
}

TEST(CompetitorWatchItemFromResultTest, TheLookupsOverallStatusBecomesTheItemsLastStatus)
{
    struct Case {
        std::string overall;
        CompetitorFetchStatus status;
        std::optional<std::string> errorCode;
    };
    // Each error code is "competitor_" followed by the raw status, so the empty status gives just
    // "competitor_". Both the empty and the "failed" status map to failed, and only "success"
    // carries no error code.
    const std::vector<Case> cases{
        {"success", CompetitorFetchStatus::complete, std::nullopt},
        {"partial", CompetitorFetchStatus::partial, "competitor_partial"},
        {"unsupported", CompetitorFetchStatus::unsupported, "competitor_unsupported"},
        {"failed", CompetitorFetchStatus::failed, "competitor_failed"},
        {"", CompetitorFetchStatus::failed, "competitor_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overall);
        const CompetitorWatchItem item = competitorWatchItemFromResult(lookup(c.overall), kNow, storefronts());
        EXPECT_EQ(item.lastStatus, c.status);
        EXPECT_EQ(item.lastErrorCode, c.errorCode);
    }
}

// Clearing the prices turns off the app price. Setting an in-app list turns on the in-app prices
// even though its one entry has no items. Its lower-case "jp" is upper-cased and sorted in among
// DE, FR and US.
TEST(CompetitorWatchItemFromResultTest, AnInAppPurchaseListEvenEmptyMeansThePurchasesAreWatched)
{
    CompetitorPriceResult result = lookup("success");
    result.prices.clear();
    result.iapPrices = std::vector<IapCountryPrices>{{.countryCode = "jp", .items = {}}};

    const CompetitorWatchItem item = competitorWatchItemFromResult(result, kNow, storefronts());

    EXPECT_FALSE(item.includeAppPrice);
    EXPECT_TRUE(item.includeIapPrices);
    EXPECT_EQ(item.countryCodes, (std::vector<std::string>{"DE", "FR", "JP", "US"}));
}

// A lookup asks every market the store sells in and nothing else: a region without a storefront
// can never have a price, so a watch of it would warn about it on every check.
TEST(AppStoreStorefrontsTest, TheShippedListGivesTheStoresStorefrontsAndNoOtherRegion)
{
    const std::vector<std::string>& codes = storefronts();
    // The count pins the shipped list, so adding or dropping a territory asset shows up here.
    EXPECT_EQ(codes.size(), 175U);
    // The list must be sorted with no repeats, because the binary searches below and the filtering
    // rules depend on that order.
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
    for (const std::string& code : codes) {
        EXPECT_EQ(code.size(), 2U) << code;
    }
    for (const char* sold : {"US", "DE", "JP", "GB", "XK", "VC", "CD"}) {
        EXPECT_TRUE(std::binary_search(codes.begin(), codes.end(), sold)) << sold;
    }
    // Antarctica, Bouvet Island, the British Indian Ocean Territory, the US Minor Outlying
    // Islands and North Korea: ISO regions without a storefront.
    for (const char* unsold : {"AQ", "BV", "IO", "UM", "KP"}) {
        EXPECT_FALSE(std::binary_search(codes.begin(), codes.end(), unsold)) << unsold;
    }
}

TEST(AppStoreStorefrontsTest, EachTerritoryOnceByItsAlpha2CodeAndAListThatCannotBeReadGivesNone)
{
    // Three-letter codes are trimmed, case-folded and mapped to two letters. The two "USA"
    // spellings merge into one US, the unknown ZZZ is dropped and XKS gives XK. The result comes
    // back sorted.
    const std::vector<AppStoreTerritory> territories{{.code = "usa", .name = "United States"},
                                                     {.code = " DEU ", .name = "Germany"},
                                                     {.code = "USA", .name = "United States"},
                                                     {.code = "ZZZ", .name = "Nowhere"},
                                                     {.code = "XKS", .name = "Kosovo"}};
    EXPECT_EQ(appStoreStorefronts(territories), (std::vector<std::string>{"DE", "US", "XK"}));
    // A folder that cannot be read yields an empty list rather than an exception.
    EXPECT_TRUE(appStoreStorefronts(DirectoryAssetBundle(FERROLIN_ASSETS_DIR "/no-such-folder")).empty());
}

TEST(CompetitorWatchCountryCodesTest, KeepsStorefrontCodesOnceUpperCasedAndSorted)
{
    struct Case {
        std::vector<std::string> typed;
        std::vector<std::string> kept;
    };
    // Typed codes are trimmed and upper-cased, then duplicates are removed. Three-letter codes
    // such as "USA" are dropped here rather than mapped, and so are blanks, single letters and
    // regions without a storefront, so all four of AQ, BV, IO and gb yield GB alone.
    for (const Case& c : {
             Case{{" de ", "FR", "fr", "USA", ""}, {"DE", "FR"}},
             Case{{"USA", " ", "D"}, {}},
             Case{{"aq", "BV", "IO", "gb"}, {"GB"}},
             Case{{"AQ", "BV"}, {}},
         }) {
        EXPECT_EQ(competitorWatchCountryCodes(c.typed, storefronts()), c.kept);
    }
}

TEST(CompetitorWatchItemFromResultTest, WatchesOnlyTheStorefrontsAmongTheLookupsMarkets)
{
    CompetitorPriceResult result = lookup("partial");
    // Non-storefront statuses are added under both prefixes and in lower case. All of them are
    // filtered out, so only DE, FR and US stay watched.
    result.countryStatusCodes.insertOrAssign("app:AQ", "notFound");
    result.countryStatusCodes.insertOrAssign("app:BV", "notFound");
    result.countryStatusCodes.insertOrAssign("iap:io", "notFound");

    EXPECT_EQ(competitorWatchItemFromResult(result, kNow, storefronts()).countryCodes,
              (std::vector<std::string>{"DE", "FR", "US"}));
}

// The id joins country, product key and day, for example "DE" + "app" + "2" gives "DEapp2", which
// the ordering test checks. The day sets the fetch date in March 2025, and that date orders the
// observations.
CompetitorSnapshot observed(std::string country, std::optional<double> amount, int day,
                            std::optional<std::string> currency = "EUR", std::string productKey = "app")
{
    CompetitorSnapshot snapshot;
    snapshot.id = country + productKey + std::to_string(day);
    snapshot.watchItemId = "watch::appStore::1";
    snapshot.countryCode = std::move(country);
    snapshot.productKey = std::move(productKey);
    snapshot.priceAmount = amount;
    snapshot.currencyCode = std::move(currency);
    snapshot.fetchedAt = DateTime::utc(2025, 3, day);
    return snapshot;
}

TEST(CompetitorSnapshotChangesTest, ComparesTheNewestTwoObservationsOfAProductMarketAndCurrency)
{
    struct Case {
        const char* name;
        std::vector<CompetitorSnapshot> snapshots;
        std::optional<double> delta;
        double percent;
    };
    // A failed observation on the newest day that must be skipped, so the two earlier successful
    // ones are still compared.
    CompetitorSnapshot failed = observed("DE", 9.99, 3);
    failed.status = CompetitorFetchStatus::failed;
    // A rise from 4.99 to 5.99 gives a delta of 1.0 and a percent of 100 / 4.99, about 20.04. A
    // 1e-7 step counts as no change. From a zero price the percent stays 0 rather than dividing by
    // zero. A missing price, a missing or other currency, or another product key breaks the pair,
    // so no change is reported.
    const std::vector<Case> cases{
        {"a rise", {observed("DE", 4.99, 1), observed("DE", 5.99, 2)}, 1.0, 100.0 / 4.99},
        {"the newest two of three",
         {observed("DE", 1.0, 1), observed("DE", 4.99, 2), observed("DE", 5.99, 3)},
         1.0,
         100.0 / 4.99},
        {"noise", {observed("DE", 4.99, 1), observed("DE", 4.99 + 1e-7, 2)}, std::nullopt, 0.0},
        {"no change", {observed("DE", 4.99, 1), observed("DE", 4.99, 2)}, std::nullopt, 0.0},
        {"from nothing", {observed("DE", 0.0, 1), observed("DE", 2.0, 2)}, 2.0, 0.0},
        {"one observation", {observed("DE", 4.99, 1)}, std::nullopt, 0.0},
        {"no currency", {observed("DE", 4.99, 1), observed("DE", 5.99, 2, std::nullopt)}, std::nullopt, 0.0},
        {"no price", {observed("DE", 4.99, 1), observed("DE", std::nullopt, 2)}, std::nullopt, 0.0},
        {"another currency", {observed("DE", 4.99, 1), observed("DE", 5.99, 2, "USD")}, std::nullopt, 0.0},
        {"another product", {observed("DE", 4.99, 1), observed("DE", 5.99, 2, "EUR", "iap::Coins")}, std::nullopt, 0.0},
        {"a failed observation", {observed("DE", 4.99, 1), observed("DE", 5.99, 2), failed}, 1.0, 100.0 / 4.99},
        {"codes in either case", {observed("de", 4.99, 1), observed("DE", 5.99, 2, "eur")}, 1.0, 100.0 / 4.99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CompetitorSnapshotChange> changes = competitorSnapshotChanges(c.snapshots);
        if (!c.delta) {
            EXPECT_TRUE(changes.empty());
            continue;
        }
        ASSERT_EQ(changes.size(), 1U);
        EXPECT_NEAR(changes[0].amountDelta, *c.delta, 1e-9);
        EXPECT_NEAR(changes[0].percentDelta, c.percent, 1e-9);
    }
}

TEST(CompetitorSnapshotChangesTest, ARiseOf1From4Point99IsAbout20Percent)
{
    // The input is given newest first. The pair still comes out as day 2 current and day 1
    // previous, so the order follows the fetch time and not the list position.
    const std::vector<CompetitorSnapshotChange> changes
        = competitorSnapshotChanges({observed("DE", 5.99, 2), observed("DE", 4.99, 1)});

    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0].current.id, "DEapp2");
    EXPECT_EQ(changes[0].previous.id, "DEapp1");
    EXPECT_NEAR(changes[0].percentDelta, 20.04, 0.005);
}

TEST(CompetitorSnapshotChangesTest, TheNewestChangeComesFirst)
{
    // Each country is a separate series. The changes are ordered by their current observation's
    // date: ZA on day 5, FR on day 4 and AT on day 2. The FR drop from 3 to 2 is listed like a
    // rise.
    const std::vector<CompetitorSnapshotChange> changes = competitorSnapshotChanges({
        observed("AT", 1.0, 1),
        observed("AT", 2.0, 2),
        observed("ZA", 10.0, 3),
        observed("ZA", 12.0, 5),
        observed("FR", 3.0, 1),
        observed("FR", 2.0, 4),
    });

    std::vector<std::string> countries;
    for (const CompetitorSnapshotChange& change : changes) {
        countries.push_back(change.current.countryCode);
    }
    EXPECT_EQ(countries, (std::vector<std::string>{"ZA", "FR", "AT"}));
}

}  // namespace
}  // namespace ferrolin
