/*
 * Tests that the Apple client lists and reverts future price changes of subscriptions and in-app
 * purchases, and that UpcomingChangesRepository caches a summary of them. Each test builds a
 * ScheduledFixture, whose harness holds a fake App Store Connect server and a fixed clock. It
 * seeds a fake price store on that server, awaits a client call with waitFor, and compares the
 * result, the store's recorded writes or the server's requests. Bare store dates are read as
 * Pacific days, so the expected effective times fall at 07:00 or 08:00 UTC. Repository tests read
 * the cached summaries back from the fixture database.
 */
#include "services/apple/apple_scheduled_price_changes.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/local_db/database_fixture.h"
#include "fakes/apple_client_harness.h"
#include "fakes/fake_in_app_purchase_prices.h"
#include "fakes/fake_subscription_prices.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "models/pricing_entity.h"
#include "models/pricing_entity_key.h"
#include "models/upcoming_change_summary.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_delete_resources_exception.h"
#include "services/apple/upcoming_changes_repository.h"
#include "support/scoped_time_zone.h"

namespace ferrolin {
namespace {

// The two product ids serve as store resource ids, and the fake stores mount their endpoints under
// them.
constexpr const char* kPurchaseId = "6450000101";
constexpr const char* kSubscriptionId = "6450000001";
constexpr const char* kConnectionId = "conn-1";

// Every entity built here is tied to kConnectionId, the connection whose credentials
// ScheduledFixture stores.
PricingEntity appleEntity(EntityType type, const std::string& resourceId)
{
    return test::appleProduct(type, resourceId, kConnectionId);
}

// The plan defaults to none, as in-app purchase changes carry no plan; coveredTerritories keeps
// its default, so tests that need it assign it afterwards.
AppleUpcomingPriceChange change(const std::string& territory, const std::string& currency,
                                std::optional<double> current, double next, DateTime at,
                                std::optional<std::string> plan = std::nullopt)
{
    return AppleUpcomingPriceChange{.territoryCode = territory,
                                    .currencyCode = currency,
                                    .currentPrice = current,
                                    .newPrice = next,
                                    .effectiveDate = at,
                                    .planType = std::move(plan)};
}

// Bare dates are US Pacific days, which begin at 07:00 UTC in summer and 08:00 UTC in winter.
struct ScheduledFixture {
    AppleClientHarness h;  // now is 2026-03-01 12:00 UTC

