/*
 * Tests the reading of an in-app purchase's price schedule. fetchScheduleStorePrices reads the
 * schedule's automatic and manual price lists and its base territory, and gives one price per
 * territory, each tagged with its origin. fetchSchedulePricesList reads one list and falls back to
 * simpler queries when the store rejects one with 400. candidateFromScheduleEntry turns a single
 * list entry into a candidate. The fixture builds a harness (fake server, fixed clock, transport),
 * a fake store that each test seeds, and the reader on the same transport and clock; responses
 * enqueued on the server answer the next matching requests before the fake store does.
 */
#include "services/apple/apple_iap_price_schedules.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/fake_in_app_purchase_prices.h"
#include "fakes/task_test_support.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "services/apple/apple_api_exception.h"

namespace ferrolin {
namespace {

// Purchase id that the fake store serves and that every read asks for; the schedule's own id comes
// from the fake through scheduleId().
constexpr const char* kPurchaseId = "6450000101";

using SchedulePrice = FakeInAppPurchasePrices::SchedulePrice;

// Read from the schedule: a manual price of the base territory (the fake's United States), a
// manual price elsewhere, or an automatic one.
StorePrice usd(const std::string& territory, double amount, SchedulePriceOrigin origin)
{
    return StorePrice{.territoryCode = territory, .currencyCode = "USD", .amount = amount, .origin = origin};
}

constexpr SchedulePriceOrigin kBase = SchedulePriceOrigin::base;
constexpr SchedulePriceOrigin kAutomatic = SchedulePriceOrigin::automatic;

class AppleIapPriceSchedulesTest : public ::testing::Test {
protected:
    // Reads through the fixture's objects with an empty ladder map, so currencies come only from
    // the schedule's own data; the label prefixes log lines, as the missing-schedule check shows.
    std::vector<StorePrice> read()
    {
        return waitFor(schedules_.fetchScheduleStorePrices(kPurchaseId, harness_.token(), "In-app purchase",
                                                           std::make_shared<const TerritoryLadderMap>()));
    }

    // Path of one of the schedule's relationship lists (automaticPrices, manualPrices) under the
    // fake's schedule id. It is the same path the reader requests, so errors can be enqueued on it
    // and its requests picked out.
    std::string schedulePath(const std::string& relationship) const
    {
        return "/v1/inAppPurchasePriceSchedules/" + store_.scheduleId() + "/" + relationship;
    }

