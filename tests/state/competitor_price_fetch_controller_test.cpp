/*
 * Drives CompetitorPriceFetchController through a CompetitorPriceService whose store adapter waits
 * on a ManualSleeper, so a lookup stays in flight until the test advances time and then awaits its
 * task. Each test reads the controller's published state: the loading flag, status and error codes
 * with their arguments, progress counts and the result. The cases cover a lookup with no kind
 * selected, a successful lookup across four markets, clearing the last outcome when a new lookup
 * starts, a newer lookup taking over from an older one, and failures mapped to error codes.
 */
#include "state/competitor_price_fetch_controller.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_competitor_store_adapter.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "services/apple/competitor_price_service.h"
#include "state/watch.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

// Builds a successful one-market result for app 123, with DE at 4.99 EUR and a fixed fetch time.
// The given name shows which answer reached the state.
CompetitorFetchResult found(std::string name)
{
    CompetitorFetchResult result;
    result.app = CompetitorApp{.id = "123", .name = std::move(name)};
    result.countryResults = {{.countryCode = "DE",
                              .status = CompetitorCountryFetchStatus::success,
                              .price = CountryPrice{.countryCode = "DE", .price = 4.99, .currency = "EUR"},
                              .app = CompetitorApp{.id = "123"}}};
    result.fetchedAt = DateTime::utc(2025, 3, 1, 12);
    result.overallStatus = CompetitorOverallFetchStatus::success;
    return result;
}

// Members are built in declaration order, and that order is needed here: the sleeper comes before
// the adapter that holds its address, the adapter before the service that wraps it, and the
// markets before the controller given them.
class CompetitorPriceFetchControllerTest : public ::testing::Test {
protected:
    ManualSleeper sleeper;
    FakeCompetitorStoreAdapter adapter{&sleeper};
    CompetitorPriceService service{adapter};
    // The markets a lookup asks, as the scope hands over the store's storefronts.
    const std::vector<std::string> markets{"DE", "GB", "JP", "US"};
    CompetitorPriceFetchController controller{service, markets};
};

TEST_F(CompetitorPriceFetchControllerTest, WithoutAPriceKindNothingIsLookedUp)
{
    // With both flags false the controller ends at once with noDataTypes, never calls the adapter
    // and is not left loading.
    waitFor(controller.fetchPrices("123", false, false));

    EXPECT_TRUE(adapter.calls().empty());
    EXPECT_FALSE(controller.state().isLoading);
    EXPECT_EQ(controller.state().errorCode, CompetitorErrorCode::noDataTypes);
}

TEST_F(CompetitorPriceFetchControllerTest, LooksTheTrimmedIdUpInEveryMarketAndShowsTheResult)
{
    adapter.answer(found("Journal"));
    std::vector<CompetitorProgressCode> codes;
    // Records each status code as the controller publishes it, skipping a repeat of the last one,
    // so the expected list holds transitions only.
    watch(controller, &controller, [&] {
        if (controller.state().statusCode && (codes.empty() || codes.back() != *controller.state().statusCode)) {
            codes.push_back(*controller.state().statusCode);
        }
    });

    // The task is only started here, yet it has already set the loading flag before the sleeper
    // lets the adapter answer.
    QCoro::Task<> lookup = controller.fetchPrices(" 123 ", true, false);
    EXPECT_TRUE(controller.state().isLoading);
    sleeper.advance(1ms);
    waitFor(std::move(lookup));

    ASSERT_EQ(adapter.calls().size(), 1U);
    EXPECT_EQ(adapter.calls()[0].appId, "123");
    EXPECT_EQ(adapter.calls()[0].markets, markets);
    const CompetitorFetchState& state = controller.state();
    EXPECT_FALSE(state.isLoading);
    ASSERT_TRUE(state.result.has_value());
    EXPECT_EQ(state.result->app.name, "Journal");
    EXPECT_EQ(state.statusCode, CompetitorProgressCode::completed);
    EXPECT_TRUE(state.statusArgs.empty());
    // Progress and total both equal the four configured markets once the lookup completes.
    EXPECT_EQ(state.progress, 4);
    EXPECT_EQ(state.total, 4);
    EXPECT_EQ(
        codes,
        (std::vector<CompetitorProgressCode>{CompetitorProgressCode::starting, CompetitorProgressCode::fetchingPrices,
                                             CompetitorProgressCode::completed}));
}

TEST_F(CompetitorPriceFetchControllerTest, ANewLookupShowsNoResultOrErrorOfTheLastWhileItLoads)
{
    adapter.fail(std::make_exception_ptr(std::runtime_error("offline")));
    // A failed lookup and then a successful one leave an error and a result behind, and the third
    // lookup must clear both as soon as it starts.
    QCoro::Task<> failing = controller.fetchPrices("123", true, true);
    sleeper.advance(1ms);
    waitFor(std::move(failing));
    adapter.answer(found("Journal"));
    QCoro::Task<> first = controller.fetchPrices("123", true, true);
    sleeper.advance(1ms);
    waitFor(std::move(first));
    ASSERT_TRUE(controller.state().result.has_value());

    adapter.answer(found("Diary"));
    QCoro::Task<> second = controller.fetchPrices("456", true, true);

    EXPECT_TRUE(controller.state().isLoading);
    EXPECT_FALSE(controller.state().result.has_value());
    EXPECT_FALSE(controller.state().errorCode.has_value());
    sleeper.advance(1ms);
    waitFor(std::move(second));
    EXPECT_EQ(controller.state().result->app.name, "Diary");
}

TEST_F(CompetitorPriceFetchControllerTest, ALookupReplacedByANewerOneChangesNothing)
{
    // The adapter is given a success and then a failure. The end state carries only the failure's
    // unexpected code and no result, even though the replaced lookup is awaited first.
    adapter.answer(found("Journal"));
    adapter.fail(std::make_exception_ptr(std::runtime_error("offline")));
    QCoro::Task<> replaced = controller.fetchPrices("123", true, false);
    QCoro::Task<> newer = controller.fetchPrices("456", true, false);

    sleeper.advance(1ms);
    waitFor(std::move(replaced));
    waitFor(std::move(newer));

    EXPECT_FALSE(controller.state().result.has_value());
    EXPECT_EQ(controller.state().errorCode, CompetitorErrorCode::unexpected);
}

TEST_F(CompetitorPriceFetchControllerTest, AFailureEndsTheLookupWithItsErrorCode)
{
    struct Case {
        const char* name;
        std::string query;
        CompetitorErrorCode code;
        std::map<std::string, std::string> args;
    };
    const std::vector<Case> cases{
        {"no market knows the app", "123", CompetitorErrorCode::appNotFound, {{"market", "DE"}}},
        {"an id that is not a number", "12a", CompetitorErrorCode::unexpected, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCoro::Task<> lookup = controller.fetchPrices(c.query, true, false);
        sleeper.advance(1ms);
        waitFor(std::move(lookup));

        const CompetitorFetchState& state = controller.state();
        EXPECT_FALSE(state.isLoading);
        // Every failure also sets the failed status, clears loading and leaves no result.
        EXPECT_EQ(state.errorCode, c.code);
        EXPECT_EQ(state.errorArgs, c.args);
        EXPECT_EQ(state.statusCode, CompetitorProgressCode::failed);
        EXPECT_FALSE(state.result.has_value());
    }
}

}  // namespace
}  // namespace ferrolin
