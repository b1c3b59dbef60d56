#include "state/price_preview/price_preview_controller.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "state/custom_strategies_controller.h"
#include "state/price_preview_provider.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"

namespace ferrolin {
namespace {

using test::runOneTurn;

class PricePreviewControllerTest : public test::PricingScopeTest {
protected:
    // Lets the work still queued end while the scope is there.
    void TearDown() override { drain(); }

    // Several turns of the loop: a change of the custom strategies reaches the previews through
    // two scheduled recomputes.
    static void drain()
    {
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    // Runs the loop until the current preview is no longer loading.
    void settle()
    {
        for (int turn = 0; turn < 200 && (controller().preview().isLoading()); ++turn) {
            QCoreApplication::processEvents();
        }
        ASSERT_FALSE(controller().preview().isLoading());
    }

    const PricePreviewData& data() { return controller().preview().requireValue(); }

    std::vector<std::string> rowCodes()
    {
        std::vector<std::string> codes;
        for (const PricePreviewRow& row : data().rows) {
            codes.push_back(row.iso3);
        }
        return codes;
    }

    Computed<PricePreviewData>& instance(const PricePreviewRequest& request)
    {
        Computed<PricePreviewData>* found = scope_->pricePreviewProvider().find(request);
        EXPECT_NE(found, nullptr);
        return *found;
    }

    PricePreviewController& controller()
    {
        if (!controller_) {
            controller_ = std::make_unique<PricePreviewController>(*scope_);
        }
        return *controller_;
    }

    std::unique_ptr<AppScope> scope_ = std::make_unique<AppScope>(overrides());
    std::unique_ptr<PricePreviewController> controller_;
};

TEST_F(PricePreviewControllerTest, DefaultsChooseThePointNearestTheBasePriceAndTheRowsFollowTheRules)
{
    EXPECT_EQ(controller().request(), (PricePreviewRequest{.basePriceUsd = 4.99, .strategyKey = "ppp"}));
    settle();
    // The fixture's US ladder is 0.99 … 2.99, so 4.99 is nearest its last point.
    EXPECT_EQ(data().baseOptions, (std::vector<PricePreviewBaseOption>{{0.99}, {1.29}, {1.49}, {1.99}, {2.99}}));
    EXPECT_EQ(data().chosenIndex, 4U);
    // No point for DEU (empty ladder), CHE (no rate) or TWN (beyond its ladder), no alpha-2 code
    // for ZZZ; the US first, the rest by name.
    EXPECT_EQ(rowCodes(), (std::vector<std::string>{"USA", "CAN", "ECU", "SLV", "FRA", "JPN", "GBR"}));
    EXPECT_EQ(data().rows.front().basePrice, 2.99);
    EXPECT_EQ(data().rows.front().countryName, "United States");

    // Halfway between 1.49 and 1.99 (1.74 is nearer each by the same 0.25): the cheaper one.
    controller().setBasePrice(1.74);
    settle();
    EXPECT_EQ(data().chosenIndex, 2U);
}

TEST_F(PricePreviewControllerTest, StepButtonsStopAtTheEndsOfTheLadder)
{
    settle();
    EXPECT_TRUE(controller().hasPrevious());
    EXPECT_FALSE(controller().hasNext());
    controller().setBasePrice(0.99);
    settle();
    EXPECT_FALSE(controller().hasPrevious());
    EXPECT_TRUE(controller().hasNext());
    controller().previous();
    EXPECT_EQ(controller().basePrice().get(), 0.99);
    controller().next();
    EXPECT_EQ(controller().basePrice().get(), 1.29);
    settle();
    EXPECT_EQ(data().chosenIndex, 1U);
}

TEST_F(PricePreviewControllerTest, SettersChangeOnlyOnARealChangeAndRefuseANonFiniteBasePrice)
{
    int changes = 0;
    QObject receiver;
    watch(controller().basePrice(), &receiver, [&changes] { ++changes; });
    EXPECT_TRUE(controller().setBasePrice(4.99));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(controller().setBasePrice(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(controller().setBasePrice(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(controller().basePrice().get(), 4.99);
    EXPECT_EQ(scope_->pricePreviewProvider().size(), 1U);
}

TEST_F(PricePreviewControllerTest, KeptRequestsComputeOnceAndAnEarlierCombinationShowsAtOnce)
{
    settle();
    const PricePreviewRequest first = controller().request();
    const PricePreviewData firstData = data();
    controller().setStrategyKey("bigmac");
    controller().setPreferredEnding(0.99);
    settle();
    const PricePreviewRequest second = controller().request();
    EXPECT_EQ(second, (PricePreviewRequest{.basePriceUsd = 4.99, .strategyKey = "bigmac", .preferredEnding = 0.99}));

    controller().setStrategyKey("ppp");
    controller().setPreferredEnding(std::nullopt);
    // Back to the first combination: its result without waiting.
    EXPECT_FALSE(controller().preview().isLoading());
    EXPECT_EQ(data(), firstData);
    EXPECT_EQ(instance(first).generation(), 1U);
    EXPECT_EQ(instance(second).generation(), 1U);
    // Each setter is a request of its own: the two in between are kept as well, nothing more.
    EXPECT_EQ(scope_->pricePreviewProvider().size(), 4U);
    // The rates were asked for once and kept.
    EXPECT_EQ(rateRequests, 1);
}

TEST_F(PricePreviewControllerTest, ACustomStrategyGoneWhileSelectedComputesAsPurchasingPower)
{
    settle();
    const PricePreviewData ppp = data();
    controller().setStrategyKey("custom:gone");
    settle();
    EXPECT_EQ(data(), ppp);

    // A custom strategy that exists gives its own factors.
    CustomStrategy halved{.id = "half", .name = "Half", .factors = {{"FRA", 0.5}}};
    waitFor(scope_->customStrategiesProvider().upsert(halved));
    drain();
    controller().setStrategyKey("custom:half");
    settle();
    EXPECT_NE(data(), ppp);
    ASSERT_EQ(controller().customStrategies().size(), 1U);
    EXPECT_EQ(controller().customStrategies().front().name, "Half");
}

TEST_F(PricePreviewControllerTest, AChangeOfTheCustomStrategiesRecomputesEveryKeptRequest)
{
    settle();
    const PricePreviewRequest first = controller().request();
    controller().setStrategyKey("custom:new");
    settle();
    const PricePreviewRequest second = controller().request();
    (void)waitFor(instance(first).future());
    const std::uint64_t firstBefore = instance(first).generation();
    const std::uint64_t secondBefore = instance(second).generation();

    waitFor(scope_->customStrategiesProvider().upsert({.id = "new", .name = "New", .factors = {{"FRA", 0.5}}}));
    drain();
    (void)waitFor(instance(first).future());
    (void)waitFor(instance(second).future());
    EXPECT_GT(instance(first).generation(), firstBefore);
    EXPECT_GT(instance(second).generation(), secondBefore);
    // The custom key now finds its strategy: France follows its factor.
    settle();
    const PricePreviewData& custom = data();
    EXPECT_NE(custom, instance(first).value().requireValue());
}

TEST_F(PricePreviewControllerTest, FailingRatesShowTheirKindAndRetryRecomputesOnlyTheCurrentRequest)
{
    ratesFail = true;
    controller().setStrategyKey("bigmac");
    settle();
    ASSERT_TRUE(controller().preview().hasError());
    EXPECT_EQ(controller().failureKind(), "rates_unavailable");
    // The custom strategies' first load (an empty list) is no change: the failure stays shown
    // until the user retries.
    CustomStrategiesController& strategies = scope_->customStrategiesProvider();
    for (int turn = 0; turn < 50 && strategies.state().isLoading(); ++turn) {
        QCoreApplication::processEvents();
    }
    runOneTurn();
    EXPECT_EQ(instance(controller().request()).generation(), 1U);
    EXPECT_EQ(controller().failureKind(), "rates_unavailable");
    const PricePreviewRequest failed = controller().request();

    controller().setStrategyKey("ppp");
    settle();
    EXPECT_EQ(controller().failureKind(), "rates_unavailable");
    const PricePreviewRequest other = controller().request();

    // The rates return; the repository kept no failure, so a retry loads them.
    const std::uint64_t failedBefore = instance(failed).generation();
    const std::uint64_t otherBefore = instance(other).generation();
    ratesFail = false;
    controller().retry();
    runOneTurn();
    settle();
    EXPECT_FALSE(controller().preview().hasError());
    EXPECT_EQ(controller().failureKind(), std::nullopt);
    EXPECT_EQ(instance(other).generation(), otherBefore + 1);
    EXPECT_EQ(instance(failed).generation(), failedBefore);
    EXPECT_TRUE(instance(failed).value().hasError());
}

TEST_F(PricePreviewControllerTest, AMissingNamesAssetIsAnAssetFailure)
{
    assets->missing.insert("assets/data/apple_territories.json");
    settle();
    EXPECT_EQ(controller().failureKind(), "asset_unavailable");
    EXPECT_EQ(rateRequests, 0);
}

}  // namespace
}  // namespace ferrolin
