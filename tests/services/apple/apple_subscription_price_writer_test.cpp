/*
 * Tests `AppleSubscriptionPriceWriter` through `WriterRig`, which connects the writer to a fake
 * price store behind a fake App Store Connect server, a settable clock and a progress recorder.
 * Each test seeds territories, plans or prices, queues or routes server answers, calls `rig.write`
 * with rows holding a territory and its old and new prices, and then checks the error summary, the
 * per-territory outcomes, the POST and DELETE calls the store recorded, and the progress steps.
 * The tests show a fixed order: a territory's new price is posted before its scheduled future
 * price is deleted. The first three rows go one at a time and the rest in concurrent batches of up
 * to eight. Static helpers for the monthly target, the earliest date named in an error and
 * future-price lookup are tested directly.
 */
#include "services/apple/apple_subscription_price_writer.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_subscription_prices.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "models/pricing_models.h"
#include "models/write_outcome_codes.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/subscription_writer_test_support.h"
#include "support/scoped_time_zone.h"

namespace ferrolin::subscription_writer_tests {
namespace {

using subscription_writer_test::failed;
using subscription_writer_test::firstTerritories;
using subscription_writer_test::httpStatus;
using subscription_writer_test::kNoPlan;
using subscription_writer_test::kStopped;
using subscription_writer_test::notAttempted;
using subscription_writer_test::Progress;
using subscription_writer_test::row;
using subscription_writer_test::WriteResult;
using subscription_writer_test::WriterRig;
using subscription_writer_test::written;

// Each test gets a fresh rig; tests that need their own clock, time zone or several rigs build
// them locally instead.
class AppleSubscriptionPriceWriterTest : public ::testing::Test {
protected:
    WriterRig rig_;
};

TEST_F(AppleSubscriptionPriceWriterTest, WritesThreeRowsOneByOneThenBatchesOfEight)
{
    // With `true`, each territory also holds a scheduled price whose id is "future-<territory>",
    // so every row gives one POST and one DELETE: 20 rows × 2 = 40 writes.
    const std::vector<std::string> territories = firstTerritories(20);
    rig_.addTerritories(territories, true);
    std::vector<TerritoryPricing> rows;
    std::vector<TerritoryWriteOutcome> expected;
    for (const std::string& territory : territories) {
        rows.push_back(row(territory, 4.99, 5.99));
        expected.push_back(written(territory));
    }

    const WriteResult result = rig_.write(rows);

    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.outcomes, expected);
    const std::vector<FakeSubscriptionPrices::Write>& writes = rig_.store.writes();
    ASSERT_EQ(writes.size(), 40U);
    // The first six writes are the three rows sent one by one: POST then DELETE, each alone in
    // flight.
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[i].method, i % 2 == 0 ? "POST" : "DELETE");
        EXPECT_EQ(writes[i].inFlight, 1);
    }
    // The remaining 17 rows run in batches; both the store and the server see at most eight
    // requests at once.
    const auto busiest = std::max_element(writes.begin(), writes.end(),
                                          [](const auto& a, const auto& b) { return a.inFlight < b.inFlight; });
    EXPECT_EQ(busiest->inFlight, 8);
    EXPECT_EQ(rig_.harness.server.maxConcurrent(), 8);

    for (const std::string& territory : territories) {
        SCOPED_TRACE(territory);
        const auto deletion = std::find_if(writes.begin(), writes.end(), [&](const auto& w) {
            return w.method == "DELETE" && w.target == "future-" + territory;
        });
        const auto post = std::find_if(writes.begin(), writes.end(),
                                       [&](const auto& w) { return w.method == "POST" && w.target == territory; });
        ASSERT_NE(deletion, writes.end());
        ASSERT_NE(post, writes.end());
        // Comparing iterators checks that the new price was posted before the old scheduled one
        // was removed.
        EXPECT_LT(post, deletion);
        // Without the preserve flag, the key is absent from the body rather than set to false.
        EXPECT_FALSE(post->body["data"]["attributes"].contains("preserveCurrentPrice"));
        // The point sent is the one for the new price (5.99), not the old one.
        EXPECT_EQ(post->body["data"]["relationships"]["subscriptionPricePoint"]["data"]["id"],
                  rig_.pointId(territory, 5.99));
    }

    // One initial step of 0/20 with no territory, then one step per row in row order, naming that
    // row's territory, even though batches run concurrently.
    ASSERT_EQ(rig_.progress.size(), 21U);
    EXPECT_EQ(rig_.progress.front(), (Progress{0, 20, std::nullopt}));
    for (std::size_t i = 0; i < territories.size(); ++i) {
        EXPECT_EQ(rig_.progress[i + 1], (Progress{static_cast<int>(i) + 1, 20, territories[i]}));
    }
}

