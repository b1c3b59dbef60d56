/*
 * Checks how AppleSubscriptionPrices picks one current price per territory for a subscription from
 * a single paged read of its price records against a fake App Store Connect server. Each test
 * builds a PricesFixture, which registers the subscription and three territories with their
 * currencies, adds price records through addPrice and then calls direct(). The cases cover which
 * record wins when a territory has several, that monthly-plan records are dropped, that a
 * subscription with no price records gives no rows and sends no further request, and that a failed
 * read reaches the caller as an exception.
 */
#include "services/apple/apple_subscription_prices.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/fake_asc_products.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "foundation/log.h"

namespace ferrolin {
namespace {

// Used both to register the subscription and to build the request paths the tests expect, such as
// "/v1/subscriptions/6450000001/prices".
constexpr const char* kSubscriptionId = "6450000001";

// A subscription with prices on the fake server; the harness clock reads 2026-03-01 12:00 UTC.
struct PricesFixture {
    // Holds the fake server, clock, token and error logger that every test reads. It must be
    // declared first: members are built in declaration order, and the two below use it.
    AppleClientHarness h;
    // Writes into h.server, so anything added here is what the price reader is later served.
    FakeAscProducts products{h.server};
    // Uses the harness's transport and clock, so it sees the fake server and the fixed clock time.
    AppleSubscriptionPrices prices{h.transport(), h.clock};
    // Keeps point and price ids unique across addPrice calls: the first call makes "point-1" and
    // "price-1", the second "point-2" and "price-2".
    int nextId = 0;

    PricesFixture()
    {
        // The subscription must exist before addPrice can attach price records to kSubscriptionId.
        products.addSubscription("g1", FakeAscProducts::subscription(kSubscriptionId, "com.example.pro"));
        // Each territory is served with its currency, and the expected rows take their currency
        // codes (USD, GBP, EUR) from these pairs.
        for (const auto& [territory, currency] : {std::pair{"USA", "USD"}, {"GBR", "GBP"}, {"DEU", "EUR"}}) {
            products.addIncludable(FakeAscProducts::territory(territory, currency));
        }
    }

    // A subscription price in the territory with its own included price point.
    void addPrice(const std::string& territory, const std::string& amount, std::optional<std::string> start,
                  std::optional<std::string> planType = std::nullopt)
    {
        // Pre-increment, so numbering starts at 1, and the point and the price share the same
        // number.
        const std::string pointId = "point-" + std::to_string(++nextId);
        // The price point is an included resource, so the reader can reach it only through the
        // include of the prices read.
        products.addIncludable(FakeAscProducts::subscriptionPricePoint(pointId, territory, amount));
        // A null start gives a record with no start date. A null planType gives a record with no
        // plan type, which the ordering test shows is taken as an upfront price.
        products.addSubscriptionPrice(kSubscriptionId,
                                      FakeAscProducts::subscriptionPrice("price-" + std::to_string(nextId), territory,
                                                                         pointId, std::move(start),
                                                                         std::move(planType)));
    }