    AppleClientHarness harness_;  // now is 2026-03-01 12:00 UTC
    FakeInAppPurchasePrices store_{harness_.server, kPurchaseId};
    // Shares the harness's clock, so whether a price is current is judged at the fixed now,
    // 2026-03-01 12:00 UTC.
    AppleIapPriceSchedules schedules_{harness_.transport(), harness_.clock};
};

TEST_F(AppleIapPriceSchedulesTest, PicksThePreferredPricePerTerritory)
{
    // Each case lists the entries added to each list and the single sorted result; manual USA
    // prices come back as kBase because USA is the fake's base territory.
    struct Case {
        std::string name;
        std::vector<SchedulePrice> automatic;
        std::vector<SchedulePrice> manual;
        std::vector<StorePrice> expected;
    };
    // Builds a USA price in USD; start and end are calendar-date strings, and a missing end leaves
    // the price open-ended.
    const auto price = [](double amount, std::optional<std::string> start, std::optional<std::string> end = {}) {
        return SchedulePrice{
            .territory = "USA", .customerPrice = amount, .startDate = start, .endDate = end, .currency = "USD"};
    };
    // Worked against now, 2026-03-01: 2026-03-02 is tomorrow, so a price starting then is not yet
    // current, and an end of 2025-01-01 means the price is over. Equal starts go to the automatic
    // entry, and a current price with no start ranks below one with a start.
    const std::vector<Case> cases{
        {"a later start wins among current prices",
         {price(0.99, "2024-01-01")},
         {price(1.99, "2024-06-01")},
         {usd("USA", 1.99, kBase)}},
        {"equal starts keep the automatic price",
         {price(0.99, "2024-01-01")},
         {price(1.99, "2024-01-01")},
         {usd("USA", 0.99, kAutomatic)}},
        {"an ended price loses to one starting tomorrow",
         {price(0.99, "2024-01-01", "2025-01-01")},
         {price(2.99, "2026-03-02")},
         {usd("USA", 2.99, kBase)}},
        {"a current price beats one starting tomorrow",
         {price(0.99, "2024-01-01")},
         {price(2.99, "2026-03-02")},
         {usd("USA", 0.99, kAutomatic)}},
        {"a current price without a start loses to one with a start",
         {price(0.99, std::nullopt)},
         {price(1.49, "2025-01-01")},
         {usd("USA", 1.49, kBase)}},
        {"territories come in ascending code order",
         {SchedulePrice{.territory = "USA", .customerPrice = 0.99, .currency = "USD"},
          SchedulePrice{.territory = "FRA", .customerPrice = 1.19, .currency = "EUR"}},
         {},
         {StorePrice{.territoryCode = "FRA", .currencyCode = "EUR", .amount = 1.19, .origin = kAutomatic},
          usd("USA", 0.99, kAutomatic)}},
        {"an empty schedule gives no price", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh harness and store per case, so no entry or queued response leaks into the next
        // case.
        AppleClientHarness harness;
        FakeInAppPurchasePrices store{harness.server, kPurchaseId};
        // Automatic and manual entries go into separate relationship lists of the same schedule.
        for (const SchedulePrice& entry : c.automatic) {
            store.addSchedulePrice("automaticPrices", entry);
        }
        for (const SchedulePrice& entry : c.manual) {
            store.addSchedulePrice("manualPrices", entry);
        }
        AppleIapPriceSchedules schedules{harness.transport(), harness.clock};
        EXPECT_EQ(waitFor(schedules.fetchScheduleStorePrices(kPurchaseId, harness.token(), "In-app purchase",
                                                             std::make_shared<const TerritoryLadderMap>())),
                  c.expected);
    }
}

// Each price says how the schedule sets it: the base territory's manual price, another manual
// price, or an automatic price that follows the base. A base territory that cannot be read leaves
// the prices as they are, the base's among the manual ones.
TEST_F(AppleIapPriceSchedulesTest, EachPriceSaysWhetherItIsTheBaseAManualOrAnAutomaticPrice)
{
    // With JPN as the base, JPN's manual price becomes the base price and USA's manual price a
    // plain manual one.
    store_.setBaseTerritory("JPN");
    store_.addSchedulePrice("manualPrices", SchedulePrice{.territory = "JPN", .customerPrice = 160, .currency = "JPY"});
    store_.addSchedulePrice("manualPrices", SchedulePrice{.territory = "USA", .customerPrice = 1.99});
    store_.addSchedulePrice("automaticPrices",
                            SchedulePrice{.territory = "FRA", .customerPrice = 1.19, .currency = "EUR"});
    const auto priced = [](const std::string& territory, const std::string& currency, double amount,
                           SchedulePriceOrigin origin) {
        return StorePrice{.territoryCode = territory, .currencyCode = currency, .amount = amount, .origin = origin};
    };

    // Results come sorted by territory code: FRA, JPN, USA.
    EXPECT_EQ(read(),
              (std::vector<StorePrice>{priced("FRA", "EUR", 1.19, kAutomatic), priced("JPN", "JPY", 160, kBase),
                                       usd("USA", 1.99, SchedulePriceOrigin::manual)}));

    // Three 500s on the schedule resource itself outlast the GET retries, so the base territory
    // cannot be read; the read still succeeds and JPN falls back to a plain manual price.
    for (int attempt = 0; attempt < 3; ++attempt) {
        harness_.server.enqueue("GET", "/v1/inAppPurchasePriceSchedules/" + store_.scheduleId(),
                                FakeAppStoreConnect::errorResponse(500, "UNEXPECTED_ERROR", "Failure", "Down."));
    }
    EXPECT_EQ(read(),
              (std::vector<StorePrice>{priced("FRA", "EUR", 1.19, kAutomatic),
                                       priced("JPN", "JPY", 160, SchedulePriceOrigin::manual),
                                       usd("USA", 1.99, SchedulePriceOrigin::manual)}));
}

TEST_F(AppleIapPriceSchedulesTest, FallsBackToTheNextQueryWhenOneIsRejectedWithStatus400)
{
    const HttpResponse rejected = FakeAppStoreConnect::errorResponse(
        400, "PARAMETER_ERROR.INVALID", "A parameter has an invalid value", "'proceeds' is not a valid field name");
    // Enqueued once: only the first automaticPrices request is rejected, and the retry with the
    // next query reaches the fake store.
    harness_.server.enqueue("GET", schedulePath("automaticPrices"), rejected);
    store_.addSchedulePrice("automaticPrices", SchedulePrice{.territory = "USA", .customerPrice = 0.99});
    ScopedLogCapture log;

    EXPECT_EQ(read(), std::vector<StorePrice>{usd("USA", 0.99, kAutomatic)});

    // Query parameters of each automaticPrices request, in the order sent.
    std::vector<std::vector<std::pair<std::string, std::string>>> queries;
    for (const FakeAscRequest& request : harness_.server.requests()) {
        if (request.path == schedulePath("automaticPrices")) {
            queries.push_back(request.query);
        }
    }
    // The first query asks for the price point's customerPrice, proceeds and territory and for the
    // territory's currency; the fallback keeps only include and limit.
    const std::vector<std::vector<std::pair<std::string, std::string>>> expected{
        {{"include", "inAppPurchasePricePoint,territory"},
         {"fields[inAppPurchasePricePoints]", "customerPrice,proceeds,territory"},
         {"fields[territories]", "currency"},
         {"limit", "200"}},
        {{"include", "inAppPurchasePricePoint,territory"}, {"limit", "200"}},
    };
    EXPECT_EQ(queries, expected);
    // The log line names the list, the rejected query's parameters, the path with its status, and
    // the store's error body.
    const std::string failure = "IAP schedule automaticPrices fetch failed (params={include: "
                                "inAppPurchasePricePoint,territory, fields[inAppPurchasePricePoints]: "
                                "customerPrice,proceeds,territory, fields[territories]: currency, limit: 200}): "
                                "Failed to fetch "
        + schedulePath("automaticPrices") + " (HTTP 400). " + rejected.body;
    const std::vector<std::string> lines = log.sink().messages("AppleClient");
    EXPECT_NE(std::find(lines.begin(), lines.end(), failure), lines.end());
}

TEST_F(AppleIapPriceSchedulesTest, ThreeRejectedQueriesGiveNoResultAndOtherFailuresPropagate)
{
    const HttpResponse rejected
        = FakeAppStoreConnect::errorResponse(400, "PARAMETER_ERROR.INVALID", "A parameter has an invalid value", "No.");
    // Three 400s use up every query the fallback tries, so the list is reported as absent
    // (nullopt) rather than thrown.
    for (int attempt = 0; attempt < 3; ++attempt) {
        harness_.server.enqueue("GET", schedulePath("manualPrices"), rejected);
    }
    EXPECT_EQ(waitFor(schedules_.fetchSchedulePricesList(harness_.token(), "manualPrices", store_.scheduleId())),
              std::nullopt);

    // A 403 is not treated as a rejected query: it is thrown instead of being retried with another
    // query.
    const HttpResponse refused = FakeAppStoreConnect::errorResponse(403, "FORBIDDEN", "Forbidden", "No access.");
    harness_.server.enqueue("GET", schedulePath("manualPrices"), refused);
    EXPECT_THROW(waitFor(schedules_.fetchSchedulePricesList(harness_.token(), "manualPrices", store_.scheduleId())),
                 AppleApiException);
    // Four requests in all: the three rejected queries and the single 403, which was neither
    // retried nor followed by a fallback.
    EXPECT_EQ(harness_.server.requestCount("GET", schedulePath("manualPrices")), 4);
}

TEST_F(AppleIapPriceSchedulesTest, AFailingListCountsAsEmptyAndAMissingScheduleGivesNoPrices)
{
    // A 500 outlasts the GET retries (three attempts); the automatic prices are still read.
    for (int attempt = 0; attempt < 3; ++attempt) {
        harness_.server.enqueue("GET", schedulePath("manualPrices"),
                                FakeAppStoreConnect::errorResponse(500, "UNEXPECTED_ERROR", "Failure", "Down."));
    }
    // By the rule the first test checks, the manual 9.99 with a start would beat this automatic
    // price; with the manual list failed and counted as empty, 0.99 is the result.
    store_.addSchedulePrice("automaticPrices", SchedulePrice{.territory = "USA", .customerPrice = 0.99});
    store_.addSchedulePrice("manualPrices",
                            SchedulePrice{.territory = "USA", .customerPrice = 9.99, .startDate = "2025-01-01"});
    EXPECT_EQ(read(), std::vector<StorePrice>{usd("USA", 0.99, kAutomatic)});

    // With no schedule the read gives no prices instead of throwing, and it logs that the schedule
    // id was not found.
    store_.removeSchedule();
    ScopedLogCapture log;
    EXPECT_EQ(read(), std::vector<StorePrice>{});
    const std::vector<std::string> lines = log.sink().messages("AppleClient");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::string("In-app purchase: price schedule id not found for ") + kPurchaseId),
              lines.end());
}

TEST(AppleIapPriceScheduleEntry, ReadsPriceTerritoryCurrencyAndDates)
{
    // Same instant as the fixture's clock, passed explicitly to the static parser.
    const DateTime now = DateTime::utc(2026, 3, 1, 12);
    // Keyed by the two-letter FR but naming FRA with a lower-case eur; the FRA case expects EUR,
    // so the ladder is found from the three-letter id and its currency is upper-cased.
    const TerritoryLadderMap ladders{
        {"FR", TerritoryPriceLadder{.territoryCode = "FRA", .currencyCode = "eur", .points = {}}}};
    // A price entry shaped as a JSON:API resource, related to price point pp1 and to the given
    // territory id; only the attributes vary per case.
    const auto entry = [](const std::string& territoryId, Json attributes) {
        return Json{{"type", "inAppPurchasePrices"},
                    {"id", "p1"},
                    {"attributes", std::move(attributes)},
                    {"relationships",
                     Json{{"inAppPurchasePricePoint",
                           Json{{"data", Json{{"type", "inAppPurchasePricePoints"}, {"id", "pp1"}}}}},
                          {"territory", Json{{"data", Json{{"type", "territories"}, {"id", territoryId}}}}}}}};
    };
    const auto candidate = [](const std::string& territory, const std::string& currency, double amount,
                              std::optional<DateTime> start, bool isCurrent) {
        return PriceCandidate{.price
                              = StorePrice{.territoryCode = territory, .currencyCode = currency, .amount = amount},
                              .startDate = start,
                              .isCurrent = isCurrent};
    };
    // Included resources keyed as type/id. pp1 gives the string price 2.49 to entries without a
    // price attribute, and DE carries a padded lower-case country code that comes back as DEU,
    // trimmed and upper-cased.
    const std::map<std::string, Json> included{
        {"inAppPurchasePricePoints/pp1",
         Json{{"type", "inAppPurchasePricePoints"}, {"id", "pp1"}, {"attributes", Json{{"customerPrice", "2.49"}}}}},
        {"territories/DE",
         Json{{"type", "territories"},
              {"id", "DE"},
              {"attributes", Json{{"countryCode", " deu "}, {"currency", "eur"}}}}},
    };
    struct Case {
        std::string name;
        Json entry;
        std::optional<PriceCandidate> expected;
    };
    // Price attributes seen here are customerPrice, price and amount, as numbers or strings. A
    // start after now (2026-03-02) or an end equal to now (2026-03-01T12:00Z) makes the entry not
    // current, and an empty start reads as no start rather than as the effective date.
    const std::vector<Case> cases{
        {"US without a country code is USA in USD", entry("US", Json{{"customerPrice", 0.99}}),
         candidate("USA", "USD", 0.99, std::nullopt, true)},
        {"XK is XKS", entry("XK", Json{{"customerPrice", 0.99}}), candidate("XKS", "USD", 0.99, std::nullopt, true)},
        {"FRA takes the currency of the FR ladder", entry("FRA", Json{{"customerPrice", "1.19"}}),
         candidate("FRA", "EUR", 1.19, std::nullopt, true)},
        {"an unknown two-letter id stays", entry("QQ", Json{{"price", 3}}),
         candidate("QQ", "USD", 3.0, std::nullopt, true)},
        {"a four-letter id gives nothing", entry("ABCD", Json{{"customerPrice", 0.99}}), std::nullopt},
        {"the included territory's country code and currency win", entry("DE", Json{{"customerPrice", 0.99}}),
         candidate("DEU", "EUR", 0.99, std::nullopt, true)},
        {"without a price attribute the included price point gives it",
         entry("US", Json{{"startDate", "2026-03-02T00:00:00Z"}}),
         candidate("USA", "USD", 2.49, DateTime::utc(2026, 3, 2), false)},
        {"an ended price is not current", entry("US", Json{{"amount", 1}, {"endDate", "2026-03-01T12:00:00Z"}}),
         candidate("USA", "USD", 1.0, std::nullopt, false)},
        {"an empty start does not fall back to the effective date",
         entry("US", Json{{"amount", 1}, {"startDate", ""}, {"effectiveDate", "2027-01-01T00:00:00Z"}}),
         candidate("USA", "USD", 1.0, std::nullopt, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppleIapPriceSchedules::candidateFromScheduleEntry(c.entry, included, ladders, now), c.expected);
    }
    // No price attribute and no included price point gives no candidate.
    EXPECT_EQ(AppleIapPriceSchedules::candidateFromScheduleEntry(entry("US", Json::object()), {}, ladders, now),
              std::nullopt);
}

}  // namespace
}  // namespace ferrolin
