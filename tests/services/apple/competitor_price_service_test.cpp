/*
 * Tests that the competitor price service looks an app up in several markets, gathers app and
 * in-app purchase prices, and reports progress, statuses and warnings for one run. Requests go
 * through the real Qt HTTP client and the Apple adapter to a fake public store, and the fixed
 * clock sets the fetch time. Each test scripts the fake store's answers per market with sellIn,
 * setLookup or setPage, then calls fetch or failureOf. Every progress callback is recorded in
 * progress_ and compared afterwards.
 */
#include "services/apple/competitor_price_service.h"

#include <QNetworkAccessManager>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "fakes/fake_public_app_store.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "services/apple/apple_competitor_store_adapter.h"
#include "services/apple/competitor_price_exception.h"
#include "services/http/qt_http_client.h"

namespace ferrolin {
namespace {

using Code = CompetitorProgressCode;

// One recorded progress callback, compared as a whole through the defaulted equality.
struct ProgressCall {
    int completed;
    int total;
    CompetitorProgressStatus status;
    bool operator==(const ProgressCall&) const = default;
};

class CompetitorPriceServiceTest : public ::testing::Test {
protected:
    // Runs one fetch to the end with waitFor and appends each progress callback to progress_, so
    // calls add up across fetches in the same test.
    CompetitorPriceResult fetch(std::vector<std::string> markets, bool appPrices, bool iapPrices,
                                std::string appId = "1234567890")
    {
        return waitFor(
            service_.fetchAppStorePrices(std::move(appId), std::move(markets), appPrices, iapPrices,
                                         [this](int completed, int total, const CompetitorProgressStatus& status) {
                                             progress_.push_back({completed, total, status});
                                         }));
    }
    // Asks for both app and in-app purchase prices and returns the text of the exception the fetch
    // throws.
    std::string failureOf(std::vector<std::string> markets, std::string appId = "1234567890")
    {
        return test::thrownText([&] { (void)fetch(std::move(markets), true, true, std::move(appId)); });
    }
    // Scripts a lookup answer for the market that lists the app at the given price and currency.
    void sellIn(const std::string& market, double price, const std::string& currency)
    {
        store_.setLookup(market, {.body = FakePublicAppStore::lookupBody(price, currency)});
    }