    std::vector<StorePrice> direct()
    {
        // waitFor runs the task to its end and rethrows its exception, which
        // AFailedPriceListPropagates relies on.
        return waitFor(prices.fetchSubscriptionPricesDirect(h.token(), kSubscriptionId));
    }
};

// Builds an expected row. The amount is compared as a double, so the served text "12.99" must
// parse to exactly the literal 12.99.
StorePrice price(const std::string& territory, const std::string& currency, double amount)
{
    return StorePrice{.territoryCode = territory, .currencyCode = currency, .amount = amount};
}

HttpResponse failure(int status)
{
    // Called twice in the failing test: once to queue the answer and once to build the expected
    // text, so both calls must give the same body.
    return FakeAppStoreConnect::errorResponse(status, "FORBIDDEN_ERROR", "Not allowed", "Scripted failure.");
}

TEST(AppleSubscriptionPrices, LatestStartedUpfrontPriceWinsInEitherOrder)
{
    // Runs both insertion orders, so a pass cannot depend on the order of the records.
    for (const bool newestFirst : {false, true}) {
        SCOPED_TRACE(newestFirst);
        PricesFixture f;
        if (newestFirst) {
            f.addPrice("USA", "12.99", "2024-01-01");
            f.addPrice("USA", "9.99", "2023-01-01");
        } else {
            f.addPrice("USA", "9.99", "2023-01-01");
            f.addPrice("USA", "12.99", "2024-01-01");
        }
        // Of two started prices, the one with the later start date wins: 12.99 over 9.99 in both
        // orders.
        EXPECT_EQ(f.direct(), std::vector{price("USA", "USD", 12.99)});
    }
}

TEST(AppleSubscriptionPrices, MonthlyPricesNeverReachTheResultAndUpcomingOnesFillGaps)
{
    PricesFixture f;
    f.addPrice("USA", "9.99", "2025-06-01", "UPFRONT");
    // Padded, lower-case " monthly " is still dropped, so the plan type is matched without regard
    // to spaces or case.
    f.addPrice("USA", "1.99", "2025-07-01", " monthly ");
    // DEU's only price is monthly, so DEU gets no row at all.
    f.addPrice("DEU", "0.99", "2025-01-01", "MONTHLY");
    // GBR has only prices that have not started yet. The one starting sooner, 7.99, is taken, not
    // the 8.99 added first.
    f.addPrice("GBR", "8.99", "2030-01-01");
    f.addPrice("GBR", "7.99", "2029-06-01");
    // A monthly record with no start date is dropped too; it does not stand in as GBR's current
    // price.
    f.addPrice("GBR", "1.49", std::nullopt, "MONTHLY");

    // GBR comes before USA even though the USA prices were added first.
    EXPECT_EQ(f.direct(), (std::vector{price("GBR", "GBP", 7.99), price("USA", "USD", 9.99)}));
    // The last request is the prices read that produced the rows above.
    const FakeAscRequest& request = f.h.server.requests().back();
    EXPECT_EQ(request.path, "/v1/subscriptions/6450000001/prices");
    // One request brings the price points and territories as included resources, limited to the
    // fields the reader uses and to pages of 200.
    EXPECT_EQ(request.query,
              (std::vector<std::pair<std::string, std::string>>{
                  {"include", "subscriptionPricePoint,territory"},
                  {"limit", "200"},
                  {"fields[subscriptionPrices]", "startDate,preserved,planType,territory,subscriptionPricePoint"},
                  {"fields[subscriptionPricePoints]", "customerPrice,territory"},
                  {"fields[territories]", "currency"}}));
}

TEST(AppleSubscriptionPrices, OnlyMonthlyPricesGiveNoRows)
{
    PricesFixture f;
    f.addPrice("USA", "1.99", "2025-07-01", "MONTHLY");
    // With only a monthly record, the result is empty rather than falling back to that record.
    EXPECT_EQ(f.direct(), std::vector<StorePrice>{});
}

TEST(AppleSubscriptionPrices, WithoutPriceRecordsThereIsNoCurrentPriceAndNoOtherRead)
{
    PricesFixture f;
    // Adds a price point but no price record; a bare point does not count as a price.
    f.products.addSubscriptionPricePoint(kSubscriptionId, FakeAscProducts::subscriptionPricePoint("a", "USA", "3.99"));

    EXPECT_EQ(f.direct(), std::vector<StorePrice>{});

    // Exactly one request: with no price records the reader does not go on to read the price
    // points.
    ASSERT_EQ(f.h.server.requests().size(), 1U);
    EXPECT_EQ(f.h.server.requests().front().path, "/v1/subscriptions/6450000001/prices");
    // An empty result is not logged as an API error.
    EXPECT_TRUE(f.h.errorLogger.apiErrors().empty());
}

TEST(AppleSubscriptionPrices, AFailedPriceListPropagates)
{
    PricesFixture f;
    f.addPrice("GBR", "4.49", "2024-01-01");
    // The queued 403 answers the next GET in place of the scripted price data.
    f.h.server.enqueue("GET", "/v1/subscriptions/6450000001/prices", failure(403));
    try {
        (void)f.direct();
        FAIL() << "expected the price list's error";
    } catch (const std::exception& e) {
        // The message names the path and status, then appends the store's body.
        EXPECT_EQ(errorText(e), "Failed to fetch /v1/subscriptions/6450000001/prices (HTTP 403). " + failure(403).body);
    }
    // One request only: the 403 is not retried.
    EXPECT_EQ(f.h.server.requests().size(), 1U);
}

}  // namespace
}  // namespace ferrolin
