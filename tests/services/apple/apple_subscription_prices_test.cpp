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

constexpr const char* kSubscriptionId = "6450000001";

// A subscription with prices on the fake server; the harness clock reads 2026-03-01 12:00 UTC.
struct PricesFixture {
    AppleClientHarness h;
    FakeAscProducts products{h.server};
    AppleSubscriptionPrices prices{h.transport(), h.clock};
    int nextId = 0;

    PricesFixture()
    {
        products.addSubscription("g1", FakeAscProducts::subscription(kSubscriptionId, "com.example.pro"));
        for (const auto& [territory, currency] : {std::pair{"USA", "USD"}, {"GBR", "GBP"}, {"DEU", "EUR"}}) {
            products.addIncludable(FakeAscProducts::territory(territory, currency));
        }
    }

    // A subscription price in the territory with its own included price point.
    void addPrice(const std::string& territory, const std::string& amount, std::optional<std::string> start,
                  std::optional<std::string> planType = std::nullopt)
    {
        const std::string pointId = "point-" + std::to_string(++nextId);
        products.addIncludable(FakeAscProducts::subscriptionPricePoint(pointId, territory, amount));
        products.addSubscriptionPrice(kSubscriptionId,
                                      FakeAscProducts::subscriptionPrice("price-" + std::to_string(nextId), territory,
                                                                         pointId, std::move(start),
                                                                         std::move(planType)));
    }

    std::vector<StorePrice> direct()
    {
        return waitFor(prices.fetchSubscriptionPricesDirect(h.token(), kSubscriptionId));
    }
};

StorePrice price(const std::string& territory, const std::string& currency, double amount)
{
    return StorePrice{.territoryCode = territory, .currencyCode = currency, .amount = amount};
}

HttpResponse failure(int status)
{
    return FakeAppStoreConnect::errorResponse(status, "FORBIDDEN_ERROR", "Not allowed", "Scripted failure.");
}

TEST(AppleSubscriptionPrices, LatestStartedUpfrontPriceWinsInEitherOrder)
{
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
        EXPECT_EQ(f.direct(), std::vector{price("USA", "USD", 12.99)});
    }
}

TEST(AppleSubscriptionPrices, MonthlyPricesNeverReachTheResultAndUpcomingOnesFillGaps)
{
    PricesFixture f;
    f.addPrice("USA", "9.99", "2025-06-01", "UPFRONT");
    f.addPrice("USA", "1.99", "2025-07-01", " monthly ");
    f.addPrice("DEU", "0.99", "2025-01-01", "MONTHLY");
    f.addPrice("GBR", "8.99", "2030-01-01");
    f.addPrice("GBR", "7.99", "2029-06-01");
    f.addPrice("GBR", "1.49", std::nullopt, "MONTHLY");

    EXPECT_EQ(f.direct(), (std::vector{price("GBR", "GBP", 7.99), price("USA", "USD", 9.99)}));
    const FakeAscRequest& request = f.h.server.requests().back();
    EXPECT_EQ(request.path, "/v1/subscriptions/6450000001/prices");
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
    EXPECT_EQ(f.direct(), std::vector<StorePrice>{});
}