    // Members are built in declaration order, and each of the HTTP client, adapter and service
    // takes references to members above it, so this order must hold. The adapter gets the fake
    // store's base URL for both of its store addresses.
    FakePublicAppStore store_;
    QNetworkAccessManager manager_;
    QtHttpClient http_{&manager_};
    FixedClock clock_{DateTime::utc(2024, 5, 1, 12)};
    AppleCompetitorStoreAdapter adapter_{http_, clock_, std::chrono::seconds(5), store_.baseUrl(), store_.baseUrl()};
    CompetitorPriceService service_{adapter_};
    std::vector<ProgressCall> progress_;
};

TEST_F(CompetitorPriceServiceTest, PricesRowsStatusesAndWarningsOfOneRun)
{
    sellIn("US", 2.99, "USD");
    store_.setLookup("DE", {.status = 503, .body = "busy"});
    sellIn("FR", 3.49, "EUR");
    store_.setPage("FR", {.body = FakePublicAppStore::pageBody({{"Pro", "4,99 €"}})});

    // Lower-case "fr" is reported as "FR". The total of 6 counts three app lookups and three
    // in-app purchase markets.
    const CompetitorPriceResult result = fetch({"fr", "DE", "US"}, true, true);

    EXPECT_EQ(result.app.name, "Sketch Pad");
    ASSERT_EQ(result.prices.size(), 2u);
    EXPECT_EQ(result.prices[0].countryCode, "FR");
    EXPECT_EQ(result.prices[1].countryCode, "US");
    EXPECT_EQ(result.baseCurrency, "USD");
    // The base currency comes from the US price, but no base price is set here.
    EXPECT_EQ(result.basePrice, std::nullopt);
    const std::vector<IapCountryPrices> iapPrices{
        {.countryCode = "FR",
         .items = {{.name = "Pro", .price = "4,99 €", .priceAmount = 4.99, .currencyCode = "EUR"}}},
        {.countryCode = "DE", .items = {}},
        {.countryCode = "US", .items = {}},
    };
    EXPECT_EQ(result.iapPrices, iapPrices);
    EXPECT_EQ(result.overallStatus, "partial");
    const InsertionOrderedMap<std::string, std::string> statusCodes{
        {"app:FR", "success"}, {"app:DE", "failed"}, {"app:US", "success"},
        {"iap:FR", "success"}, {"iap:DE", "empty"},  {"iap:US", "empty"},
    };
    EXPECT_EQ(result.countryStatusCodes.entries(), statusCodes.entries());
    // Only the failed lookup produces a warning, named by market and HTTP status.
    EXPECT_EQ(result.warnings, std::vector<std::string>{"DE:http_503"});
    EXPECT_EQ(result.fetchedAt, DateTime::utc(2024, 5, 1, 12));

    ASSERT_EQ(progress_.size(), 8u);
    EXPECT_EQ(progress_.front(), (ProgressCall{0, 6, {Code::fetchingPrices, {}}}));
    for (std::size_t i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(progress_[i].completed, static_cast<int>(i));
        // The first three steps report app price lookups and the last three report in-app purchase
        // markets, each step carrying one argument.
        EXPECT_EQ(progress_[i].status.code, i <= 3 ? Code::fetchingPrices : Code::fetchingIapMarkets);
        EXPECT_EQ(progress_[i].status.args.size(), 1u);
    }
    EXPECT_EQ(progress_.back(), (ProgressCall{6, 6, {Code::completed, {{"markets", "FR, DE, US"}}}}));
}

TEST_F(CompetitorPriceServiceTest, InAppPurchasesOnlyCountTheIdentityLookupButDoNotListIt)
{
    sellIn("DE", 3.49, "EUR");

    // With app prices off, the total of 3 is the two in-app purchase markets plus the one lookup
    // that finds the app.
    const CompetitorPriceResult result = fetch({"DE", "FR"}, false, true);

    EXPECT_EQ(progress_.front(), (ProgressCall{0, 3, {Code::fetchingIaps, {}}}));
    // The fourth call is that identity lookup, which found the app in DE.
    EXPECT_EQ(progress_[3], (ProgressCall{3, 3, {Code::fetchingPrices, {{"markets", "DE"}}}}));
    EXPECT_EQ(progress_.back(), (ProgressCall{3, 3, {Code::completed, {{"markets", "DE, FR"}}}}));
    // The lookup is counted but adds no price row or "app:" status.
    EXPECT_TRUE(result.prices.empty());
    const InsertionOrderedMap<std::string, std::string> statusCodes{{"iap:DE", "empty"}, {"iap:FR", "empty"}};
    EXPECT_EQ(result.countryStatusCodes.entries(), statusCodes.entries());
    EXPECT_EQ(result.baseCurrency, std::nullopt);
    EXPECT_EQ(result.overallStatus, "success");
}

TEST_F(CompetitorPriceServiceTest, BaseCurrencyFromUsWhenAskedForElseFromTheFirstMarket)
{
    sellIn("US", 0.99, "USD");
    sellIn("DE", 1.09, "EUR");
    sellIn("GB", 0.89, "GBP");
    struct Case {
        std::vector<std::string> markets;
        std::optional<std::string> baseCurrency;
    };
    const std::vector<Case> cases{
        {{"DE", "us"}, "USD"},
        {{"GB", "DE"}, "GBP"},
        {{"FR", "DE"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markets.front());
        EXPECT_EQ(fetch(c.markets, true, false).baseCurrency, c.baseCurrency);
    }
    EXPECT_EQ(fetch({"DE", "us"}, true, false).iapPrices, std::nullopt);
}

TEST_F(CompetitorPriceServiceTest, NoMarketFindingTheAppIsAppNotFoundForTheFirstMarket)
{
    // " de" is trimmed and upper-cased. Neither market finds the app, and the error names DE, the
    // first market.
    store_.setLookup("FR", {.status = 404, .body = ""});
    try {
        (void)fetch({" de", "FR"}, true, true);
        FAIL() << "the lookup should have failed";
    } catch (const CompetitorPriceException& error) {
        EXPECT_EQ(error.code(), CompetitorErrorCode::appNotFound);
        EXPECT_EQ(error.details(), (std::map<std::string, std::string>{{"market", "DE"}}));
        EXPECT_STREQ(error.what(), "CompetitorPriceException(code: appNotFound, details: {market: DE})");
    }
    // The run stops before it reports completion.
    EXPECT_NE(progress_.back().status.code, Code::completed);
}

TEST_F(CompetitorPriceServiceTest, NoMarketOrAnAppIdThatIsNoNumberFailsBeforeAnyRequest)
{
    // None of these entries counts as a market, so the fetch fails before any request is sent.
    EXPECT_EQ(failureOf({"", "USA", " "}), "Exception: No market to look competitor prices up in");
    EXPECT_EQ(failureOf({"US"}, "id123"),
              "Invalid argument(s): An App Store app id is a number made of the digits 0 to 9");
    // Neither refusal reached the store or produced a progress callback.
    EXPECT_TRUE(store_.targets().empty());
    EXPECT_TRUE(progress_.empty());
}

}  // namespace
}  // namespace ferrolin
