/*
 * Runs AppleCompetitorStoreAdapter::fetch against a FakePublicAppStore through a real
 * QtHttpClient. fetch normalises the market list, sends the JSON lookups (app price and identity)
 * in batches, then the store pages (in-app purchase rows), and reports one progress step per
 * request. The fixture wires the fake's base URL in as both the lookup and the page host, fixes
 * the clock, and records each progress step. Tests check per-market results and error codes, the
 * "market:code" failures list, the overall status, and the request targets and their order. They
 * also check batch limits, encoding, argument checks and what happens when the adapter is
 * destroyed mid-run.
 */
#include "services/apple/apple_competitor_store_adapter.h"

#include <QNetworkAccessManager>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "fakes/fake_public_app_store.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "services/http/qt_http_client.h"
#include "support/time_scale.h"

namespace ferrolin {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using Status = CompetitorCountryFetchStatus;
using Answer = FakePublicAppStore::Answer;

const std::string kAppId = "1234567890";

// Country codes in result order, so whole lists can be compared at once.
std::vector<std::string> marketsOf(const std::vector<CompetitorCountryResult>& results)
{
    std::vector<std::string> markets;
    for (const CompetitorCountryResult& result : results) {
        markets.push_back(result.countryCode);
    }
    return markets;
}

class AppleCompetitorStoreAdapterTest : public ::testing::Test {
protected:
    // Waits on the fetch task to finish and appends every progress step to progress_ in callback
    // order.
    CompetitorFetchResult run(AppleCompetitorStoreAdapter& adapter, std::vector<std::string> markets, bool appPrices,
                              bool iapPrices)
    {
        return waitFor(adapter.fetch(kAppId, std::move(markets), appPrices, iapPrices,
                                     [this](const CompetitorFetchProgress& step) { progress_.push_back(step); }));
    }
    CompetitorFetchResult run(std::vector<std::string> markets, bool appPrices, bool iapPrices)
    {
        return run(adapter_, std::move(markets), appPrices, iapPrices);
    }