// A row of a batch counts as soon as the store took it, while the rest of its batch is still on
// its way: the progress moves line by line, never by a whole batch at once.
TEST_F(AppleSubscriptionPriceWriterTest, EachRowOfABatchCountsAsSoonAsTheStoreTookIt)
{
    // Eleven rows: three one by one, then exactly one batch of eight.
    const std::vector<std::string> territories = firstTerritories(11);
    rig_.addTerritories(territories, true);
    std::vector<TerritoryPricing> rows;
    for (const std::string& territory : territories) {
        rows.push_back(row(territory, 4.99, 5.99));
    }

    const WriteResult result = rig_.write(rows);

    EXPECT_EQ(result.error, "");
    ASSERT_EQ(rig_.progress.size(), 12U);
    std::vector<int> counts;
    for (const Progress& step : rig_.progress) {
        counts.push_back(step.completed);
    }
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // The three rows written one by one, then the first row of the batch of eight while the
    // others are still being sent.
    ASSERT_EQ(rig_.inFlightAtProgress.size(), 12U);
    // Index 4 is the batch's first row, since indices 1 to 3 are the rows written one by one.
    EXPECT_GT(rig_.inFlightAtProgress[4], 0) << "the batch's first row waited for the whole batch";
}

TEST_F(AppleSubscriptionPriceWriterTest, BodyCarriesPreserveCurrentPriceOnlyWhenTrue)
{
    // No scheduled price this time, so each write is a single POST.
    rig_.addTerritories({"FRA"}, false);
    // Now is 04:00 on 2026-03-01 in US Pacific time, so the earliest start is 2026-03-02.
    const std::string prefix
        = R"({"data":{"type":"subscriptionPrices","attributes":{"startDate":"2026-03-02","planType":"UPFRONT")";
    // The expected body is compared as compact text, so key order and spacing must match exactly;
    // the subscription id and point id come from the rig.
    const std::string suffix
        = R"(},"relationships":{"subscription":{"data":{"type":"subscriptions","id":"6450000001"}},)"
          R"("subscriptionPricePoint":{"data":{"type":"subscriptionPricePoints","id":")"
        + rig_.pointId("FRA", 5.99) + R"("}},"territory":{"data":{"type":"territories","id":"FRA"}}}}})";
    for (const bool preserve : {false, true}) {
        SCOPED_TRACE(preserve);
        EXPECT_EQ(rig_.write({row("FRA", 4.99, 5.99)}, preserve).error, "");
        EXPECT_EQ(compactText(rig_.store.postedBodies().back()),
                  prefix + (preserve ? R"(,"preserveCurrentPrice":true)" : "") + suffix);
    }
}

TEST(AppleSubscriptionPriceWriter, APriceOfTheSameCaliforniaDayIsReplacedInTokyo)
{
    // At 20:00 UTC Tokyo is on 2026-03-02 while App Store Connect, in California, is on
    // 2026-03-01: a price dated 2026-03-02 is still to come and gives way to the new one.
    const test::ScopedTimeZone zone("Asia/Tokyo");
    WriterRig rig;
    // The store's day lags Tokyo's at this hour, so a price seeded for the requested start day is
    // still in the future to the store.
    rig.harness.clock.set(DateTime::utc(2026, 3, 1, 20));
    rig.addTerritories({"USA"}, false);
    // The existing scheduled price falls on the same day the write asks for.
    rig.store.addPrice("usa-0302", "USA", "UPFRONT", 6.99, "2026-03-02");

    // The third argument is the requested start day.
    const WriteResult result = rig.write({row("USA", 4.99, 5.99)}, false, DateTime::utc(2026, 3, 2));

    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.outcomes, std::vector<TerritoryWriteOutcome>{written("USA")});
    std::vector<std::string> writes;
    for (const FakeSubscriptionPrices::Write& write : rig.store.writes()) {
        writes.push_back(write.method + " " + write.target);
    }
    // The store refuses a second price of the same day: the scheduled one goes, the new one is
    // sent again, and one 2026-03-02 price is left.
    EXPECT_EQ(writes, (std::vector<std::string>{"POST USA", "DELETE usa-0302", "POST USA"}));
    // Both POSTs carry the same requested day; the retry does not move the date.
    EXPECT_EQ(rig.sentStartDates(), (std::vector<std::string>{"2026-03-02", "2026-03-02"}));
    int pricesOfTheDay = 0;
    for (const Json& price : rig.store.prices()) {
        if (price.at("attributes").value("startDate", "") == "2026-03-02") {
            ++pricesOfTheDay;
            EXPECT_NE(price.at("id"), "usa-0302") << "the replaced price is still there";
        }
    }
    EXPECT_EQ(pricesOfTheDay, 1);
}