    // Credentials are stored before any client call, so calls made for kConnectionId can find
    // them.
    ScheduledFixture() { h.storeConnectionCredentials(kConnectionId); }
};

// A new subscription price removes every future one of its territory in every plan it writes,
// so each is listed with its plan: one hidden behind the next, or one of the MONTHLY plan, would
// be removed without being named. Each follows the price of its own plan.
TEST(AppleScheduledPriceChanges, SubscriptionsReportEveryFuturePriceOfEveryPlan)
{
    // p1 and p6 are dated before now, so they are the current UPFRONT and MONTHLY prices in the
    // USA. p3 in April comes before p2 in June, so p2's current price is p3's 11.99, not p1's. DEU
    // and FRA have no past price, so their currentPrice is empty. DEU's January date is in winter,
    // giving 08:00 UTC; every other date here gives 07:00.
    ScheduledFixture f;
    FakeSubscriptionPrices store{f.h.server, kSubscriptionId};
    store.addPrice("p1", "USA", "UPFRONT", 9.99, "2025-01-01");
    store.addPrice("p2", "USA", "UPFRONT", 10.99, "2026-06-01");
    store.addPrice("p3", "USA", "UPFRONT", 11.99, "2026-04-01");
    store.addPrice("p4", "DEU", "UPFRONT", 5.99, "2030-01-01");
    store.addPrice("p5", "FRA", "MONTHLY", 1.99, "2026-05-01");
    store.addPrice("p6", "USA", "MONTHLY", 0.99, "2025-01-01");
    store.addPrice("p7", "USA", "MONTHLY", 1.29, "2026-06-01");

    EXPECT_EQ(waitFor(f.h.client.fetchUpcomingPriceChanges(appleEntity(EntityType::subscription, kSubscriptionId))),
              (std::vector<AppleUpcomingPriceChange>{
                  change("DEU", "EUR", std::nullopt, 5.99, DateTime::utc(2030, 1, 1, 8), "UPFRONT"),
                  change("FRA", "EUR", std::nullopt, 1.99, DateTime::utc(2026, 5, 1, 7), "MONTHLY"),
                  change("USA", "USD", 9.99, 11.99, DateTime::utc(2026, 4, 1, 7), "UPFRONT"),
                  change("USA", "USD", 11.99, 10.99, DateTime::utc(2026, 6, 1, 7), "UPFRONT"),
                  change("USA", "USD", 0.99, 1.29, DateTime::utc(2026, 6, 1, 7), "MONTHLY"),
              }));
}

TEST(AppleScheduledPriceChanges, InAppPurchasesReportEveryFutureEntryAndNeverAnEndedOne)
{
    // The USA entry without a start date is the current price; each dated USA entry takes the
    // price before it as its current one, 0.99 then 1.99. The GBR automatic entry ended in 2025,
    // so it yields no change at all.
    ScheduledFixture f;
    FakeInAppPurchasePrices store{f.h.server, kPurchaseId};
    using Price = FakeInAppPurchasePrices::SchedulePrice;
    store.addSchedulePrice("manualPrices", Price{.territory = "USA", .customerPrice = 0.99, .currency = "USD"});
    store.addSchedulePrice(
        "manualPrices", Price{.territory = "USA", .customerPrice = 1.99, .startDate = "2026-05-01", .currency = "USD"});
    store.addSchedulePrice(
        "manualPrices", Price{.territory = "USA", .customerPrice = 2.99, .startDate = "2026-07-01", .currency = "USD"});
    store.addSchedulePrice("automaticPrices",
                           Price{.territory = "GBR",
                                 .customerPrice = 0.89,
                                 .startDate = "2025-01-01",
                                 .endDate = "2025-06-01",
                                 .currency = "GBP"});

    EXPECT_EQ(waitFor(f.h.client.fetchUpcomingPriceChanges(appleEntity(EntityType::inAppPurchase, kPurchaseId))),
              (std::vector<AppleUpcomingPriceChange>{
                  change("USA", "USD", 0.99, 1.99, DateTime::utc(2026, 5, 1, 7)),
                  change("USA", "USD", 1.99, 2.99, DateTime::utc(2026, 7, 1, 7)),
              }));
}

// The undated entries are the current prices. GBR and DEU move automatically on the same date as
// the base USA change, so they are folded into it as coveredTerritories rather than listed apart.
// JPN has no earlier price, so its current price is empty.
TEST(AppleScheduledPriceChanges, AutomaticPricesAreListedUnderTheBaseChangeTheyFollow)
{
    ScheduledFixture f;
    FakeInAppPurchasePrices store{f.h.server, kPurchaseId};  // the base territory is USA
    using Price = FakeInAppPurchasePrices::SchedulePrice;
    const auto add = [&store](const char* list, const char* territory, double price, const char* start,
                              const char* currency) {
        store.addSchedulePrice(
            list, Price{.territory = territory, .customerPrice = price, .startDate = start, .currency = currency});
    };
    store.addSchedulePrice("manualPrices", Price{.territory = "USA", .customerPrice = 0.99, .currency = "USD"});
    store.addSchedulePrice("automaticPrices", Price{.territory = "GBR", .customerPrice = 0.89, .currency = "GBP"});
    store.addSchedulePrice("automaticPrices", Price{.territory = "DEU", .customerPrice = 0.99, .currency = "EUR"});
    add("manualPrices", "USA", 1.99, "2026-05-01", "USD");
    add("automaticPrices", "GBR", 1.79, "2026-05-01", "GBP");
    add("automaticPrices", "DEU", 1.99, "2026-05-01", "EUR");
    // A manual price of another territory is a change of its own.
    add("manualPrices", "JPN", 300, "2026-06-01", "JPY");

    // The expected order puts JPN before USA, although its date is later.
    std::vector<AppleUpcomingPriceChange> expected{
        change("JPN", "JPY", std::nullopt, 300, DateTime::utc(2026, 6, 1, 7)),
        change("USA", "USD", 0.99, 1.99, DateTime::utc(2026, 5, 1, 7)),
    };
    // Covered territories are expected in sorted order, DEU before GBR.
    expected[1].coveredTerritories = {"DEU", "GBR"};
    EXPECT_EQ(waitFor(f.h.client.fetchUpcomingPriceChanges(appleEntity(EntityType::inAppPurchase, kPurchaseId))),
              expected);
}

TEST(AppleScheduledPriceChanges, FutureItemsStartStrictlyAfterNowInTheChosenTerritories)
{
    // The same fixed instant as the harness clock: 2026-03-01 12:00 UTC.
    const DateTime now = DateTime::utc(2026, 3, 1, 12);
    // Builds a raw subscriptionPrices item, leaving out startDate when start is null, so the
    // missing-start case can be built.
    const auto item = [](const std::string& id, const std::string& territory, const Json& start) {
        Json attributes = Json::object();
        if (!start.is_null()) {
            attributes["startDate"] = start;
        }
        return Json{{"type", "subscriptionPrices"},
                    {"id", id},
                    {"attributes", attributes},
                    {"relationships", {{"territory", {{"data", {{"type", "territories"}, {"id", territory}}}}}}}};
    };
    // Only usa-later and deu-date qualify. at-now starts exactly at now and is excluded because
    // the start must be strictly later. The bare date 2026-03-02 begins at 08:00 UTC that day. The
    // second deu-date is a duplicate and is reported once. fra-past is past, no-start and
    // unreadable have no usable start, and the item with an empty id is dropped despite its 2030
    // date.
    const std::vector<Json> items{
        item("at-now", "USA", "2026-03-01T12:00:00Z"),
        item("usa-later", "USA", "2026-03-01T12:00:01Z"),
        item("deu-date", "DEU", "2026-03-02"),
        item("deu-date", "DEU", "2026-03-02"),
        item("fra-past", "FRA", "2026-02-01"),
        item("no-start", "FRA", Json()),
        item("unreadable", "FRA", "soon"),
        item("", "FRA", "2030-01-01"),
    };
    struct Case {
        std::string name;
        std::set<std::string> territories;
        std::vector<std::string> expected;
    };
    // An empty set, or one holding only blank codes, means every territory. Codes are trimmed and
    // matched regardless of case, so " deu " selects DEU.
    const std::vector<Case> cases{
        {"every territory", {}, {"usa-later", "deu-date"}},
        {"blank codes only", {" ", ""}, {"usa-later", "deu-date"}},
        {"one code in another case with blanks", {" deu ", ""}, {"deu-date"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppleScheduledPriceChanges::findFutureItemIds({}, items, now, c.territories), c.expected);
    }
}

// Tokyo is already on 2026-03-02 at 20:00 UTC, California still on 2026-03-01: a price dated
// 2026-03-02 is still to come, as App Store Connect judges it.
struct TokyoEveningFixture : ScheduledFixture {
    // Declared before store, so the process time zone is Tokyo before the store is built, and it
    // is restored only after the store is destroyed.
    test::ScopedTimeZone zone{"Asia/Tokyo"};
    FakeSubscriptionPrices store{h.server, kSubscriptionId};

    TokyoEveningFixture()
    {
        // 20:00 UTC is 05:00 on 2026-03-02 in Tokyo but 12:00 on 2026-03-01 in California.
        h.clock.set(DateTime::utc(2026, 3, 1, 20));
        store.addPrice("usa-now", "USA", "UPFRONT", 9.99, "2025-01-01");
        store.addPrice("usa-0302", "USA", "UPFRONT", 12.99, "2026-03-02");
    }
};

TEST(AppleScheduledPriceChanges, APriceOfTomorrowInCaliforniaIsUpcomingInTokyo)
{
    TokyoEveningFixture f;

    // The 2026-03-02 price is still upcoming and takes effect at 08:00 UTC, Pacific midnight in
    // winter. A comparison against the local Tokyo date would have treated it as today.
    EXPECT_EQ(waitFor(f.h.client.fetchUpcomingPriceChanges(appleEntity(EntityType::subscription, kSubscriptionId))),
              (std::vector<AppleUpcomingPriceChange>{
                  change("USA", "USD", 9.99, 12.99, DateTime::utc(2026, 3, 2, 8), "UPFRONT"),
              }));
}

TEST(AppleScheduledPriceChanges, APriceOfTomorrowInCaliforniaIsRevertedInTokyo)
{
    TokyoEveningFixture f;

    EXPECT_EQ(
        waitFor(f.h.client.revertUpcomingPriceChanges(appleEntity(EntityType::subscription, kSubscriptionId), {"USA"})),
        (AppleRevertUpcomingPriceChangesResult{.deletedCount = 1, .skippedCount = 0}));
    // Only the future price is deleted; usa-now is past and stays.
    ASSERT_EQ(f.store.writes().size(), 1u);
    EXPECT_EQ(f.store.writes()[0].method, "DELETE");
    EXPECT_EQ(f.store.writes()[0].target, "usa-0302");
}

TEST(AppleScheduledPriceChanges, SubscriptionRevertsDeleteFuturePricesOfEveryPlan)
{
    struct Case {
        std::string name;
        std::set<std::string> territories;
        bool undeletable;
        AppleRevertUpcomingPriceChangesResult expected;
        std::vector<std::string> deleted;
    };
    // The result reads {deletedCount, skippedCount}. In the first case " usa " trims to USA, so
    // both USA plans' future prices, p2 and p3, are deleted. p1 is past, and p4 belongs to DEU. In
    // the second case the server refuses p3 with a 409, which counts as skipped rather than
    // failing the revert.
    const std::vector<Case> cases{
        {"one territory", {" usa ", ""}, false, {2, 0}, {"p2", "p3"}},
        {"one refused as no longer removable", {"USA"}, true, {1, 1}, {"p2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduledFixture f;
        FakeSubscriptionPrices store{f.h.server, kSubscriptionId};
        store.addPrice("p1", "USA", "UPFRONT", 9.99, "2025-01-01");
        store.addPrice("p2", "USA", "UPFRONT", 10.99, "2026-06-01");
        store.addPrice("p3", "USA", "MONTHLY", 1.99, "2026-06-01");
        store.addPrice("p4", "DEU", "UPFRONT", 5.99, "2026-06-01");
        if (c.undeletable) {
            // The enqueued error answers the next DELETE of p3 only; p2 is still deleted. The
            // refused delete is absent from writes(), as the expected list {"p2"} shows.
            f.h.server.enqueue("DELETE", "/v1/subscriptionPrices/p3",
                               FakeAppStoreConnect::errorResponse(409, "STATE_ERROR", "The request cannot be fulfilled",
                                                                  "Only future price changes can be deleted."));
        }

        EXPECT_EQ(waitFor(f.h.client.revertUpcomingPriceChanges(appleEntity(EntityType::subscription, kSubscriptionId),
                                                                c.territories)),
                  c.expected);
        std::vector<std::string> deleted;
        for (const FakeSubscriptionPrices::Write& write : store.writes()) {
            deleted.push_back(write.target);
        }
        // Sorted because the order of the deletes is not what this test checks.
        std::ranges::sort(deleted);
        EXPECT_EQ(deleted, c.deleted);
    }
}

TEST(AppleScheduledPriceChanges, AnUnreadableSubscriptionPriceListDeletesNothing)
{
    ScheduledFixture f;
    FakeSubscriptionPrices store{f.h.server, kSubscriptionId};
    store.addPrice("p2", "USA", "UPFRONT", 10.99, "2026-06-01");
    // The price list cannot be read, so the revert throws before it can decide what to delete,
    // even with every territory selected.
    f.h.server.enqueue("GET", std::string("/v1/subscriptions/") + kSubscriptionId + "/prices",
                       FakeAppStoreConnect::errorResponse(403, "FORBIDDEN_ERROR", "This request is forbidden.",
                                                          "The API key in use does not allow this request"));

    EXPECT_THROW((void)waitFor(
                     f.h.client.revertUpcomingPriceChanges(appleEntity(EntityType::subscription, kSubscriptionId), {})),
                 AppleApiException);
    EXPECT_TRUE(store.writes().empty());
}

TEST(AppleScheduledPriceChanges, InAppPurchaseRevertsWriteTheScheduleAgainWithoutTheFutureEntries)
{
    // Price points give each territory and tier a point id, which the stored manual prices refer
    // to.
    ScheduledFixture f;
    FakeInAppPurchasePrices store{f.h.server, kPurchaseId};
    store.addPricePoint("USA", "10001", 0.99);
    store.addPricePoint("USA", "10002", 1.99);
    store.addPricePoint("FRA", "10001", 1.09);
    store.addPricePoint("FRA", "10002", 2.09);
    using Stored = FakeInAppPurchasePrices::StoredPrice;
    // usaNow ends where usaLater starts, and fraNow likewise ends where fraLater starts.
    const Stored usaNow{.territory = "USA",
                        .pricePointId = store.pricePointId("USA", "10001"),
                        .startDate = {},
                        .endDate = "2026-05-01"};
    const Stored usaLater{.territory = "USA",
                          .pricePointId = store.pricePointId("USA", "10002"),
                          .startDate = "2026-05-01",
                          .endDate = {}};
    const Stored fraNow{.territory = "FRA",
                        .pricePointId = store.pricePointId("FRA", "10001"),
                        .startDate = {},
                        .endDate = "2026-06-01"};
    const Stored fraLater{.territory = "FRA",
                          .pricePointId = store.pricePointId("FRA", "10002"),
                          .startDate = "2026-06-01",
                          .endDate = {}};
    for (const Stored& price : {usaNow, usaLater, fraNow, fraLater}) {
        store.addManualPrice(price);
    }

    const AppleRevertUpcomingPriceChangesResult result
        = waitFor(f.h.client.revertUpcomingPriceChanges(appleEntity(EntityType::inAppPurchase, kPurchaseId), {"USA"}));

    // One future entry, USA's, was removed.
    EXPECT_EQ(result, (AppleRevertUpcomingPriceChangesResult{.deletedCount = 1, .skippedCount = 0}));
    // The base price runs on without its end; France keeps its own change.
    Stored usaOn = usaNow;
    usaOn.endDate.reset();
    // The schedule is written back once, as the single posted body shows, without usaLater and
    // with usaNow's end cleared. The expected order lists France first.
    EXPECT_EQ(store.manualPrices(), (std::vector<Stored>{fraNow, fraLater, usaOn}));
    EXPECT_EQ(store.postedBodies().size(), 1u);
}

TEST(AppleScheduledPriceChanges, AppPricesAndOtherStoresHaveNothingToRevert)
{
    ScheduledFixture f;
    try {
        (void)waitFor(f.h.client.revertUpcomingPriceChanges(appleEntity(EntityType::appPrice, "base"), {}));
        ADD_FAILURE() << "expected the unsupported-operation error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Reverting upcoming app price changes is not supported yet.");
    }
    // The same product moved to another platform returns the default result, and the fake server
    // records no request at all.
    PricingEntity google = appleEntity(EntityType::subscription, kSubscriptionId);
    google.platform = StorePlatform::google;
    EXPECT_EQ(waitFor(f.h.client.revertUpcomingPriceChanges(google, {})), AppleRevertUpcomingPriceChangesResult{});
    EXPECT_TRUE(f.h.server.requests().empty());
}

class UpcomingChangesRepositoryTest : public test::DatabaseFixture {
protected:
    UpcomingChangesRepositoryTest() { f.h.storeConnectionCredentials(kConnectionId); }

    // Passes a date long before the fixed clock as the cut-off for loading summaries.
    std::vector<UpcomingChangeSummary> summaries() { return database.loadUpcomingChangeSummaries(DateTime::utc(2000)); }

    // Members are built in declaration order, so the harness exists before repository takes its
    // client and clock.
    ScheduledFixture f;
    UpcomingChangesRepository repository{f.h.client, database, f.h.clock};
};

TEST_F(UpcomingChangesRepositoryTest, StoresTheCountAndTheNearestDate)
{
    FakeSubscriptionPrices store{f.h.server, kSubscriptionId};
    store.addPrice("p1", "USA", "UPFRONT", 10.99, "2026-06-01");
    store.addPrice("p2", "DEU", "UPFRONT", 5.99, "2026-04-01");
    const PricingEntity entity = appleEntity(EntityType::subscription, kSubscriptionId);

    // DEU in April is the nearest of the two dates, and fetchedAt is the fixed clock's time.
    EXPECT_EQ(waitFor(repository.fetchAndCache(entity)).size(), 2u);
    EXPECT_EQ(summaries(),
              (std::vector<UpcomingChangeSummary>{{.entityKey = pricingEntityKey(entity),
                                                   .platform = StorePlatform::apple,
                                                   .connectionId = kConnectionId,
                                                   .entityId = entity.id,
                                                   .changeCount = 2,
                                                   .nearestEffectiveAt = DateTime::utc(2026, 4, 1, 7),
                                                   .fetchedAt = f.h.clock.now()}}));

    // Caching an empty list overwrites the row rather than deleting it: one summary remains, with
    // count 0 and no date.
    repository.cache(entity, {});
    ASSERT_EQ(summaries().size(), 1u);
    EXPECT_EQ(summaries()[0].changeCount, 0);
    EXPECT_EQ(summaries()[0].nearestEffectiveAt, std::nullopt);
}

// An in-app purchase's base change takes along every territory whose automatic price follows it:
// each is a later price the store holds, and the count says so.
TEST_F(UpcomingChangesRepositoryTest, CountsTheTerritoriesThatFollowABaseChange)
{
    const PricingEntity entity = appleEntity(EntityType::inAppPurchase, "6450000101");
    AppleUpcomingPriceChange base{.territoryCode = "USA",
                                  .currencyCode = "USD",
                                  .currentPrice = 0.99,
                                  .newPrice = 1.29,
                                  .effectiveDate = DateTime::utc(2026, 4, 1, 7)};
    base.coveredTerritories = {"DEU", "GBR", "JPN"};
    const AppleUpcomingPriceChange france{.territoryCode = "FRA",
                                          .currencyCode = "EUR",
                                          .currentPrice = 0.99,
                                          .newPrice = 1.19,
                                          .effectiveDate = DateTime::utc(2026, 5, 1, 7)};

    repository.cache(entity, {base, france});

    ASSERT_EQ(summaries().size(), 1u);
    // The count is 5: the base change, its three covered territories and the French change.
    // scheduledTerritories gathers the same five codes.
    EXPECT_EQ(summaries()[0].changeCount, 5);
    EXPECT_EQ(scheduledTerritories({base, france}), (std::set<std::string>{"DEU", "FRA", "GBR", "JPN", "USA"}));
}

TEST_F(UpcomingChangesRepositoryTest, AProductOfAnotherStoreStoresNothing)
{
    PricingEntity google = appleEntity(EntityType::subscription, kSubscriptionId);
    google.platform = StorePlatform::google;

    // Nothing is fetched for another store's product, so no summary is written and no request is
    // sent.
    EXPECT_TRUE(waitFor(repository.fetchAndCache(google)).empty());
    EXPECT_TRUE(summaries().empty());
    EXPECT_TRUE(f.h.server.requests().empty());
}

// A read that fails is not "nothing scheduled": the dashboard would show 0 while the store holds
// future prices. The last summary stays until a read succeeds.
TEST_F(UpcomingChangesRepositoryTest, AReadThatFailsKeepsTheLastSummary)
{
    FakeSubscriptionPrices subscription{f.h.server, kSubscriptionId};
    subscription.addPrice("p1", "USA", "UPFRONT", 10.99, "2026-06-01");
    FakeInAppPurchasePrices purchase{f.h.server, kPurchaseId};
    using Price = FakeInAppPurchasePrices::SchedulePrice;
    purchase.addSchedulePrice("manualPrices", Price{.territory = "USA", .customerPrice = 0.99, .currency = "USD"});
    // The in-app purchase has one future manual entry, so both cases first cache a count of 1.
    purchase.addSchedulePrice(
        "manualPrices", Price{.territory = "USA", .customerPrice = 1.99, .startDate = "2026-05-01", .currency = "USD"});
    const struct {
        PricingEntity entity;
        std::string failingPath;
    } cases[] = {
        {appleEntity(EntityType::subscription, kSubscriptionId),
         std::string("/v1/subscriptions/") + kSubscriptionId + "/prices"},
        // Either list of the schedule missing would leave its changes out of the count.
        {appleEntity(EntityType::inAppPurchase, kPurchaseId),
         "/v1/inAppPurchasePriceSchedules/" + purchase.scheduleId() + "/automaticPrices"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingPath);
        const std::string key = pricingEntityKey(c.entity);
        // Finds this entity's summary among all cached ones, or none.
        const auto summaryOf = [&]() -> std::optional<UpcomingChangeSummary> {
            for (const UpcomingChangeSummary& summary : summaries()) {
                if (summary.entityKey == key) {
                    return summary;
                }
            }
            return std::nullopt;
        };
        // A successful read first, so a summary exists that the failed read could disturb.
        EXPECT_EQ(waitFor(repository.fetchAndCache(c.entity)).size(), 1u);
        const std::optional<UpcomingChangeSummary> known = summaryOf();
        ASSERT_TRUE(known);

        // More failures than the client's retries: the read fails whole.
        f.h.server.failNext("GET", c.failingPath, 500, 10);
        EXPECT_ANY_THROW((void)waitFor(repository.fetchAndCache(c.entity)));
        // The summary from the successful read is unchanged after the failure, including its
        // fetchedAt.
        EXPECT_EQ(summaryOf(), known);
    }
}

}  // namespace
}  // namespace ferrolin