    // Members initialise in declaration order: http_ needs manager_, and adapter_ needs http_,
    // clock_ and store_. Moving adapter_ above any of them would hand it an uninitialised member.
    FakePublicAppStore store_;
    QNetworkAccessManager manager_;
    QtHttpClient http_{&manager_};
    FixedClock clock_{DateTime::utc(2024, 5, 1, 12)};
    // Five-second deadline; lookups and pages both go to the fake.
    AppleCompetitorStoreAdapter adapter_{http_, clock_, std::chrono::seconds(5), store_.baseUrl(), store_.baseUrl()};
    std::vector<CompetitorFetchProgress> progress_;
};

TEST_F(AppleCompetitorStoreAdapterTest, MarketsAreNormalisedAndReadFromTheLookupAndThePage)
{
    store_.setLookup("US", {.body = FakePublicAppStore::lookupBody(2.99, "USD", "$2.99")});
    store_.setLookup("DE", {.body = FakePublicAppStore::lookupBody(3.49, "EUR", "3,49 €")});
    store_.setPage("DE", {.body = FakePublicAppStore::pageBody({{"Pro", "4,99 €"}})});

    // Codes are trimmed and upper-cased, the repeated DE is dropped, and "USA" and "" are left
    // out. First-seen order is kept.
    const CompetitorFetchResult result = run({" us", "de", "DE", "USA", ""}, true, true);

    EXPECT_EQ(marketsOf(result.countryResults), (std::vector<std::string>{"US", "DE"}));
    ASSERT_EQ(result.iapCountryResults.size(), 2u);
    EXPECT_EQ(result.iapCountryResults[0].countryCode, "US");
    EXPECT_EQ(result.iapCountryResults[1].countryCode, "DE");
    const CompetitorApp expectedApp{.id = kAppId,
                                    .platform = CompetitorStorePlatform::appStore,
                                    .name = "Sketch Pad",
                                    .iconUrl = "https://is1.example/100.png",
                                    .developerName = "Pencil Works"};
    EXPECT_EQ(result.app, expectedApp);
    EXPECT_EQ(result.countryResults[1].price,
              (CountryPrice{.countryCode = "DE", .price = 3.49, .currency = "EUR", .formattedPrice = "3,49 €"}));
    EXPECT_EQ(result.iapCountryResults[1].items,
              (std::vector<IAPItem>{{.name = "Pro", .price = "4,99 €", .priceAmount = 4.99, .currencyCode = "EUR"}}));
    // US has no page set, so its in-app result is iap_empty, yet the run is still a success with
    // no failures.
    EXPECT_EQ(result.iapCountryResults[0].errorCode, "iap_empty");
    EXPECT_EQ(result.overallStatus, CompetitorOverallFetchStatus::success);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(result.fetchedAt, DateTime::utc(2024, 5, 1, 12));
    EXPECT_EQ(result.source, "itunes_lookup");
    // Requests of one batch reach the server in any order; all lookups come before any page.
    const std::vector<std::string> targets = store_.targets();
    // Two lookups and two pages. Page paths use the lower-case market.
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_THAT(std::vector(targets.begin(), targets.begin() + 2),
                UnorderedElementsAre("/lookup?id=1234567890&country=US", "/lookup?id=1234567890&country=DE"));
    EXPECT_THAT(std::vector(targets.begin() + 2, targets.end()),
                UnorderedElementsAre("/us/app/id1234567890", "/de/app/id1234567890"));
}

TEST_F(AppleCompetitorStoreAdapterTest, FiveLookupsThenThreePagesAtATime)
{
    const std::vector<std::string> markets{"US", "DE", "FR", "GB", "JP", "CA", "AU", "IT",
                                           "ES", "NL", "SE", "NO", "DK", "PL", "CH"};
    for (const std::string& market : markets) {
        store_.setLookup(market, {.body = FakePublicAppStore::lookupBody(1.0, "USD")});
    }
    // The maxima checked below, 5 lookups and 3 pages, are the adapter's batch sizes.
    // lookupsAndPagesOverlapped shows that no page request is out while a lookup is.
    store_.holdUntilInFlight(5, 3);

    const CompetitorFetchResult result = run(markets, true, true);

    EXPECT_EQ(marketsOf(result.countryResults), markets);
    EXPECT_EQ(store_.maxLookupsInFlight(), 5);
    EXPECT_EQ(store_.maxPagesInFlight(), 3);
    EXPECT_FALSE(store_.lookupsAndPagesOverlapped());
    // Fifteen markets times two kinds gives 30 steps. completed climbs 1 to 30 against a fixed
    // total of 30, and the first 15 steps are lookups.
    ASSERT_EQ(progress_.size(), 30u);
    for (std::size_t i = 0; i < progress_.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(progress_[i].completed, static_cast<int>(i) + 1);
        EXPECT_EQ(progress_[i].total, 30);
        EXPECT_EQ(progress_[i].isIapPrice, i >= 15);
    }
}

TEST_F(AppleCompetitorStoreAdapterTest, PagesOnlyTakeTheIdentityFromOneMoreLookup)
{
    store_.setLookup("DE", {.body = FakePublicAppStore::lookupBody(3.49, "EUR")});

    // Pages only: two pages run first, then one lookup of the first market, DE, to fill in the app
    // identity. That makes 3 progress steps.
    const CompetitorFetchResult result = run({"DE", "FR"}, false, true);

    EXPECT_TRUE(result.countryResults.empty());
    EXPECT_EQ(result.iapCountryResults.size(), 2u);
    ASSERT_TRUE(result.app.has_value());
    EXPECT_EQ(result.app->name, "Sketch Pad");
    // Pages of one batch may finish in either order; the identity lookup comes last.
    ASSERT_EQ(progress_.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(progress_[i].completed, static_cast<int>(i) + 1);
        EXPECT_EQ(progress_[i].total, 3);
        EXPECT_TRUE(progress_[i].isIapPrice);
    }
    EXPECT_EQ(progress_[2],
              (CompetitorFetchProgress{.completed = 3, .total = 3, .isIapPrice = false, .countryCode = "DE"}));
    EXPECT_EQ(store_.targets().back(), "/lookup?id=1234567890&country=DE");
}

TEST_F(AppleCompetitorStoreAdapterTest, NeitherKindMakesOneIdentityLookupAndFails)
{
    store_.setLookup("US", {.body = FakePublicAppStore::lookupBody(0.0, "USD")});

    // With no kind asked for, only the first market is looked up, for the identity. The run still
    // fails because nothing was priced.
    const CompetitorFetchResult result = run({"US", "DE"}, false, false);

    EXPECT_EQ(store_.targets(), (std::vector<std::string>{"/lookup?id=1234567890&country=US"}));
    EXPECT_TRUE(result.app.has_value());
    EXPECT_TRUE(result.countryResults.empty());
    EXPECT_TRUE(result.iapCountryResults.empty());
    EXPECT_EQ(result.overallStatus, CompetitorOverallFetchStatus::failed);
}

TEST_F(AppleCompetitorStoreAdapterTest, EveryLookupFailureEndsInItsMarketsResult)
{
    struct Case {
        std::string market;
        Answer answer;
        Status status;
        std::string code;
    };
    const std::vector<Case> cases{
        {"AA", {.status = 404, .body = "Not Found"}, Status::notFound, "not_found"},
        {"BB", {.status = 429, .body = ""}, Status::rateLimited, "rate_limited"},
        {"DE", {.status = 503, .body = "busy"}, Status::failed, "http_503"},
        {"EE", {.body = FakePublicAppStore::emptyLookupBody()}, Status::empty, "empty_result"},
        {"FF", {.body = R"({"results":null})"}, Status::empty, "empty_result"},
        {"GG", {.body = FakePublicAppStore::lookupBody(4.99, "")}, Status::parseFailed, "price_parse_failed"},
        {"HH", {.body = R"({"results":[{"price":null,"currency":"USD"}]})"}, Status::parseFailed, "price_parse_failed"},
        {"II", {.body = "<html>not json</html>"}, Status::failed, "request_failed"},
        {"JJ", {.body = R"([{"price":1}])"}, Status::failed, "request_failed"},
        {"KK", {.body = R"({"results":{"price":1}})"}, Status::failed, "request_failed"},
        {"LL", {.body = R"({"results":[7]})"}, Status::failed, "request_failed"},
        {"MM", {.body = R"({"results":[{"price":"4.99","currency":"USD"}]})"}, Status::failed, "request_failed"},
        {"NN",
         {.body = R"({"results":[{"price":4.99,"currency":"USD","trackName":["x"]}]})"},
         Status::failed,
         "request_failed"},
        {"OO", {.body = std::string(100000, '[')}, Status::failed, "request_failed"},
    };
    std::vector<std::string> markets{"US"};
    // US goes first with a zero "Free" price that counts as success. The cases follow in order, so
    // countryResults[i + 1] lines up with cases[i].
    store_.setLookup("US", {.body = FakePublicAppStore::lookupBody(0, "USD", "Free")});
    for (const Case& c : cases) {
        store_.setLookup(c.market, c.answer);
        markets.push_back(c.market);
    }
    // Every answer here comes; the deadline is far beyond what a slow machine needs for any of them
    // (the 100,000 brackets among them), so each ends in its own result, never in a time-out.
    AppleCompetitorStoreAdapter adapter(http_, clock_, test::scaledBound(std::chrono::seconds(60)), store_.baseUrl(),
                                        store_.baseUrl());

    const CompetitorFetchResult result = run(adapter, markets, true, false);

    ASSERT_EQ(result.countryResults.size(), cases.size() + 1);
    const CompetitorCountryResult& free = result.countryResults[0];
    EXPECT_EQ(free.status, Status::success);
    EXPECT_EQ(free.errorCode, std::nullopt);
    EXPECT_EQ(free.price,
              (CountryPrice{.countryCode = "US", .price = 0.0, .currency = "USD", .formattedPrice = "Free"}));
    std::vector<std::string> failures;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CompetitorCountryResult& country = result.countryResults[i + 1];
        SCOPED_TRACE(cases[i].market);
        EXPECT_EQ(country.countryCode, cases[i].market);
        EXPECT_EQ(country.status, cases[i].status);
        EXPECT_EQ(country.errorCode, cases[i].code);
        EXPECT_FALSE(country.price.has_value());
        EXPECT_FALSE(country.app.has_value());
        // Failures read "market:code" in market order.
        failures.push_back(cases[i].market + ":" + cases[i].code);
    }
    EXPECT_EQ(result.failures, failures);
    // One good market among failures makes the run partial.
    EXPECT_EQ(result.overallStatus, CompetitorOverallFetchStatus::partial);
}