TEST(AppleSubscriptionPriceWriter, RetriesOnceWithTheEarliestDateTheStoreNames)
{
    const HttpResponse rejection
        = FakeAppStoreConnect::errorResponse(409, "ENTITY_ERROR.ATTRIBUTE.INVALID", "An attribute value is invalid.",
                                             "The startDate must be on or after 2025-07-01.");
    // The expected failure reason embeds this whole response body; this guard keeps that body
    // under 400 bytes.
    ASSERT_LT(rejection.body.size(), 400U);
    const TerritoryWriteOutcome rejected = failed(
        "FRA",
        "Failed to update UPFRONT price for FRA: Failed to POST /v1/subscriptionPrices (HTTP 409). " + rejection.body,
        httpStatus(409));
    struct Case {
        std::string name;
        int rejections;
        std::string error;
        TerritoryWriteOutcome first;
    };
    // With one queued rejection, the retry with the named date succeeds. With two, the retry fails
    // too, FRA fails, and the other four rows still succeed.
    const std::vector<Case> cases{
        // The day the store took is the one reported, not the day asked for.
        {"one rejection moves the start of every later row", 1, "", written("FRA", DateTime::utc(2025, 7, 1))},
        {"a second rejection is not retried", 2,
         "App Store update partially failed: 4 succeeded, 1 failed. Failed territories: FRA.", rejected},
    };
    const std::vector<std::string> territories{"FRA", "DEU", "ITA", "ESP", "AUT"};
    const DateTime moved = DateTime::utc(2025, 7, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriterRig rig;
        // The clock sits before the requested start, so the requested date is accepted until the
        // store rejects it.
        rig.harness.clock.set(DateTime::utc(2025, 6, 10, 12));
        rig.addTerritories(territories, false);
        // Queued answers are used by the first POSTs in order, so only FRA's attempts meet them.
        for (int i = 0; i < c.rejections; ++i) {
            rig.harness.server.enqueue("POST", "/v1/subscriptionPrices", rejection);
        }
        std::vector<TerritoryPricing> rows;
        for (const std::string& territory : territories) {
            rows.push_back(row(territory, 4.99, 5.99));
        }

        const WriteResult result = rig.write(rows, false, DateTime::utc(2025, 6, 20));

        // The rejected POST and its retry, then the four other rows; the retry was sent with
        // 2025-07-01 whether it succeeded or not, and every later row starts then too.
        std::vector<std::string> expectedDates(6, "2025-07-01");
        expectedDates.front() = "2025-06-20";
        EXPECT_EQ(rig.sentStartDates(), expectedDates);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.outcomes,
                  (std::vector<TerritoryWriteOutcome>{c.first, written("DEU", moved), written("ITA", moved),
                                                      written("ESP", moved), written("AUT", moved)}));
    }
}

