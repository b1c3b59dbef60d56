/*
 * Tests the writer that applies price changes to an in-app purchase.
 * applyInAppPurchasePriceChanges reads the purchase, then its price schedule's id, base territory
 * and manual prices, and then each changed territory's price points. It matches each row to a
 * price point by price, posts the whole schedule in one POST, and reads the manual prices back. It
 * gives one outcome per row or throws ApplePriceUpdateException carrying those outcomes. The
 * static mergeSchedule, scheduledPricesReplaced and buildScheduleBody are checked directly, and
 * the fixture's write() catches the exception so every test inspects outcomes and error text the
 * same way.
 */
#include "services/apple/apple_in_app_purchase_price_writer.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/fake_in_app_purchase_prices.h"
#include "fakes/task_test_support.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "models/iso_mappings.h"
#include "models/pricing_models.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/support/safe_error_service.h"

namespace ferrolin {
namespace {

// Purchase id that the fake store serves.
constexpr const char* kPurchaseId = "6450000101";
// The last field names the purchase: the unknown-entity case at the end uses 999 there, and the
// write then fetches /v2/inAppPurchases/999.
constexpr const char* kEntityId = "com.example.app|inAppPurchase|6450000101";
// Collection the schedule is POSTed to; a schedule's own resource is this path plus its id.
constexpr const char* kSchedulesPath = "/v1/inAppPurchasePriceSchedules";

// A change row. The country code is the two-letter code for the given three-letter one, or the
// code itself when there is none. The old point is a fixed dummy (old, 0.5), so every row reads as
// a price change.
TerritoryPricing row(const std::string& territory, const std::string& newPointId, double newPrice)
{
    TerritoryPricing pricing;
    pricing.countryCode = iso2ForIso3(territory).value_or(territory);
    pricing.iso3Code = territory;
    pricing.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = 0.5};
    pricing.newPricePoint = ApplePricePoint{.id = newPointId, .customerPrice = newPrice};
    return pricing;
}

// Expected outcome; reason and cause default to none, as for a written territory.
TerritoryWriteOutcome outcome(const std::string& territory, WriteLineState state,
                              std::optional<std::string> reason = std::nullopt,
                              std::optional<FailureCause> cause = std::nullopt)
{
    return TerritoryWriteOutcome{.iso3Code = territory, .state = state, .reason = std::move(reason), .cause = cause};
}

// What write() gives: the outcomes, and the exception's message, which stays empty when the write
// did not throw.
struct WriteResult {
    std::vector<TerritoryWriteOutcome> outcomes;
    std::string error;
};

class AppleInAppPurchasePriceWriterTest : public ::testing::Test {
protected:
    // A large catalogue takes a while to read in a debug build, hence the longer deadline.
    WriteResult write(std::vector<TerritoryPricing> rows, DateTime start = DateTime::utc(2026, 3, 2),
                      std::chrono::milliseconds deadline = std::chrono::seconds(10))
    {
        PricingEntity entity;
        entity.id = kEntityId;
        entity.type = EntityType::inAppPurchase;
        WriteResult result;
        // A failed write still yields per-row outcomes, taken from the exception.
        try {
            result.outcomes = waitFor(
                writer_.applyInAppPurchasePriceChanges(entity, harness_.token(), std::move(rows), start), deadline);
        } catch (const ApplePriceUpdateException& error) {
            result.outcomes = error.outcomes();
            result.error = error.what();
        }
        return result;
    }

    // Price points of tiers 10001…10010 (0.99 … 9.99 in the territory's own scale) in each territory.
    void addLadders(const std::vector<std::string>& territories)
    {
        for (const std::string& territory : territories) {
            for (int step = 0; step < 10; ++step) {
                // Tier 10001+step costs 0.99+step in every territory; for example, 10005 is 4.99.
                store_.addPricePoint(territory, std::to_string(10001 + step), 0.99 + step);
            }
        }
    }

    // The fake's price point id for a territory and tier.
    std::string point(const std::string& territory, int tier) const
    {
        return store_.pricePointId(territory, std::to_string(tier));
    }

    using Stored = FakeInAppPurchasePrices::StoredPrice;
    // A stored manual price; no start and no end means it is in force from the past with no end.
    Stored stored(const std::string& territory, int tier, std::optional<std::string> start = std::nullopt,
                  std::optional<std::string> end = std::nullopt) const
    {
        return Stored{
            .territory = territory, .pricePointId = point(territory, tier), .startDate = start, .endDate = end};
    }

    // A change to a tier at that tier's own ladder price (10003 at 2.99, for example), so
    // resolving by price lands on the same point.
    TerritoryPricing change(const std::string& territory, int tier) const
    {
        return row(territory, point(territory, tier), 0.99 + (tier - 10001));
    }

    // True for an empty list as well.
    static bool allWritten(const std::vector<TerritoryWriteOutcome>& outcomes)
    {
        return std::ranges::all_of(outcomes,
                                   [](const TerritoryWriteOutcome& o) { return o.state == WriteLineState::written; });
    }

    // The clock's now in microseconds since the epoch, as lower-case hex; the writer's temporary
    // ids for posted prices embed it after ${tmp-.
    std::string stamp() const
    {
        char buffer[32];
        const auto end
            = std::to_chars(buffer, buffer + sizeof buffer, harness_.clock.now().microsecondsSinceEpoch(), 16).ptr;
        return std::string(buffer, end);
    }