TEST(AppleSubscriptionPrices, FilteredRequestFollowsAFailureOrAnEmptyList)
{
    struct Case {
        std::string name;
        std::optional<int> ownListStatus;   // none: the list answers, empty
        std::optional<int> filteredStatus;  // none: the filtered list answers with one price
        std::optional<int> raisedStatus;
        std::size_t rows;
    };
    const std::vector<Case> cases{
        {"own list fails, filtered answers", 403, std::nullopt, std::nullopt, 1},
        {"own list empty, filtered answers", std::nullopt, std::nullopt, std::nullopt, 1},
        {"own list empty, filtered 404", std::nullopt, 404, std::nullopt, 0},
        {"own list empty, filtered fails", std::nullopt, 400, std::nullopt, 0},
        {"both fail: the first error is raised", 403, 400, 403, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture capture;
        PricesFixture f;
        const Json filteredPrice = FakeAscProducts::subscriptionPrice("f1", "USA", "p9", "2024-01-01", std::nullopt);
        if (c.ownListStatus) {
            f.h.server.enqueue("GET", "/v1/subscriptions/6450000001/prices", failure(*c.ownListStatus));
        }
        if (c.filteredStatus) {
            f.h.server.enqueue("GET", "/v1/subscriptionPrices", failure(*c.filteredStatus));
        } else {
            f.h.server.route("GET", "/v1/subscriptionPrices", [&f, &filteredPrice](const FakeAscRequest& request) {
                return f.h.server.collectionPage(request, {filteredPrice},
                                                 {FakeAscProducts::subscriptionPricePoint("p9", "USA", "4.99")});
            });
        }
        try {
            const AppleCollectionResult result
                = waitFor(f.prices.fetchSubscriptionPricesCollection(f.h.token(), kSubscriptionId));
            EXPECT_FALSE(c.raisedStatus.has_value());
            EXPECT_EQ(result.data.size(), c.rows);
            EXPECT_EQ(result.included.size(), c.rows);
        } catch (const std::exception& e) {
            ASSERT_TRUE(c.raisedStatus.has_value()) << errorText(e);
            EXPECT_EQ(errorText(e),
                      "Failed to fetch /v1/subscriptions/6450000001/prices (HTTP 403). " + failure(403).body);
        }
        const FakeAscRequest& filtered = f.h.server.requests().back();
        EXPECT_EQ(filtered.path, "/v1/subscriptionPrices");
        EXPECT_EQ(filtered.query.front(),
                  (std::pair<std::string, std::string>{"filter[subscription]", kSubscriptionId}));
        EXPECT_EQ(filtered.query.size(), 6u);
        const std::vector<std::string> lines = capture.sink().messages("AppleClient");
        const bool loggedFallback = std::find(lines.begin(), lines.end(),
                                              "fallback /subscriptionPrices filter failed: Failed to fetch "
                                              "/v1/subscriptionPrices (HTTP 400). "
                                                  + failure(400).body)
            != lines.end();
        EXPECT_EQ(loggedFallback, c.filteredStatus == 400);
    }
}

TEST(AppleSubscriptionPrices, DirectPricesComeFromTheFallbackWhenTheOwnListFails)
{
    PricesFixture f;
    f.addPrice("GBR", "4.49", "2024-01-01");
    f.h.server.enqueue("GET", "/v1/subscriptions/6450000001/prices", failure(403));
    EXPECT_EQ(f.direct(), std::vector{price("GBR", "GBP", 4.49)});
    EXPECT_EQ(f.h.server.requestCount("GET", "/v1/subscriptionPrices"), 1);
}

TEST(AppleSubscriptionPrices, PricePointsGiveTheLastPointPerTerritory)
{
    PricesFixture f;
    f.products.addSubscriptionPricePoint(kSubscriptionId, FakeAscProducts::subscriptionPricePoint("a", "GB", "3.99"));
    f.products.addSubscriptionPricePoint(kSubscriptionId, FakeAscProducts::subscriptionPricePoint("b", "GB", "4.99"));
    Json withCurrency = FakeAscProducts::subscriptionPricePoint("c", "USA", 5);
    withCurrency["attributes"]["currency"] = " usd ";
    f.products.addSubscriptionPricePoint(kSubscriptionId, withCurrency);

    EXPECT_EQ(waitFor(f.prices.fetchSubscriptionPricePointsDirect(f.h.token(), kSubscriptionId)),
              (std::vector{price("GBR", "USD", 4.99), price("USA", "usd", 5)}));
    EXPECT_EQ(f.h.server.requestCount("GET", "/v1/subscriptionPricePoints"), 0);
}

TEST(AppleSubscriptionPrices, PricePointsFallBackToTheFilteredCollection)
{
    struct Case {
        std::string name;
        std::optional<int> filteredStatus;
        std::size_t items;
    };
    for (const Case& c : std::vector<Case>{{"filtered answers", std::nullopt, 1}, {"filtered fails", 400, 0}}) {
        SCOPED_TRACE(c.name);
        PricesFixture f;
        if (c.filteredStatus) {
            f.h.server.enqueue("GET", "/v1/subscriptionPricePoints", failure(*c.filteredStatus));
        } else {
            f.h.server.route("GET", "/v1/subscriptionPricePoints", [&f](const FakeAscRequest& request) {
                return f.h.server.collectionPage(request, {FakeAscProducts::subscriptionPricePoint("x", "USA", "1")});
            });
        }
        EXPECT_EQ(waitFor(f.prices.fetchSubscriptionPricePointsCollection(f.h.token(), kSubscriptionId)).size(),
                  c.items);
    }
}

TEST(AppleSubscriptionPrices, FailedPricePointListPropagates)
{
    PricesFixture f;
    f.h.server.enqueue("GET", "/v1/subscriptions/6450000001/pricePoints", failure(403));
    EXPECT_THROW(waitFor(f.prices.fetchSubscriptionPricePointsDirect(f.h.token(), kSubscriptionId)), Error);
    EXPECT_EQ(f.h.server.requestCount("GET", "/v1/subscriptionPricePoints"), 0);
}

}  // namespace
}  // namespace ferrolin