TEST_F(AppleSubscriptionPriceWriterTest, ReportsEveryTerritoryThatWasNotWritten)
{
    struct Case {
        std::string name;
        std::vector<TerritoryPricing> rows;
        std::string error;
        std::vector<TerritoryWriteOutcome> outcomes;
        Progress lastProgress;
    };
    // Rows asking for a price with no point in the static ladder are reported with this text and
    // never sent.
    const std::string noEntry = "Could not find price point for ITA with price 1.5 in static data";
    // A row with no new price point is skipped with its own reason.
    TerritoryPricing withoutNewPrice = row("ESP", 4.99, 5.99);
    withoutNewPrice.newPricePoint.reset();
    // A row that is not attempted does not fail the write while some row succeeds; only when none
    // succeeds does the summary list every territory. The last progress step counts only written
    // rows out of the total row count, so it can stay below the total.
    const std::vector<Case> cases{
        {"a territory without plans is reported but does not fail the write",
         {row("FRA", 4.99, 5.99), row("JPN", std::nullopt, 5.99), withoutNewPrice},
         "",
         {written("FRA"), notAttempted("JPN", kNoPlan), notAttempted("ESP", "No new price to write.")},
         Progress{1, 3, "FRA"}},
        // A price the table has no point of is never sent: the store holds what it held.
        {"a price without a point is not sent",
         {row("FRA", 4.99, 5.99), row("JPN", std::nullopt, 5.99), row("ITA", 4.99, 1.5)},
         "",
         {written("FRA"), notAttempted("JPN", kNoPlan), notAttempted("ITA", noEntry)},
         Progress{1, 3, "FRA"}},
        {"nothing succeeded",
         {row("ITA", 4.99, 1.5), row("DEU", 4.99, 1.5), row("FRA", 4.99, 1.02)},
         "App Store update failed for 3 territories. Failed territories: ITA, DEU, FRA.",
         {notAttempted("ITA", noEntry),
          notAttempted("DEU", "Could not find price point for DEU with price 1.5 in static data"),
          notAttempted("FRA", "Could not find price point for FRA with price 1.02 in static data")},
         Progress{0, 3, std::nullopt}},
    };
    // JPN is never added, so its row has no plan; the rig is reused across cases, which is why
    // progress is cleared at the start of each one.
    rig_.addTerritories({"DEU", "FRA", "ITA"}, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig_.progress.clear();
        const WriteResult result = rig_.write(c.rows);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.outcomes, c.outcomes);
        ASSERT_FALSE(rig_.progress.empty());
        EXPECT_EQ(rig_.progress.back(), c.lastProgress);
    }
}

TEST_F(AppleSubscriptionPriceWriterTest, MonthlyPlanGetsTheCommitmentPriceNearTheCurrentRatio)
{
    // FRA offers only UPFRONT, while DEU and AUT offer MONTHLY, so a row's plan decides which
    // price is written.
    rig_.store.addPlanAvailability("UPFRONT", {"FRA"});
    rig_.store.addPlanAvailability("MONTHLY", {"DEU", "AUT"});
    rig_.store.addPrice("deu-upfront", "DEU", "UPFRONT", 110, "2025-01-01");
    rig_.store.addPrice("deu-monthly", "DEU", "MONTHLY", 12, "2025-01-01");
    // Scheduled next prices for both of DEU's plans; only the MONTHLY one should be removed.
    rig_.store.addPrice("deu-upfront-next", "DEU", "UPFRONT", 130, "2026-06-01");
    rig_.store.addPrice("deu-monthly-next", "DEU", "MONTHLY", 14, "2026-06-01");
    rig_.store.addPrice("aut-monthly", "AUT", "MONTHLY", 12, "2025-01-01");
    // Static ladders: 12.99 is 0.10 from the 13.09 target, closer than 13.49 at 0.40.
    rig_.setStaticLadders({{"DEU", {10.0, 12.99, 13.49, 14.99, 120.0}}, {"AUT", {10.0, 120.0}}});

    // 12 ÷ 110 × 120 ≈ 13.09, inside 120 ÷ 12 = 10 to 120 ÷ 8 = 15; 12.99 is the closest point.
    const WriteResult result = rig_.write({row("DEU", 110, 120), row("AUT", std::nullopt, 120)});

    // DEU is priced in its MONTHLY plan alone: its line names the plan and its own prices. AUT has no
    // UPFRONT price to derive one from: nothing is sent for it.
    EXPECT_EQ(result.error, "");
    // The outcome reports the MONTHLY plan with the current monthly price (12) and the chosen
    // point (12.99), not the row's UPFRONT figures.
    TerritoryWriteOutcome monthly = written("DEU");
    monthly.planType = "MONTHLY";
    monthly.oldPrice = 12.0;
    monthly.newPrice = 12.99;
    EXPECT_EQ(
        result.outcomes,
        (std::vector<TerritoryWriteOutcome>{
            monthly, notAttempted("AUT", "No positive current UPFRONT price to derive the commitment price from.")}));
    const std::vector<FakeSubscriptionPrices::Write>& writes = rig_.store.writes();
    // One POST and one DELETE: DEU's scheduled UPFRONT price is left alone, and nothing is sent
    // for AUT.
    ASSERT_EQ(writes.size(), 2U);
    EXPECT_EQ(writes[0].body["data"]["attributes"]["planType"], "MONTHLY");
    EXPECT_EQ(writes[0].body["data"]["relationships"]["subscriptionPricePoint"]["data"]["id"],
              rig_.pointId("DEU", 12.99));
    EXPECT_EQ(writes[1].method, "DELETE");
    EXPECT_EQ(writes[1].target, "deu-monthly-next");
}