    AppleClientHarness harness_;  // now is 2026-03-01 12:00 UTC, 04:00 in US Pacific time
    FakeInAppPurchasePrices store_{harness_.server, kPurchaseId};
    AppleInAppPurchasePriceWriter writer_{harness_.transport(), harness_.clock};
};

TEST_F(AppleInAppPurchasePriceWriterTest, OnePostKeepsEveryPriceItDoesNotChange)
{
    // 2026-03-01 is today in US Pacific time; 2026-03-02 tomorrow.
    struct Case {
        std::string name;
        std::vector<int> newTiers;  // DEU, FRA, IND, and USA when four
        DateTime start;
        std::vector<Stored> expected;
    };
    // From today, changed prices replace their old ones outright with no dates. From tomorrow,
    // each old price ends on 2026-03-02 and the new one starts then. JPN, and USA until the last
    // case, are not in the rows and keep their prices as they were.
    const std::vector<Case> cases{
        {"from today",
         {10005, 10006, 10007},
         DateTime::utc(2026, 3, 1),
         {stored("DEU", 10005), stored("FRA", 10006), stored("IND", 10007), stored("JPN", 10004),
          stored("USA", 10002)}},
        {"from tomorrow",
         {10005, 10006, 10007},
         DateTime::utc(2026, 3, 2),
         {stored("DEU", 10002, std::nullopt, "2026-03-02"), stored("DEU", 10005, "2026-03-02"),
          stored("FRA", 10003, std::nullopt, "2026-03-02"), stored("FRA", 10006, "2026-03-02"),
          stored("IND", 10001, std::nullopt, "2026-03-02"), stored("IND", 10007, "2026-03-02"), stored("JPN", 10004),
          stored("USA", 10002)}},
        {"the base territory from tomorrow",
         {10005, 10006, 10007, 10008},
         DateTime::utc(2026, 3, 2),
         {stored("DEU", 10002, std::nullopt, "2026-03-02"), stored("DEU", 10005, "2026-03-02"),
          stored("FRA", 10003, std::nullopt, "2026-03-02"), stored("FRA", 10006, "2026-03-02"),
          stored("IND", 10001, std::nullopt, "2026-03-02"), stored("IND", 10007, "2026-03-02"), stored("JPN", 10004),
          stored("USA", 10002, std::nullopt, "2026-03-02"), stored("USA", 10008, "2026-03-02")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleClientHarness harness;
        FakeInAppPurchasePrices store{harness.server, kPurchaseId};
        AppleInAppPurchasePriceWriter writer{harness.transport(), harness.clock};
        // USA is the fake's base territory; only the last case changes it.
        const std::vector<std::string> territories{"USA", "DEU", "FRA", "JPN", "IND"};
        for (const std::string& territory : territories) {
            for (int step = 0; step < 10; ++step) {
                store.addPricePoint(territory, std::to_string(10001 + step), 0.99 + step);
            }
        }
        // Same ids as the fixture's stored(), built from this case's own store.
        const auto storedIn = [&store](const std::string& territory, int tier) {
            return Stored{.territory = territory,
                          .pricePointId = store.pricePointId(territory, std::to_string(tier)),
                          .startDate = std::nullopt,
                          .endDate = std::nullopt};
        };
        for (const Stored& price : {storedIn("USA", 10002), storedIn("DEU", 10002), storedIn("FRA", 10003),
                                    storedIn("JPN", 10004), storedIn("IND", 10001)}) {
            store.addManualPrice(price);
        }
        std::vector<TerritoryPricing> rows;
        // Rows go to the first newTiers.size() of these, so USA changes only in the last case.
        const std::vector<std::string> changed{"DEU", "FRA", "IND", "USA"};
        for (std::size_t i = 0; i < c.newTiers.size(); ++i) {
            rows.push_back(row(changed[i], store.pricePointId(changed[i], std::to_string(c.newTiers[i])),
                               0.99 + (c.newTiers[i] - 10001)));
        }
        PricingEntity entity;
        entity.id = kEntityId;
        entity.type = EntityType::inAppPurchase;

        const std::vector<TerritoryWriteOutcome> outcomes
            = waitFor(writer.applyInAppPurchasePriceChanges(entity, harness.token(), rows, c.start));

        // One outcome per row, and a single POST for all of them.
        EXPECT_EQ(outcomes.size(), rows.size());
        EXPECT_TRUE(allWritten(outcomes));
        ASSERT_EQ(store.postedBodies().size(), 1U);
        std::vector<Stored> prices = store.manualPrices();
        // Sorts by territory, then unstarted before started, then by start date, which puts each
        // territory's ending price before its new one.
        std::ranges::sort(prices, [](const Stored& a, const Stored& b) {
            return std::tuple(a.territory, a.startDate.has_value(), a.startDate.value_or(""))
                < std::tuple(b.territory, b.startDate.has_value(), b.startDate.value_or(""));
        });
        // Point ids depend only on the purchase, territory and tier, so the fixture's store names
        // the same points.
        EXPECT_EQ(prices, c.expected);
        // Automatic prices still follow the base territory's price of today.
        EXPECT_TRUE(store.automaticPrices().empty());
    }
}

TEST_F(AppleInAppPurchasePriceWriterTest, OneHundredTwentyTerritoriesGoInOnePost)
{
    std::vector<std::string> territories;
    // The first 119 other territories from the ISO table; USA is then inserted at index 10, so the
    // base is not first among the rows.
    for (const IsoCodePair& pair : iso2ToIso3) {
        if (pair.iso3 != "USA" && territories.size() < 119) {
            territories.emplace_back(pair.iso3);
        }
    }
    territories.insert(territories.begin() + 10, "USA");
    std::vector<TerritoryPricing> rows;
    for (const std::string& territory : territories) {
        store_.addPricePoint(territory, "10001", 0.99);
        store_.addPricePoint(territory, "10005", 4.99);
        rows.push_back(row(territory, store_.pricePointId(territory, "10005"), 4.99));
    }
    // USA's current manual price, the only one before the write.
    store_.addManualPrice(stored("USA", 10001));

    // Starts today, so each new price replaces the old one outright.
    const WriteResult result = write(rows, DateTime::utc(2026, 3, 1));

    EXPECT_EQ(result.error, "");
    ASSERT_EQ(result.outcomes.size(), 120U);
    EXPECT_TRUE(allWritten(result.outcomes));
    const std::vector<Json> bodies = store_.postedBodies();
    ASSERT_EQ(bodies.size(), 1U);
    // All 120 prices go in one body's manualPrices relationship, with USA as its base territory.
    EXPECT_EQ(bodies[0]["data"]["relationships"]["manualPrices"]["data"].size(), 120U);
    EXPECT_EQ(bodies[0]["data"]["relationships"]["baseTerritory"]["data"]["id"], "USA");
    EXPECT_EQ(store_.manualPrices().size(), 120U);
    // The first included price has a temporary id built from the clock's stamp and index 0 and
    // relates to the purchase. Because it starts today with no end, it carries no attributes at
    // all.
    const Json first = bodies[0]["included"][0];
    EXPECT_TRUE(startsWith(first["id"].get<std::string>(), "${tmp-" + stamp() + "-0-")) << first["id"];
    EXPECT_EQ(first["relationships"]["inAppPurchaseV2"]["data"],
              (Json{{"type", "inAppPurchases"}, {"id", kPurchaseId}}));
    EXPECT_FALSE(first.contains("attributes"));
}

TEST_F(AppleInAppPurchasePriceWriterTest, EndedPricesGoAndTheNewPriceReplacesLaterScheduledOnes)
{
    const std::string today = "2026-03-01";
    const std::vector<Stored> existing{
        stored("USA", 10001, std::nullopt, "2026-02-01"),  // over
        stored("USA", 10002, "2026-02-01", "2026-04-01"),  // current, started before today
        stored("USA", 10003, "2026-04-01"),                // scheduled
        stored("DEU", 10002, "2026-03-01"),                // starts today
    };
    // USA's new price starts 2026-03-10 and DEU's starts 2026-04-01.
    const std::vector<IapScheduledPrice> changes{
        {.territory = "USA", .pricePointId = point("USA", 10009), .startDate = "2026-03-10", .endDate = std::nullopt},
        {.territory = "DEU", .pricePointId = point("DEU", 10009), .startDate = "2026-04-01", .endDate = std::nullopt},
    };
    std::vector<IapScheduledPrice> before;
    for (const Stored& price : existing) {
        before.push_back(IapScheduledPrice{.territory = price.territory,
                                           .pricePointId = price.pricePointId,
                                           .startDate = price.startDate,
                                           .endDate = price.endDate});
    }
    const auto scheduled = [this](const std::string& territory, int tier, std::optional<std::string> start,
                                  std::optional<std::string> end) {
        return IapScheduledPrice{
            .territory = territory, .pricePointId = point(territory, tier), .startDate = start, .endDate = end};
    };
    // Worked against today, 2026-03-01. USA 10001, ended 2026-02-01, is dropped. USA 10002,
    // already started, loses its start and now ends at 2026-03-10, where 10009 begins. DEU 10002,
    // starting today, also loses its start and ends 2026-04-01. Results come sorted by territory.
    EXPECT_EQ(AppleInAppPurchasePriceWriter::mergeSchedule(before, changes, today),
              (std::vector<IapScheduledPrice>{scheduled("DEU", 10002, std::nullopt, "2026-04-01"),
                                              scheduled("DEU", 10009, "2026-04-01", std::nullopt),
                                              scheduled("USA", 10002, std::nullopt, "2026-03-10"),
                                              scheduled("USA", 10009, "2026-03-10", std::nullopt)}));
    // USA 10003, scheduled from 2026-04-01 after the new price's start, is the one price the
    // change replaces, and it is absent from the merged schedule.
    EXPECT_EQ(AppleInAppPurchasePriceWriter::scheduledPricesReplaced(before, changes, today),
              (std::vector<IapScheduledPrice>{scheduled("USA", 10003, "2026-04-01", std::nullopt)}));
}

TEST_F(AppleInAppPurchasePriceWriterTest, ANewPriceIsNotEndedByAnOlderScheduledOne)
{
    addLadders({"USA", "DEU"});
    store_.addManualPrice(stored("USA", 10002));
    store_.addManualPrice(stored("DEU", 10002, std::nullopt, "2026-03-05"));
    store_.addManualPrice(stored("DEU", 10006, "2026-03-05", "2026-05-01"));  // starts before the new price
    store_.addManualPrice(stored("DEU", 10004, "2026-05-01"));                // set earlier, for later

    // DEU moves to 10008 from 2026-03-20. 10006, which started earlier, is cut to end then. 10004,
    // set to start 2026-05-01, is dropped rather than ending the new price. 10002 keeps its end of
    // 2026-03-05.
    const WriteResult result = write({change("DEU", 10008)}, DateTime::utc(2026, 3, 20));

    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(allWritten(result.outcomes));
    std::vector<Stored> prices = store_.manualPrices();
    // Only DEU changes, so other territories are left out of the comparison.
    std::erase_if(prices, [](const Stored& price) { return price.territory != "DEU"; });
    std::ranges::sort(prices, [](const Stored& a, const Stored& b) {
        return std::tuple(a.startDate.has_value(), a.startDate.value_or(""))
            < std::tuple(b.startDate.has_value(), b.startDate.value_or(""));
    });
    EXPECT_EQ(
        prices,
        (std::vector<Stored>{stored("DEU", 10002, std::nullopt, "2026-03-05"),
                             stored("DEU", 10006, "2026-03-05", "2026-03-20"), stored("DEU", 10008, "2026-03-20")}));
}

TEST_F(AppleInAppPurchasePriceWriterTest, ReadsTheWrittenScheduleBackWhicheverWayAMissingDateIsSpelt)
{
    // The fake writes a missing date either as null or by leaving the key out; the writer's
    // read-back has to accept both.
    for (const auto spelling :
         {FakeInAppPurchasePrices::MissingDate::null, FakeInAppPurchasePrices::MissingDate::omitted}) {
        SCOPED_TRACE(spelling == FakeInAppPurchasePrices::MissingDate::null ? "null" : "left out");
        AppleClientHarness harness;
        FakeInAppPurchasePrices store{harness.server, kPurchaseId};
        store.setMissingDate(spelling);
        AppleInAppPurchasePriceWriter writer{harness.transport(), harness.clock};
        for (int step = 0; step < 10; ++step) {
            store.addPricePoint("USA", std::to_string(10001 + step), 0.99 + step);
        }
        store.addManualPrice(Stored{.territory = "USA",
                                    .pricePointId = store.pricePointId("USA", "10002"),
                                    .startDate = std::nullopt,
                                    .endDate = std::nullopt});
        PricingEntity entity;
        entity.id = kEntityId;
        entity.type = EntityType::inAppPurchase;

        const std::vector<TerritoryWriteOutcome> outcomes = waitFor(writer.applyInAppPurchasePriceChanges(
            entity, harness.token(), {row("USA", store.pricePointId("USA", "10005"), 4.99)},
            DateTime::utc(2026, 3, 5)));

        EXPECT_TRUE(allWritten(outcomes));
        // The old price ending 2026-03-05 and the new one starting then.
        EXPECT_EQ(store.manualPrices().size(), 2U);
    }
}

TEST_F(AppleInAppPurchasePriceWriterTest, TheFakeTakesOnlyCalendarDates)
{
    harness_.server.stopRecording();
    addLadders({"USA"});
    // A valid schedule: 10002 ending 2026-03-05 and 10005 starting then.
    const std::vector<IapScheduledPrice> schedule{
        {.territory = "USA", .pricePointId = point("USA", 10002), .startDate = std::nullopt, .endDate = "2026-03-05"},
        {.territory = "USA", .pricePointId = point("USA", 10005), .startDate = "2026-03-05", .endDate = std::nullopt}};
    for (const std::string& spelling : {std::string("2026-03-05T00:00:00"), std::string("2026-3-5")}) {
        SCOPED_TRACE(spelling);
        Json body = AppleInAppPurchasePriceWriter::buildScheduleBody(kPurchaseId, "USA", schedule, "1");
        // Replaces the first included price's end and the second's start with a date-time, or with
        // a date lacking zero padding.
        body["included"][0]["attributes"]["endDate"] = spelling;
        body["included"][1]["attributes"]["startDate"] = spelling;
        try {
            (void)waitFor(harness_.transport().postJson(body, harness_.token(), kSchedulesPath, Repeatable::yes));
            ADD_FAILURE() << "the fake took " << spelling;
        } catch (const AppleApiException& e) {
            // The fake answers 409 and stores nothing for either spelling.
            EXPECT_EQ(e.statusCode(), 409);
            EXPECT_TRUE(contains(e.body(), "is not a date")) << e.body();
        }
    }
    EXPECT_TRUE(store_.manualPrices().empty());
}

// The price decides and the row's tier only breaks a tie: a tier names different prices in
// different ladders.
TEST_F(AppleInAppPurchasePriceWriterTest, ChoosesThePricePointByPriceAndByTierOnlyOnATie)
{
    // FRA has two points at 1.29 (10004 and 10005). DEU 10004 goes in every write to show the
    // other row is posted either way.
    store_.addPricePoint("FRA", "10003", 1.19);
    store_.addPricePoint("FRA", "10004", 1.29);
    store_.addPricePoint("FRA", "10005", 1.29);
    store_.addPricePoint("DEU", "10004", 1.29);
    store_.addPricePoint("USA", "10001", 0.99);
    store_.addManualPrice(stored("USA", 10001));
    struct Case {
        std::string name;
        TerritoryPricing row;
        std::optional<std::string> pricePointId;  // none: left out
        std::string reason;
    };
    // 1.285 is 0.005 from both 1.29 points, and 10004 is the one taken. 1.31 is 0.02 from its
    // nearest point, outside the 0.01 allowed. ITA has no listed points at all.
    const std::vector<Case> cases{
        {"the price wins over the row's tier", row("FRA", store_.pricePointId("FRA", "10003"), 1.29),
         store_.pricePointId("FRA", "10004"), ""},
        {"a tie goes to the row's tier", row("FRA", store_.pricePointId("FRA", "10005"), 1.29),
         store_.pricePointId("FRA", "10005"), ""},
        {"without a tier the closest price within 0.01", row("FRA", "custom_1.285000", 1.285),
         store_.pricePointId("FRA", "10004"), ""},
        {"0.02 from every price is left out", row("FRA", "custom_1.310000", 1.31), std::nullopt,
         "Could not resolve the price point for FRA."},
        {"a territory without listed points is left out, not given a made-up point",
         row("ITA", store_.pricePointId("ITA", "10009"), 1.99), std::nullopt, "No price point data available for ITA."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Posts so far, so the check looks at this case's own POST.
        const std::size_t before = store_.postedBodies().size();
        const WriteResult result
            = write({c.row, row("DEU", store_.pricePointId("DEU", "10004"), 1.29)}, DateTime::utc(2026, 3, 1));
        const std::vector<Json> bodies = store_.postedBodies();
        // Exactly one new POST, even when one row is left out of it.
        ASSERT_EQ(bodies.size(), before + 1);
        std::set<std::string> posted;
        for (const Json& price : bodies.back()["included"]) {
            posted.insert(price["relationships"]["inAppPurchasePricePoint"]["data"]["id"].get<std::string>());
        }
        if (c.pricePointId) {
            EXPECT_EQ(result.error, "");
            EXPECT_TRUE(posted.contains(*c.pricePointId));
        } else {
            const std::string territory = c.row.iso3Code;
            // Leaving one row out makes the write a partial failure that names it, with that row
            // not attempted and DEU written.
            EXPECT_EQ(result.error,
                      "App Store update partially failed: 1 succeeded, 1 failed. Failed territories: " + territory
                          + ".");
            EXPECT_EQ(result.outcomes,
                      (std::vector<TerritoryWriteOutcome>{outcome(territory, WriteLineState::notAttempted, c.reason),
                                                          outcome("DEU", WriteLineState::written)}));
        }
        EXPECT_TRUE(posted.contains(store_.pricePointId("DEU", "10004")));
    }
}

TEST_F(AppleInAppPurchasePriceWriterTest, ARefusedPostFailsEveryTerritoryOfIt)
{
    addLadders({"USA", "FRA", "DEU"});
    store_.addManualPrice(stored("USA", 10001));
    const HttpResponse refused = FakeAppStoreConnect::errorResponse(
        403, "FORBIDDEN_ERROR", "This request is forbidden for security reasons", "The API key is not allowed.");
    // Only the schedule POST is refused; every read before it succeeds.
    harness_.server.enqueue("POST", kSchedulesPath, refused);
    ScopedLogCapture log;

    const WriteResult result = write({change("FRA", 10003), change("DEU", 10004)});

    // The reason each refused row carries, also logged: the territory count, the path with its
    // status, and the store's error body.
    const std::string failure = "In-app purchase: failed to create manual price entries for 2 territories: "
                                "Failed to POST /v1/inAppPurchasePriceSchedules (HTTP 403). "
        + refused.body;
    const FailureCause forbidden{.kind = FailureKind::httpStatus, .httpStatus = 403, .retryAfter = std::nullopt};
    EXPECT_EQ(result.error, "App Store update failed for 2 territories. Failed territories: FRA, DEU.");
    EXPECT_EQ(result.outcomes,
              (std::vector<TerritoryWriteOutcome>{outcome("FRA", WriteLineState::refused, failure, forbidden),
                                                  outcome("DEU", WriteLineState::refused, failure, forbidden)}));
    const std::vector<std::string> lines = log.sink().messages("AppleClient");
    EXPECT_NE(std::find(lines.begin(), lines.end(), failure), lines.end());
    // A 403 also logs a hint about the key's role and agreements.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "In-app purchase price schedule POST returned 403. Verify App Store Connect API key role "
                        "(App Manager/Admin) and Access to Paid Apps. Also ensure Paid Apps agreement/banking/tax "
                        "is active."),
              lines.end());
    // The store keeps only the price it had before the write.
    EXPECT_EQ(store_.manualPrices(), std::vector<Stored>{stored("USA", 10001)});
}

// The schedule is read back after the POST; a territory whose new price the store does not list,
// though it answered that it took it, is not known. One whose read fails stays written, not
// confirmed: the store took the POST.
TEST_F(AppleInAppPurchasePriceWriterTest, AWrittenPriceTheStoreDoesNotListFailsItsTerritory)
{
    struct Case {
        std::string name;
        int status;  // of the read-back
        int tier;
        std::string reasonStart;
        WriteLineState outcome;
    };
    const std::vector<Case> cases{
        {"listed without it", 200, 10003, "App Store Connect does not show the new price of FRA.",
         WriteLineState::unknown},
        {"no answer", 404, 10004,
         "Could not read the written price of FRA back: ", WriteLineState::writtenNotConfirmed},
    };
    addLadders({"USA", "FRA"});
    store_.addManualPrice(stored("USA", 10001));
    // Counts the cases, so a route added by an earlier case stops matching.
    std::size_t current = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the read after this case's POST answers as the case says.
        const std::size_t caseIndex = ++current;
        const std::size_t before = store_.postedBodies().size();
        // Matches only during this case and only after its POST, so reads before the POST still
        // reach the fake store and only the read-back gets the case's answer.
        const auto afterThePost = [this, before, caseIndex, &current](const FakeAscRequest&) {
            return current == caseIndex && store_.postedBodies().size() > before;
        };
        const auto answer = [this, &c](const FakeAscRequest& request) {
            // A 200 gives an empty page, so FRA's new price is missing from it; any other status
            // gives an error answer.
            return c.status == 200 ? harness_.server.collectionPage(request, {})
                                   : FakeAppStoreConnect::errorResponse(c.status, "NOT_FOUND", "Not found", "Gone.");
        };
        harness_.server.route("GET", "/v1/inAppPurchasePriceSchedules/{id}/manualPrices", answer, afterThePost);

        const WriteResult result = write({change("FRA", c.tier)});

        ASSERT_EQ(result.outcomes.size(), 1U);
        EXPECT_EQ(result.outcomes[0].state, c.outcome);
        EXPECT_TRUE(result.outcomes[0].reason.value_or("").starts_with(c.reasonStart))
            << result.outcomes[0].reason.value_or("");
        // The read-back neither repeats the POST nor undoes it.
        EXPECT_EQ(store_.postedBodies().size(), before + 1);
    }
}

TEST_F(AppleInAppPurchasePriceWriterTest, ReadsEveryTerritorysPricePointsOrFailsNamingTheCap)
{
    // 175 territories with 250 points each, more than a page of 200 holds, so one request per
    // territory shows the writer asks for pages of 8,000; the write changes every one of them. A
    // real ladder's 800 points a territory add nothing to what is checked, and on a busy machine a
    // Debug build took minutes over them.
    std::vector<std::string> territories;
    for (const IsoCodePair& pair : iso2ToIso3) {
        if (territories.size() < 175) {
            territories.emplace_back(pair.iso3);
        }
    }
    ASSERT_EQ(territories.size(), 175U);
    std::vector<TerritoryPricing> rows;
    for (const std::string& territory : territories) {
        for (int step = 0; step < 250; ++step) {
            store_.addPricePoint(territory, std::to_string(10001 + step), 0.99 + step);
        }
        // Each row moves its territory to the top tier, 10250 at 249.99.
        rows.push_back(change(territory, 10250));
    }
    // The first territory is made the base and given the one existing manual price.
    store_.setBaseTerritory(territories.front());
    store_.addManualPrice(stored(territories.front(), 10001));

    // Only against a hang: how long the reads take is bench material.
    const WriteResult result = write(rows, DateTime::utc(2026, 3, 1), std::chrono::minutes(4));

    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(allWritten(result.outcomes));
    // One price point request per territory, so 250 points fit in one page of 8,000.
    EXPECT_EQ(harness_.server.requestCount("GET", "/v2/inAppPurchases/" + std::string(kPurchaseId) + "/pricePoints"),
              175);
    for (const FakeAscRequest& request : harness_.server.requests()) {
        if (endsWith(request.path, "/pricePoints")) {
            EXPECT_EQ(request.queryValue("limit"), "8000");
        }
    }

    // A territory whose points never end stops at the page cap, and nothing is written.
    harness_.server.route("GET", "/v2/inAppPurchases/{id}/pricePoints", [this](const FakeAscRequest& request) {
        // No cursor means the first page, 0.
        const int page = std::stoi(request.queryValue("cursor").value_or("0"));
        const Json body{
            {"data",
             Json::array({Json{{"type", "inAppPurchasePricePoints"},
                               {"id", point("FRA", 10001 + page)},
                               {"attributes", Json{{"customerPrice", "1.0"}}}}})},
            {"links",
             Json{{"self", request.raw.url},
                  {"next",
                   harness_.server.url(
                       request.path,
                       {{"filter[territory]", "FRA"}, {"limit", "8000"}, {"cursor", std::to_string(page + 1)}})}}}};
        return FakeAppStoreConnect::jsonResponse(200, body);
    });
    const std::size_t posts = store_.postedBodies().size();

    const WriteResult capped = write({change("FRA", 10002)});

    // The read stops at its cap of 20 pages, and the write fails naming that cap and posts
    // nothing.
    EXPECT_EQ(capped.error,
              "In-app purchase: the price points of FRA for IAP " + std::string(kPurchaseId)
                  + ": The read of /v2/inAppPurchases/" + std::string(kPurchaseId)
                  + "/pricePoints stopped after 20 pages and 20 items: more pages follow the 20 it may read. Not "
                    "written from a partial list.");
    EXPECT_EQ(capped.outcomes[0].state, WriteLineState::notAttempted);
    EXPECT_EQ(store_.postedBodies().size(), posts);
}

// A territory whose price points the store would not give for its rate limit (after the
// transport's own retries) is not sent, with that cause, so the write is offered again; the other
// territories are written.
TEST_F(AppleInAppPurchasePriceWriterTest, ARateLimitedPricePointReadLeavesItsTerritoryNotAttempted)
{
    addLadders({"USA", "FRA", "DEU"});
    store_.addManualPrice(stored("USA", 10001));
    const HttpResponse limited = FakeAppStoreConnect::errorResponse(429, "RATE_LIMIT_EXCEEDED", "Rate limit exceeded",
                                                                    "The request rate limit has been reached.");
    const std::string path = "/v2/inAppPurchases/" + std::string(kPurchaseId) + "/pricePoints";
    // Five 429s outlast the transport's retries of one read; FRA's outcome shows that they all
    // fell on its read.
    for (int attempt = 0; attempt < 5; ++attempt) {
        harness_.server.enqueue("GET", path, limited);
    }

    const WriteResult result = write({change("FRA", 10003), change("DEU", 10004)});

    ASSERT_EQ(result.outcomes.size(), 2U);
    EXPECT_EQ(result.outcomes[0].iso3Code, "FRA");
    EXPECT_EQ(result.outcomes[0].state, WriteLineState::notAttempted);
    // The cause is kept, so the row can be offered again as rate limited.
    ASSERT_TRUE(result.outcomes[0].cause);
    EXPECT_TRUE(result.outcomes[0].cause->isRateLimited());
    EXPECT_EQ(result.outcomes[1].state, WriteLineState::written);
}

// A read the write needs before it can write that stays rate limited through the transport's
// retries (4 of them, 60 s apart as the store asks) stops the write: nothing is posted, and every
// row is left not attempted with the store's cause, so the write is offered again as rate limited
// rather than failing for good.
TEST_F(AppleInAppPurchasePriceWriterTest, AReadThatStaysRateLimitedLeavesEveryRowNotAttemptedWithItsCause)
{
    addLadders({"USA", "FRA", "DEU"});
    store_.addManualPrice(stored("USA", 10001));
    const std::string purchase = "/v2/inAppPurchases/" + std::string(kPurchaseId);
    const std::string schedule = std::string(kSchedulesPath) + "/" + store_.scheduleId();
    struct Case {
        std::string read;
        std::string path;
        std::string error;
    };
    // Each case rate-limits one read, in the order the write makes them, and gives the error text
    // that read produces.
    const std::vector<Case> cases{
        {"the purchase, the write's first read", purchase,
         "In-app purchase: could not resolve IAP in ASC for " + std::string(kEntityId) + ": "},
        {"the schedule's id", purchase + "/iapPriceSchedule",
         "In-app purchase: could not read the price schedule of IAP " + std::string(kPurchaseId) + ": "},
        {"the base territory", schedule,
         "In-app purchase: could not read the base territory of the price schedule of IAP " + std::string(kPurchaseId)
             + ": "},
        {"the manual prices", schedule + "/manualPrices",
         "In-app purchase: Failed to fetch " + schedule + "/manualPrices"},
    };
    // The 60 s comes from the 60 that the rate-limited response carries.
    const FailureCause rateLimited{
        .kind = FailureKind::httpStatus, .httpStatus = 429, .retryAfter = std::chrono::seconds(60)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        // One attempt and four retries take five answers.
        for (int attempt = 0; attempt < 5; ++attempt) {
            harness_.server.enqueue("GET", c.path, FakeAppStoreConnect::rateLimitedResponse("60"));
        }
        // Waits recorded before this case, so only this case's own waits are compared.
        const std::size_t waitsBefore = harness_.clientSleeper.waits().size();

        const WriteResult result = write({change("FRA", 10003), change("DEU", 10004)});

        EXPECT_TRUE(result.error.starts_with(c.error)) << result.error;
        ASSERT_EQ(result.outcomes.size(), 2U);
        for (const TerritoryWriteOutcome& outcome : result.outcomes) {
            EXPECT_EQ(outcome.state, WriteLineState::notAttempted);
            EXPECT_EQ(outcome.cause, std::optional<FailureCause>(rateLimited));
            // The sanitized cause reads as rate_limited.
            EXPECT_EQ(SafeErrorService::sanitizeCause(outcome.cause.value_or(FailureCause{})).code, "rate_limited");
        }
        const std::vector<std::chrono::milliseconds>& waits = harness_.clientSleeper.waits();
        // Exactly four waits of 60 s each, one before each retry.
        EXPECT_EQ(std::vector<std::chrono::milliseconds>(waits.begin() + static_cast<std::ptrdiff_t>(waitsBefore),
                                                         waits.end()),
                  std::vector<std::chrono::milliseconds>(4, std::chrono::seconds(60)));
    }
    // None of the cases posted anything.
    EXPECT_TRUE(store_.postedBodies().empty());

    // Once the store answers again, the same write goes through.
    const WriteResult retried = write({change("FRA", 10003), change("DEU", 10004)});
    EXPECT_EQ(retried.error, "");
    EXPECT_TRUE(allWritten(retried.outcomes));
}

// A new base price reviewed with Italy and Japan following the base, both held at their prices.
// Should the schedule have changed since (a follower given a manual price, a new follower),
// sending it would not leave the store as reviewed: nothing is sent, and every row says why.
TEST_F(AppleInAppPurchasePriceWriterTest, ANewBasePriceIsSentOnlyWhileTheScheduleHasTheReviewedFollowers)
{
    // A row held at tier 10001: old and new point are equal and the status is unchanged.
    const auto held = [this](const std::string& territory) {
        TerritoryPricing kept = change(territory, 10001);
        kept.oldPricePoint = kept.newPricePoint;
        kept.status = PricingStatus::unchanged;
        return kept;
    };
    struct Case {
        std::string name;
        std::vector<Stored> manual;
        std::vector<Stored> automatic;
        bool sent;
    };
    // With USA manual and ITA and JPN following it, the schedule matches the rows. JPN given a
    // manual price, or FRA newly following, does not match.
    const std::vector<Case> cases{
        {"as reviewed", {stored("USA", 10001)}, {stored("ITA", 10001), stored("JPN", 10001)}, true},
        {"Japan given a manual price since",
         {stored("USA", 10001), stored("JPN", 10003)},
         {stored("ITA", 10001)},
         false},
        {"France follows the base since",
         {stored("USA", 10001)},
         {stored("ITA", 10001), stored("JPN", 10001), stored("FRA", 10001)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleClientHarness harness;
        FakeInAppPurchasePrices store{harness.server, kPurchaseId};
        AppleInAppPurchasePriceWriter writer{harness.transport(), harness.clock};
        for (const char* territory : {"USA", "ITA", "JPN", "FRA"}) {
            for (int step = 0; step < 10; ++step) {
                store.addPricePoint(territory, std::to_string(10001 + step), 0.99 + step);
            }
        }
        for (const Stored& price : c.manual) {
            store.addManualPrice(price);
        }
        for (const Stored& price : c.automatic) {
            store.addAutomaticPrice(price);
        }
        // USA changes, while ITA and JPN are held.
        const std::vector<TerritoryPricing> rows{change("USA", 10002), held("ITA"), held("JPN")};
        PricingEntity entity;
        entity.id = kEntityId;
        entity.type = EntityType::inAppPurchase;

        std::vector<TerritoryWriteOutcome> outcomes;
        std::string error;
        try {
            outcomes = waitFor(
                writer.applyInAppPurchasePriceChanges(entity, harness.token(), rows, DateTime::utc(2026, 3, 2)));
        } catch (const ApplePriceUpdateException& failure) {
            outcomes = failure.outcomes();
            error = failure.what();
        }

        ASSERT_EQ(outcomes.size(), rows.size());
        // One POST when the followers match, and none otherwise.
        EXPECT_EQ(store.postedBodies().size(), c.sent ? 1U : 0U);
        for (const TerritoryWriteOutcome& outcome : outcomes) {
            SCOPED_TRACE(outcome.iso3Code);
            if (c.sent) {
                EXPECT_EQ(outcome.state, WriteLineState::written);
            } else {
                EXPECT_EQ(outcome.state, WriteLineState::notAttempted);
                // Every row, the held ones too, gets the schedule-changed code.
                EXPECT_EQ(outcome.reasonCode,
                          std::optional<std::string>(AppleInAppPurchasePriceWriter::kScheduleChangedCode));
            }
        }
        // An error exactly when nothing was sent.
        EXPECT_EQ(error.empty(), c.sent) << error;
    }
}

TEST_F(AppleInAppPurchasePriceWriterTest, NothingToWriteIsAnError)
{
    // A custom point at 1.0 for FRA, a territory whose points no case lists, so no case has a
    // price to write.
    const std::vector<TerritoryPricing> rows{row("FRA", "custom_1.000000", 1.0)};
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string error;
    };
    // The cases share the fixture. The queued 503s are used up by the second case, and removing
    // the schedule comes last because that removal stays in effect.
    const std::vector<Case> cases{
        {"no price point data", [] {},
         std::string("In-app purchase: no price point updates to apply for ") + kEntityId},
        {"an unreadable base territory",
         [this] {
             // Three 503s outlast the GET retries on the schedule resource.
             for (int attempt = 0; attempt < 3; ++attempt) {
                 harness_.server.enqueue(
                     "GET", std::string(kSchedulesPath) + "/" + store_.scheduleId(),
                     FakeAppStoreConnect::errorResponse(503, "UNAVAILABLE", "Unavailable", "Later."));
             }
         },
         std::string("In-app purchase: could not read the base territory of the price schedule of IAP ") + kPurchaseId},
        {"no price schedule", [this] { store_.removeSchedule(); },
         std::string("In-app purchase: price schedule not found for IAP ") + kPurchaseId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const WriteResult result = write(rows);
        EXPECT_TRUE(result.error.starts_with(c.error)) << result.error;
        ASSERT_EQ(result.outcomes.size(), 1U);
        EXPECT_EQ(result.outcomes[0].state, WriteLineState::notAttempted);
    }
    // None of the cases posted anything.
    EXPECT_TRUE(store_.postedBodies().empty());

    // An entity whose purchase the store does not know.
    PricingEntity unknown;
    unknown.id = "com.example.app|inAppPurchase|999";
    unknown.type = EntityType::inAppPurchase;
    try {
        waitFor(writer_.applyInAppPurchasePriceChanges(unknown, harness_.token(), rows, DateTime::utc(2026, 3, 2)));
        ADD_FAILURE() << "expected ApplePriceUpdateException";
    } catch (const ApplePriceUpdateException& error) {
        // The store's 404 is what the write ran into, kept with every row.
        EXPECT_TRUE(std::string(error.what())
                        .starts_with("In-app purchase: could not resolve IAP in ASC for "
                                     "com.example.app|inAppPurchase|999: Failed to fetch /v2/inAppPurchases/999 "
                                     "(HTTP 404)."))
            << error.what();
        ASSERT_EQ(error.outcomes().size(), 1U);
        EXPECT_EQ(error.outcomes()[0].state, WriteLineState::notAttempted);
        // The store's 404 is kept as the row's cause.
        EXPECT_EQ(error.outcomes()[0].cause,
                  std::optional<FailureCause>(
                      FailureCause{.kind = FailureKind::httpStatus, .httpStatus = 404, .retryAfter = std::nullopt}));
    }
}

}  // namespace
}  // namespace ferrolin
