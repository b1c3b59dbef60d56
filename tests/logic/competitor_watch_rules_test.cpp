#include "logic/competitor_watch_rules.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

const DateTime kNow = DateTime::utc(2025, 3, 2, 9);
const DateTime kFetched = DateTime::utc(2025, 3, 1, 12);

CountryPrice price(std::string country, double amount)
{
    return {.countryCode = std::move(country), .price = amount, .currency = "EUR"};
}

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
    const CompetitorWatchItem item = competitorWatchItemFromResult(lookup("success"), kNow);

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
    const std::vector<Case> cases{
        {"success", CompetitorFetchStatus::complete, std::nullopt},
        {"partial", CompetitorFetchStatus::partial, "competitor_partial"},
        {"unsupported", CompetitorFetchStatus::unsupported, "competitor_unsupported"},
        {"failed", CompetitorFetchStatus::failed, "competitor_failed"},
        {"", CompetitorFetchStatus::failed, "competitor_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overall);
        const CompetitorWatchItem item = competitorWatchItemFromResult(lookup(c.overall), kNow);
        EXPECT_EQ(item.lastStatus, c.status);
        EXPECT_EQ(item.lastErrorCode, c.errorCode);
    }
}

TEST(CompetitorWatchItemFromResultTest, AnInAppPurchaseListEvenEmptyMeansThePurchasesAreWatched)
{
    CompetitorPriceResult result = lookup("success");
    result.prices.clear();
    result.iapPrices = std::vector<IapCountryPrices>{{.countryCode = "jp", .items = {}}};

    const CompetitorWatchItem item = competitorWatchItemFromResult(result, kNow);

    EXPECT_FALSE(item.includeAppPrice);
    EXPECT_TRUE(item.includeIapPrices);
    EXPECT_EQ(item.countryCodes, (std::vector<std::string>{"DE", "FR", "JP", "US"}));
}

TEST(CompetitorWatchCountryCodesTest, KeepsTwoLetterCodesOnceUpperCasedAndSorted)
{
    EXPECT_EQ(competitorWatchCountryCodes({" de ", "FR", "fr", "USA", ""}), (std::vector<std::string>{"DE", "FR"}));
    EXPECT_TRUE(competitorWatchCountryCodes({"USA", " ", "D"}).empty());
}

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
    CompetitorSnapshot failed = observed("DE", 9.99, 3);
    failed.status = CompetitorFetchStatus::failed;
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
    const std::vector<CompetitorSnapshotChange> changes
        = competitorSnapshotChanges({observed("DE", 5.99, 2), observed("DE", 4.99, 1)});

    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0].current.id, "DEapp2");
    EXPECT_EQ(changes[0].previous.id, "DEapp1");
    EXPECT_NEAR(changes[0].percentDelta, 20.04, 0.005);
}

TEST(CompetitorSnapshotChangesTest, TheNewestChangeComesFirst)
{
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