// The store took the new price, then the old scheduled one could not be removed: the territory is
// written, noting the price that stays and its first day, and the write goes on with the
// territories after it.
TEST(AppleSubscriptionPriceWriter, AFailedRemovalOfAScheduledPriceDoesNotStopTheWrite)
{
    struct Case {
        std::string name;
        std::string failing;
    };
    // The reason recorded on the kept territory.
    const std::string message = "Subscription UPFRONT: deleted 0 of 1 scheduled App Store price change(s).";
    // The store's own answer to the deletion stays the cause: a failure on its side.
    const FailureCause serverError{.kind = FailureKind::httpStatus, .httpStatus = 500, .retryAfter = {}};
    // The expected outcome is still written, but it carries the reason, the server error as its
    // cause, and a note with the scheduled price that stays and its start.
    const auto kept = [&](const std::string& territory) {
        TerritoryWriteOutcome outcome = written(territory);
        outcome.reason = message;
        outcome.cause = serverError;
        outcome.note = WriteLineNote{
            .code = std::string(kScheduledPriceKeptCode), .price = 6.99, .date = DateTime::utc(2026, 6, 1)};
        return outcome;
    };
    // DEU is the second row, so it fails in the one-by-one phase; AUT is the fifth, so it fails
    // inside the batch.
    const std::vector<Case> cases{
        {"while rows run one by one", "DEU"},
        {"in a batch", "AUT"},
    };
    const std::vector<std::string> territories{"FRA", "DEU", "ITA", "ESP", "AUT", "BEL"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriterRig rig;
        rig.addTerritories(territories, true);
        // Three 500 answers are queued for the one DELETE path, so repeated attempts at it also
        // fail.
        for (int attempt = 0; attempt < 3; ++attempt) {
            rig.harness.server.enqueue(
                "DELETE", "/v1/subscriptionPrices/future-" + c.failing,
                FakeAppStoreConnect::errorResponse(500, "UNEXPECTED_ERROR", "An unexpected error occurred.", "Retry."));
        }
        std::vector<TerritoryPricing> rows;
        std::vector<TerritoryWriteOutcome> expected;
        for (const std::string& territory : territories) {
            rows.push_back(row(territory, 4.99, 5.99));
            expected.push_back(territory == c.failing ? kept(territory) : written(territory));
        }

        const WriteResult result = rig.write(rows);

        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.outcomes, expected);
        // Every territory was still posted, in row order.
        EXPECT_EQ(rig.postedTerritories(), territories);
        ASSERT_FALSE(rig.progress.empty());
        EXPECT_EQ(rig.progress.back().completed, static_cast<int>(territories.size()));
    }
}

// The new price goes in before the old scheduled one is removed, so a refusal leaves the
// territory's schedule as it was.
TEST_F(AppleSubscriptionPriceWriterTest, ARefusedPriceLeavesTheScheduledOneInPlace)
{
    // FRA holds both a current price and a scheduled one before the write.
    rig_.addTerritories({"FRA"}, true);
    const HttpResponse refusal = FakeAppStoreConnect::errorResponse(
        409, "ENTITY_ERROR", "There is a problem with the request entity", "The price change is not allowed.");
    rig_.harness.server.enqueue("POST", "/v1/subscriptionPrices", refusal);

    const WriteResult result = rig_.write({row("FRA", 4.99, 5.99)});

    EXPECT_EQ(result.error, "App Store update failed for 1 territories. Failed territories: FRA.");
    EXPECT_EQ(
        result.outcomes,
        (std::vector<TerritoryWriteOutcome>{failed(
            "FRA",
            "Failed to update UPFRONT price for FRA: Failed to POST /v1/subscriptionPrices (HTTP 409). " + refusal.body,
            httpStatus(409))}));
    std::vector<std::string> ids;
    for (const Json& price : rig_.store.prices()) {
        ids.push_back(price["id"].get<std::string>());
    }
    // Both original prices remain and nothing was deleted, because the refused POST stopped that
    // territory's write before its DELETE.
    EXPECT_EQ(ids, (std::vector<std::string>{"current-FRA", "future-FRA"}));
}