// A lookup that never answers ends in a time-out at the adapter's deadline, however long the
// machine takes over the rest, so the deadline can be short: no answer is expected before it.
TEST_F(AppleCompetitorStoreAdapterTest, ALookupThatNeverAnswersEndsInATimeout)
{
    // stall keeps the request open with no answer, so only the 300 ms deadline ends it.
    store_.setLookup("CC", {.status = 200, .body = "", .stall = true});
    AppleCompetitorStoreAdapter adapter(http_, clock_, std::chrono::milliseconds(300), store_.baseUrl(),
                                        store_.baseUrl());

    const CompetitorFetchResult result = run(adapter, {"CC"}, true, false);

    ASSERT_EQ(result.countryResults.size(), 1u);
    EXPECT_EQ(result.countryResults[0].countryCode, "CC");
    EXPECT_EQ(result.countryResults[0].status, Status::timeout);
    EXPECT_EQ(result.countryResults[0].errorCode, "timeout");
    EXPECT_FALSE(result.countryResults[0].price.has_value());
    EXPECT_EQ(result.failures, (std::vector<std::string>{"CC:timeout"}));
    // The only market failed, so the whole run failed.
    EXPECT_EQ(result.overallStatus, CompetitorOverallFetchStatus::failed);
}

TEST_F(AppleCompetitorStoreAdapterTest, PageOutcomes)
{
    const std::string block = "<div class=\"text-pair\"><span>Pro</span><span>€4,99</span></div>";
    // The same row twice with text between still gives one item.
    store_.setPage("US", {.body = "<html>" + block + "<p>again</p>" + block + "</html>"});
    // DE and TR pages mention in-app purchases (TR in Turkish) but hold no rows, so they give
    // iap_parse_failed. FR mentions none and gives iap_empty.
    store_.setPage("DE", {.body = "<html><h2>IN-APP PURCHASES</h2><p>Offers In-App Purchases</p></html>"});
    store_.setPage("TR", {.body = "<html><p>Uygulama İçi Satın Alma, app içi satın alma</p></html>"});
    store_.setPage("FR", {.body = "<html><p>A free app</p></html>"});
    store_.setPage("GB", {.status = 404, .body = "gone"});
    store_.setPage("JP", {.status = 500, .body = "oops"});

    const CompetitorFetchResult result = run({"US", "DE", "TR", "FR", "GB", "JP"}, false, true);

    struct Expected {
        Status status;
        std::optional<std::string> code;
        std::size_t items;
    };
    const std::vector<Expected> expected{
        {Status::success, std::nullopt, 1},           {Status::parseFailed, "iap_parse_failed", 0},
        {Status::parseFailed, "iap_parse_failed", 0}, {Status::empty, "iap_empty", 0},
        {Status::notFound, "not_found", 0},           {Status::failed, "http_500", 0},
    };
    ASSERT_EQ(result.iapCountryResults.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const CompetitorIapCountryResult& page = result.iapCountryResults[i];
        SCOPED_TRACE(page.countryCode);
        EXPECT_EQ(page.status, expected[i].status);
        EXPECT_EQ(page.errorCode, expected[i].code);
        EXPECT_EQ(page.items.size(), expected[i].items);
    }
    EXPECT_EQ(result.iapCountryResults[0].items[0],
              (IAPItem{.name = "Pro", .price = "€4,99", .priceAmount = 4.99, .currencyCode = "EUR"}));
    // FR's iap_empty is not listed: an empty page is no failure.
    EXPECT_EQ(result.failures,
              (std::vector<std::string>{"DE:iap_parse_failed", "TR:iap_parse_failed", "GB:not_found", "JP:http_500"}));
    EXPECT_EQ(result.overallStatus, CompetitorOverallFetchStatus::partial);
}

