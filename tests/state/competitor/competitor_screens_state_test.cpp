/*
 * Tests CompetitorAnalysisController and CompetitorWatchDetailController over a pricing scope with
 * two fake store adapters, one answering lookups and the other watch checks. Controllers run
 * coroutines on the Qt event loop, so settle pumps events before the state is read, and lookUp
 * queues an answer, starts a fetch and requires a result. The tests cover message keys, inputs
 * refused before any store call, strategies built from app and in-app purchase prices, duplicate
 * watchlist entries, marking a watch item viewed, typed country lists and overlapping refreshes.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "fakes/fake_competitor_store_adapter.h"
#include "fakes/flaky_local_database.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "state/competitor/competitor_analysis_controller.h"
#include "state/competitor/competitor_watch_detail_controller.h"
#include "state/competitor_watch_controller.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_scope_fixture.h"

namespace ferrolin {
namespace {

// A successful country price for the app with id "123".
CompetitorCountryResult priced(std::string country, double amount, std::string currency)
{
    return {.countryCode = country,
            .status = CompetitorCountryFetchStatus::success,
            .price = CountryPrice{.countryCode = country, .price = amount, .currency = std::move(currency)},
            .app = CompetitorApp{.id = "123"}};
}

// A lookup of the app "Weather Pro": US 9.99 USD, GB 7.99 GBP, KR 13000 KRW (no rate in the
// fixture), FR failing.
CompetitorFetchResult weatherPro(std::vector<CompetitorCountryResult> prices = {})
{
    // Without given prices, the lookup uses GB, KR and US. The timed-out FR result is always
    // added, which makes the overall status partial.
    CompetitorFetchResult result;
    result.app = CompetitorApp{.id = "123", .name = "Weather Pro"};
    result.countryResults = prices.empty()
        ? std::vector<CompetitorCountryResult>{priced("GB", 7.99, "GBP"), priced("KR", 13000, "KRW"),
                                               priced("US", 9.99, "USD")}
        : std::move(prices);
    result.countryResults.push_back(
        {.countryCode = "FR", .status = CompetitorCountryFetchStatus::timeout, .errorCode = "timeout"});
    result.failures = {"FR:timeout"};
    result.fetchedAt = DateTime::utc(2026, 3, 1, 12);
    result.overallStatus = CompetitorOverallFetchStatus::partial;
    return result;
}

class CompetitorAnalysisScreen : public test::PricingScopeTest {
protected:
    // The lookup fake and the check fake are separate, so tests can tell lookup calls from watch
    // refresh calls. The controller is built after the scope, then settle lets its first loads
    // finish.
    void SetUp() override
    {
        AppScope::Overrides given = overrides();
        given.competitorLookupAdapter = lookups;
        given.competitorStoreAdapter = checks;
        scope = std::make_unique<AppScope>(given);
        controller = std::make_unique<CompetitorAnalysisController>(*scope);
        settle();
    }

    void settle()
    {
        // Six passes of processEvents. A chain of awaits that needed more turns would leave work
        // pending when the test checks.
        for (int turn = 0; turn < 6; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    void lookUp(CompetitorFetchResult answer)
    {
        lookups->answer(std::move(answer));
        // Both data-type flags are on; with both off, fetch returns noDataTypes instead of
        // starting.
        ASSERT_EQ(controller->fetch("123", true, true), CompetitorAnalysisController::FetchStart::started);
        settle();
        ASSERT_TRUE(controller->state().result);
    }

    std::vector<CustomStrategy> strategies()
    {
        (void)waitFor(scope->customStrategiesProvider().load());
        const std::vector<CustomStrategy>* loaded = scope->customStrategiesProvider().state().valueOrNull();
        return loaded == nullptr ? std::vector<CustomStrategy>{} : *loaded;
    }

    std::shared_ptr<FakeCompetitorStoreAdapter> lookups = std::make_shared<FakeCompetitorStoreAdapter>();
    std::shared_ptr<FakeCompetitorStoreAdapter> checks = std::make_shared<FakeCompetitorStoreAdapter>();
    std::unique_ptr<AppScope> scope;
    std::unique_ptr<CompetitorAnalysisController> controller;
};

TEST_F(CompetitorAnalysisScreen, StatusAndErrorTextsFollowTheirCodes)
{
    using enum CompetitorProgressCode;
    // No code yet maps to the starting text, and the unexpected error shares the failed key.
    EXPECT_EQ(competitorStatusMessageKey(std::nullopt), "feature_ux.competitor.starting");
    EXPECT_EQ(competitorStatusMessageKey(fetchingPrices), "feature_ux.competitor.fetching_prices");
    EXPECT_EQ(competitorStatusMessageKey(fetchingIaps), "feature_ux.competitor.fetching_iaps");
    EXPECT_EQ(competitorStatusMessageKey(fetchingIapMarkets), "feature_ux.competitor.fetching_iap_markets");
    EXPECT_EQ(competitorStatusMessageKey(completed), "feature_ux.competitor.completed");
    EXPECT_EQ(competitorStatusMessageKey(failed), "feature_ux.competitor.failed");
    EXPECT_EQ(competitorErrorMessageKey(CompetitorErrorCode::appNotFound), "feature_ux.competitor.app_not_found");
    EXPECT_EQ(competitorErrorMessageKey(CompetitorErrorCode::googleUnavailable),
              "feature_ux.competitor.google_unavailable");
    EXPECT_EQ(competitorErrorMessageKey(CompetitorErrorCode::noDataTypes), "feature_ux.competitor.no_data_types");
    EXPECT_EQ(competitorErrorMessageKey(CompetitorErrorCode::unexpected), "feature_ux.competitor.failed");
}

TEST_F(CompetitorAnalysisScreen, RefusedInputsAskTheStoreNothing)
{
    using enum CompetitorAnalysisController::FetchStart;
    // Blank input is ignored, both flags off gives noDataTypes, and a non-numeric id is refused
    // with appNotFound; none of these reaches the adapter.
    EXPECT_EQ(controller->fetch("  ", true, true), ignored);
    EXPECT_EQ(controller->fetch("123", false, false), noDataTypes);
    EXPECT_EQ(controller->fetch(" abc ", true, true), refused);
    settle();
    EXPECT_TRUE(lookups->calls().empty());
    EXPECT_EQ(controller->state().errorCode, CompetitorErrorCode::appNotFound);

    // A lookup that starts clears the refusal.
    lookups->answer(weatherPro());
    // A lookup that does start clears the earlier refusal.
    EXPECT_EQ(controller->fetch("123", true, false), started);
    settle();
    EXPECT_EQ(controller->state().errorCode, std::nullopt);
    ASSERT_EQ(lookups->calls().size(), 1U);
}

TEST_F(CompetitorAnalysisScreen, AStrategyFromPricesMeasuresEachMarketInDollarsAgainstTheBase)
{
    lookUp(weatherPro());

    // Each factor is the market's price in dollars over the US base price. Korea has no rate and
    // is skipped (count 1); France failed and gets no factor.
    const CompetitorActionOutcome outcome = waitFor(controller->createStrategyFromPrices());

    EXPECT_TRUE(outcome.created);
    EXPECT_EQ(outcome.message,
              (UserText{.key = "feature_ux.competitor.strategy_created_skipped", .args = {{"count", "1"}}}));
    const std::vector<CustomStrategy> stored = strategies();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].name, "Competitor: Weather Pro");
    EXPECT_EQ(stored[0].factors.size(), 2U);  // Korea has no rate
    // GB: 7.99 / 0.8 is 9.9875 dollars, and 9.9875 / 9.99 is about 0.99975.
    EXPECT_NEAR(stored[0].factors.at("GBR"), (7.99 / 0.8) / 9.99, 1e-9);
    EXPECT_DOUBLE_EQ(stored[0].factors.at("USA"), 1.0);
}

TEST_F(CompetitorAnalysisScreen, AFreeAppOrAFailedSaveStoresNoStrategy)
{
    // With the US price at 0, no strategy is created and the outcome is an error.
    lookUp(weatherPro({priced("US", 0.0, "USD"), priced("GB", 0.99, "GBP")}));
    const CompetitorActionOutcome free = waitFor(controller->createStrategyFromPrices());
    EXPECT_FALSE(free.created);
    EXPECT_EQ(free.tone, CompetitorActionOutcome::Tone::error);
    EXPECT_EQ(free.message.key, "strategies.cannot_create_strategy_free_app");
    EXPECT_TRUE(strategies().empty());

    // The save is awaited, so its failure reaches the page instead of being lost.
    lookUp(weatherPro());
    // A single failed strategy write makes the action throw, and nothing is stored.
    database->failNextCustomStrategyWrites(1);
    EXPECT_ANY_THROW((void)waitFor(controller->createStrategyFromPrices()));
    EXPECT_TRUE(strategies().empty());
}

TEST_F(CompetitorAnalysisScreen, AnInAppPurchaseStrategyNeedsABasePrice)
{
    CompetitorFetchResult answer = weatherPro();
    // "Gems " in GB still matches "Gems" in US, so names are compared after trimming. The free
    // item gives a zero base price.
    answer.iapCountryResults = {
        {.countryCode = "GB",
         .status = CompetitorCountryFetchStatus::success,
         .items = {{.name = "Gems ", .price = "£4.00", .priceAmount = 4.0, .currencyCode = "GBP"}}},
        {.countryCode = "US",
         .status = CompetitorCountryFetchStatus::success,
         .items = {{.name = "Gems", .price = "$5.00", .priceAmount = 5.0, .currencyCode = "USD"},
                   {.name = "Free", .price = "Free", .priceAmount = 0.0, .currencyCode = "USD"}}},
    };
    lookUp(answer);

    // Choosing a base whose price is zero gives a warning and stores nothing.
    const CompetitorActionOutcome none = waitFor(controller->createIapStrategy("Free"));
    EXPECT_EQ(none.tone, CompetitorActionOutcome::Tone::warning);
    EXPECT_EQ(none.message.key, "no_iap_price_for_base");
    EXPECT_TRUE(strategies().empty());

    const CompetitorActionOutcome gems = waitFor(controller->createIapStrategy("Gems"));
    EXPECT_TRUE(gems.created);
    EXPECT_EQ(gems.message.key, "strategy_created");
    const std::vector<CustomStrategy> stored = strategies();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].name, "Competitor: Weather Pro \u2013 Gems");
    // 4.0 / 0.8 is 5.0 dollars, over the 5.0 base, so the factor is exactly 1.0.
    EXPECT_DOUBLE_EQ(stored[0].factors.at("GBR"), (4.0 / 0.8) / 5.0);
    EXPECT_DOUBLE_EQ(stored[0].factors.at("USA"), 1.0);
}

TEST_F(CompetitorAnalysisScreen, AddingTheSameAppTwiceWatchesItOnce)
{
    lookUp(weatherPro());
    waitFor(controller->addToWatchlist());
    // Adding a second time leaves one item, whose id is built from the store and the app id.
    waitFor(controller->addToWatchlist());
    const std::vector<CompetitorWatchItem>* items = scope->competitorWatchItemsProvider().state().valueOrNull();
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->size(), 1U);
    EXPECT_EQ(items->front().id, "watch::appStore::123");
}

// The watch detail over the same scope.
class CompetitorWatchScreens : public CompetitorAnalysisScreen { };

TEST_F(CompetitorWatchScreens, TheItemIsMarkedViewedOnlyOnceTheListHoldsIt)
{
    lookUp(weatherPro());
    // Stored directly in the database, so only a scope created after this sees it on load.
    database->upsertCompetitorWatchItem(
        {.id = "watch::appStore::123", .externalAppId = "123", .displayName = "Weather Pro", .countryCodes = {"GB"}});
    // A fresh scope whose list has not loaded yet.
    AppScope::Overrides given = overrides();
    given.competitorStoreAdapter = checks;
    // Before settle, the detail's list has not loaded, so it shows a skeleton and has not marked
    // the item viewed.
    AppScope fresh(given);
    CompetitorWatchDetailController detail(fresh, "watch::appStore::123");
    EXPECT_FALSE(detail.markedViewed());
    EXPECT_EQ(detail.body(), CompetitorWatchDetailController::Body::skeleton);
    settle();
    // Once the list holds the item, the view is recorded in the database as lastViewedAt.
    EXPECT_TRUE(detail.markedViewed());
    EXPECT_TRUE(database->loadCompetitorWatchItems().front().lastViewedAt.has_value());
    EXPECT_EQ(detail.body(), CompetitorWatchDetailController::Body::content);

    // An id the list lacks gives an empty body and is never marked viewed.
    CompetitorWatchDetailController unknown(fresh, "watch::appStore::999");
    settle();
    EXPECT_FALSE(unknown.markedViewed());
    EXPECT_EQ(unknown.body(), CompetitorWatchDetailController::Body::empty);
}

TEST_F(CompetitorWatchScreens, TypedCountriesReplaceTheTrackedOnesOnlyWithAValidCode)
{
    database->upsertCompetitorWatchItem(
        {.id = "w", .externalAppId = "123", .displayName = "Weather Pro", .countryCodes = {"GB"}});
    CompetitorWatchDetailController detail(*scope, "w");
    settle();
    struct Case {
        std::string typed;
        std::vector<std::string> expected;
    };
    // Commas, semicolons and spaces separate codes, lowercase is accepted and the result is
    // sorted. An unknown word is dropped, and text without a valid code ("germany") leaves the
    // earlier list unchanged.
    for (const Case& c :
         std::vector<Case>{{"gb, de;  fr us", {"DE", "FR", "GB", "US"}}, {"germany de", {"DE"}}, {"germany", {"DE"}}}) {
        waitFor(detail.saveCountries(c.typed));
        settle();
        ASSERT_TRUE(detail.item());
        EXPECT_EQ(detail.item()->countryCodes, c.expected) << c.typed;
    }
}

TEST_F(CompetitorWatchScreens, ASecondRefreshOfOneItemCannotStart)
{
    // The sleeper holds the slow adapter's answer until the test advances it.
    ManualSleeper sleeper;
    auto slow = std::make_shared<FakeCompetitorStoreAdapter>(&sleeper);
    AppScope::Overrides given = overrides();
    given.competitorStoreAdapter = slow;
    AppScope slowScope(given);
    database->upsertCompetitorWatchItem({.id = "w", .externalAppId = "123", .countryCodes = {"GB"}});
    database->upsertCompetitorWatchItem(
        {.id = "g", .platform = CompetitorSourcePlatform::google, .externalAppId = "com.x", .countryCodes = {"GB"}});
    CompetitorWatchDetailController detail(slowScope, "w");
    CompetitorWatchDetailController playItem(slowScope, "g");
    settle();
    // The Google Play item cannot be refreshed, while the App Store item can.
    EXPECT_FALSE(playItem.canRefresh());
    ASSERT_TRUE(detail.canRefresh());

    slow->answer(weatherPro());
    // The first refresh is left pending on the sleeper. The second one returns without calling the
    // adapter, and advancing the sleeper releases the first, so the adapter sees exactly one call.
    QCoro::Task<> first = detail.refresh();
    EXPECT_TRUE(detail.isRefreshing());
    EXPECT_FALSE(detail.canRefresh());
    waitFor(detail.refresh());
    sleeper.advance(std::chrono::milliseconds(1));
    waitFor(std::move(first));
    settle();
    EXPECT_EQ(slow->calls().size(), 1U);
    EXPECT_FALSE(detail.isRefreshing());
}

}  // namespace
}  // namespace ferrolin