// Every written price is read back; a territory where the store shows another price than the one
// it said it took is not known. One whose price cannot be read stays written, not confirmed: the
// store took the write, and an outage after it must not turn prices the store holds into failures.
TEST(AppleSubscriptionPriceWriter, AWrittenPriceTheStoreDoesNotShowIsNotKnown)
{
    struct Case {
        std::string name;
        std::optional<double> shown;  // none: the read-back fails
        std::string reasonStart;
        std::string error;
        WriteLineState state;
    };
    const std::vector<Case> cases{
        {"another price", 5.49, "App Store Connect shows the UPFRONT price of FRA from 2026-03-02 as 5.49, not 5.99.",
         "App Store update failed for 1 territories. Failed territories: FRA.", WriteLineState::unknown},
        {"no answer", std::nullopt, "Could not read the written UPFRONT price of FRA from 2026-03-02 back: ", "",
         WriteLineState::writtenNotConfirmed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriterRig rig;
        // The store's point for 5.49 is used so that the read-back resolves to a real point with a
        // price other than the one written.
        rig.addTerritories({"FRA"}, false);
        // Only the read-back, the one read that filters by territory, shows what the case says.
        const std::string shownPoint = rig.store.pricePointId("FRA", 5.49);
        // Only GETs filtered by territory are routed to `answer`; other reads of the prices go to
        // the default handler.
        const auto readBack
            = [](const FakeAscRequest& request) { return request.queryValue("filter[territory]").has_value(); };
        const auto answer = [&rig, &c, shownPoint](const FakeAscRequest& request) {
            if (!c.shown) {
                return FakeAppStoreConnect::errorResponse(404, "NOT_FOUND", "Not found", "Gone.");
            }
            const Json price{{"type", "subscriptionPrices"},
                             {"id", "shown"},
                             {"attributes", {{"startDate", "2026-03-02"}, {"planType", "UPFRONT"}}},
                             {"relationships",
                              {{"subscriptionPricePoint",
                                FakeAppStoreConnect::toOneRelationship("subscriptionPricePoints", shownPoint)},
                               {"territory", FakeAppStoreConnect::toOneRelationship("territories", "FRA")}}}};
            const Json point{
                {"type", "subscriptionPricePoints"}, {"id", shownPoint}, {"attributes", {{"customerPrice", "5.49"}}}};
            // The price and its point are returned as one collection page, with the point
            // included.
            return rig.harness.server.collectionPage(request, {price}, {point});
        };
        rig.harness.server.route("GET", "/v1/subscriptions/{id}/prices", answer, readBack);

        const WriteResult result = rig.write({row("FRA", 4.99, 5.99)});

        EXPECT_EQ(result.error, c.error);
        ASSERT_EQ(result.outcomes.size(), 1U);
        EXPECT_EQ(result.outcomes[0].state, c.state);
        // Only the start of the reason is fixed; the read-back case appends the underlying error.
        EXPECT_TRUE(result.outcomes[0].reason.value_or("").starts_with(c.reasonStart))
            << result.outcomes[0].reason.value_or("");
        // Exactly one POST in both cases, so the read-back never causes a second write.
        EXPECT_EQ(rig.postedTerritories(), (std::vector<std::string>{"FRA"}));
    }
}

TEST_F(AppleSubscriptionPriceWriterTest, UnknownSubscriptionFailsBeforeAnyWrite)
{
    rig_.addTerritories({"FRA"}, false);
    std::optional<int> status;
    // The fifth argument names a subscription the fake store does not know; the writer throws
    // instead of returning outcomes.
    try {
        (void)rig_.write({row("FRA", 4.99, 5.99)}, false, DateTime::utc(2026, 3, 1),
                         "com.example.app|subscription|999");
    } catch (const AppleApiException& error) {
        status = error.statusCode();
    }
    EXPECT_EQ(status, 404);
    // Nothing was written before the lookup failed.
    EXPECT_TRUE(rig_.store.writes().empty());
}

TEST(AppleSubscriptionPriceWriter, MonthlyCommitmentTarget)
{
    struct Case {
        std::string name;
        double monthly;
        double upfront;
        double newUpfront;
        double target;
    };
    // The target is monthly ÷ upfront × newUpfront, clamped between newUpfront ÷ 12 and newUpfront
    // ÷ 8. A zero upfront falls back to newUpfront ÷ 12. For example, 5 ÷ 110 × 120 ≈ 5.45 rises
    // to 10, and 30 ÷ 110 × 120 ≈ 32.7 falls to 15.
    const std::vector<Case> cases{
        {"the current ratio", 12, 110, 120, 12.0 / 110.0 * 120},
        {"no current upfront price uses 1/12", 12, 0, 120, 10},
        {"kept at or above newUpfront / 12", 5, 110, 120, 10},
        {"kept at or below newUpfront / 8", 30, 110, 120, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(AppleSubscriptionPriceWriter::monthlyCommitmentTargetPrice(c.monthly, c.upfront, c.newUpfront),
                         c.target);
    }
}

TEST(AppleSubscriptionPriceWriter, MinimumAllowedStartDateFromTheError)
{
    struct Case {
        std::string name;
        std::string message;
        std::string body;
        std::optional<DateTime> date;
    };
    // The date after "on or after" is found in the response body or in the message, ignoring case;
    // a word in place of a date gives nothing.
    const std::vector<Case> cases{
        {"in the body, any case", "Failed to POST x (HTTP 409). ", R"({"detail":"Must Be On Or After 2025-07-01"})",
         DateTime::utc(2025, 7, 1)},
        {"in the message only", "startDate must be on or after 2025-12-31", "{}", DateTime::utc(2025, 12, 31)},
        {"no date", "Failed to POST x (HTTP 409). ", R"({"detail":"must be on or after tomorrow"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The exception's body is the third constructor argument from the end, and its status is
        // 409.
        const AppleApiException error(c.message, "", "x", 409, c.body, {});
        EXPECT_EQ(AppleSubscriptionPriceWriter::extractMinimumAllowedStartDate(error), c.date);
    }
}

TEST(AppleSubscriptionPriceWriter, FuturePriceIdsByTerritoryAndPlan)
{
    const DateTime now = DateTime::utc(2026, 3, 1, 12);
    const auto price = [](const std::string& id, const Json& attributes, const std::string& territory) {
        return Json{
            {"id", id},
            {"attributes", attributes},
            {"relationships", Json{{"territory", Json{{"data", Json{{"type", "territories"}, {"id", territory}}}}}}}};
    };
    // Ids are grouped by ISO3 territory and then by plan. Either `startDate` or `effectiveDate` is
    // read, alpha-2 "FR" joins FRA, plan types are normalised, and a missing plan counts as
    // UPFRONT. Starts equal to now, unparseable starts, blank ids and territories that cannot be
    // resolved are all dropped.
    const std::vector<Json> items{
        price("a", Json{{"startDate", "2026-06-01T00:00:00Z"}, {"planType", "UPFRONT"}}, "FRA"),
        price("b", Json{{"effectiveDate", "2026-06-01T00:00:00Z"}, {"planType", " monthly "}}, "FR"),
        price("c", Json{{"startDate", "2026-03-01T12:00:00Z"}}, "FRA"),  // starts now: not future
        price("d", Json{{"startDate", "soon"}}, "FRA"),
        price(" ", Json{{"startDate", "2026-06-01T00:00:00Z"}}, "FRA"),
        price("e", Json{{"startDate", "2026-07-01T00:00:00Z"}}, "ABCD"),
        price("f", Json{{"startDate", "2026-07-01T00:00:00Z"}}, "FRA"),
    };
    const AppleSubscriptionPriceWriter::FuturePriceIds expected{{"FRA", {{"MONTHLY", {"b"}}, {"UPFRONT", {"a", "f"}}}}};
    EXPECT_EQ(AppleSubscriptionPriceWriter::findFutureSubscriptionPriceIdsByTerritoryAndPlan({}, items, now), expected);
    // Attributes that are not an object are a type error, not an item to skip.
    EXPECT_THROW((void)AppleSubscriptionPriceWriter::findFutureSubscriptionPriceIdsByTerritoryAndPlan(
                     {}, {Json{{"id", "x"}, {"attributes", "none"}}}, now),
                 TypeError);
}

}  // namespace
}  // namespace ferrolin::subscription_writer_tests