TEST_F(AppleCompetitorStoreAdapterTest, OverallStatusCountsEmptyPagesAsGood)
{
    store_.setLookup("US", {.body = FakePublicAppStore::lookupBody(0.99, "USD")});
    store_.setLookup("DE", {.status = 429, .body = ""});

    // US has no page, so it gives iap_empty, and the run is still a success.
    EXPECT_EQ(run({"US"}, true, true).overallStatus, CompetitorOverallFetchStatus::success);
    const CompetitorFetchResult partial = run({"US", "DE"}, true, false);
    EXPECT_EQ(partial.overallStatus, CompetitorOverallFetchStatus::partial);
    EXPECT_EQ(partial.failures, (std::vector<std::string>{"DE:rate_limited"}));
    EXPECT_EQ(run({"DE"}, true, false).overallStatus, CompetitorOverallFetchStatus::failed);
    // No markets at all is a failure, not an empty success.
    EXPECT_EQ(run({}, true, true).overallStatus, CompetitorOverallFetchStatus::failed);
}

TEST_F(AppleCompetitorStoreAdapterTest, AppIdsOtherThanDigitsFailBeforeAnyRequest)
{
    // Letters, path and query characters, empty or blank ids and non-ASCII digits are all refused
    // before any request.
    for (const std::string appId : {"abc", "12/../3", "1?x=1", "", " ", "١٢٣"}) {
        SCOPED_TRACE(appId);
        EXPECT_EQ(test::thrownText([&] { (void)waitFor(adapter_.fetch(appId, {"US"}, true, true, {})); }),
                  "Invalid argument(s): An App Store app id is a number made of the digits 0 to 9");
    }
    EXPECT_TRUE(store_.targets().empty());

    (void)waitFor(adapter_.fetch(" 123 ", {"US"}, true, false, {}));
    EXPECT_EQ(store_.targets(), (std::vector<std::string>{"/lookup?id=123&country=US"}));
}

TEST_F(AppleCompetitorStoreAdapterTest, MarketsAreEncodedInPathAndQuery)
{
    // "+&" is percent-encoded in both the query and the path. ".." goes into the query as it is.
    const CompetitorFetchResult result = run({"+&", ".."}, true, true);

    // ".." would climb a level in the page path, so that page is never asked for.
    EXPECT_THAT(store_.targets(),
                UnorderedElementsAre("/lookup?id=1234567890&country=%2B%26", "/lookup?id=1234567890&country=..",
                                     "/%2B%26/app/id1234567890"));
    ASSERT_EQ(result.iapCountryResults.size(), 2u);
    // The ".." page ends in request_failed without a request being sent.
    EXPECT_EQ(result.iapCountryResults[1].errorCode, "request_failed");
}

TEST_F(AppleCompetitorStoreAdapterTest, AnAdapterDestroyedMidRunStopsBeforeItsNextBatch)
{
    // Six markets with a first batch of five lookups.
    store_.holdUntilInFlight(5, 0);
    auto adapter = std::make_unique<AppleCompetitorStoreAdapter>(http_, clock_, std::chrono::seconds(5),
                                                                 store_.baseUrl(), store_.baseUrl());
    QCoro::Task<CompetitorFetchResult> running
        = adapter->fetch(kAppId, {"US", "DE", "FR", "GB", "JP", "CA"}, true, true, {});
    // Destroying the adapter while the first batch is out makes the awaited task throw.
    adapter.reset();

    EXPECT_EQ(test::thrownText([&] { (void)waitFor(std::move(running)); }),
              "Bad state: The competitor price lookup was closed before it finished");
    // Only the first batch went out; the sixth lookup was never sent.
    EXPECT_EQ(store_.targets().size(), 5u);
}

}  // namespace
}  // namespace ferrolin
