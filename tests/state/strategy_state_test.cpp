/*
 * Checks two pieces of state built on the fixture's database and assets: the custom-strategies
 * controller, which republishes its whole list after each load or write, and the strategy coverage
 * provider, which counts ladder territories per entity type. The controller tests read what it
 * published through a watcher hooked up only after the first load has ended, so each test sees
 * just the states its own calls cause. The coverage tests watch types through a scope over the
 * fixture's overrides and count the fixture asset loads to prove results are shared between
 * watchers.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/local_assets/local_asset_repository.h"
#include "fakes/task_test_support.h"
#include "pricing_scope_fixture.h"
#include "state/custom_strategies_controller.h"
#include "state/strategy_coverage_provider.h"
#include "state_test_support.h"
#include "support/core_test_support.h"

namespace ferrolin {
namespace {

using test::runOneTurn;
using Strategies = AsyncValue<std::vector<CustomStrategy>>;

// A strategy with a single DEU factor whose creation and update times are both `createdAt`, so the
// given time alone decides its place in the list.
CustomStrategy strategy(std::string id, DateTime createdAt)
{
    CustomStrategy made;
    made.id = std::move(id);
    made.name = "Strategy " + made.id;
    made.factors = {{"DEU", 0.9}};
    made.createdAt = createdAt;
    made.updatedAt = createdAt;
    return made;
}

class CustomStrategiesControllerTest : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        database->upsertCustomStrategy(strategy("s1", DateTime::utc(2025, 1, 1)));
        // Waits out the load the controller starts on its own, so that `ids()` and the watcher
        // begin from the one seeded strategy.
        ASSERT_TRUE(test::runTurnsWhile([this] { return controller_.state().isLoading(); }));
        // Hooked up after the first load, so `published_` holds only what the test's own calls
        // publish.
        watch(controller_, &receiver_, [this] { published_.push_back(controller_.state()); });
    }

    std::vector<std::string> ids() const
    {
        std::vector<std::string> loaded;
        for (const CustomStrategy& each : controller_.state().requireValue()) {
            loaded.push_back(each.id);
        }
        return loaded;
    }

    CustomStrategiesController controller_{*database};
    QObject receiver_;
    std::vector<Strategies> published_;
};

// s2 is created a month after s1, so it comes first in the reloaded list.
TEST_F(CustomStrategiesControllerTest, WritesReloadTheListNewestFirstAndLoadShowsNoOldList)
{
    waitFor(controller_.upsert(strategy("s2", DateTime::utc(2025, 2, 1))));
    EXPECT_EQ(ids(), (std::vector<std::string>{"s2", "s1"}));
    // One upsert publishes exactly twice: the loading state, then the reloaded list.
    ASSERT_EQ(published_.size(), 2u);
    EXPECT_TRUE(published_[0].isLoading());
    EXPECT_EQ(published_[0].valueOrNull(), nullptr) << "loading keeps no previous list";

    waitFor(controller_.deleteById("s1"));
    EXPECT_EQ(ids(), (std::vector<std::string>{"s2"}));
}

TEST_F(CustomStrategiesControllerTest, AFailedWriteReachesTheCallerAndLeavesTheList)
{
    // Two failures: the first goes to the upsert and the second to the delete.
    database->failNextCustomStrategyWrites(2);

    EXPECT_EQ(test::thrownText([&] { waitFor(controller_.upsert(strategy("s2", DateTime::utc(2025, 2, 1)))); }),
              "database is locked");
    EXPECT_EQ(test::thrownText([&] { waitFor(controller_.deleteById("s1")); }), "database is locked");

    // A failed write publishes nothing: no loading state and no reload.
    EXPECT_TRUE(published_.empty());
    EXPECT_EQ(ids(), (std::vector<std::string>{"s1"}));
}

TEST_F(CustomStrategiesControllerTest, AFailedLoadIsTheErrorStateAndNeverThrows)
{
    database->failNextCustomStrategyReads(1);

    waitFor(controller_.load());

    EXPECT_EQ(errorText(controller_.state().error()), "database is locked");
    // Only one read was made to fail, so this second load succeeds and replaces the error with the
    // list.
    waitFor(controller_.load());
    EXPECT_EQ(ids(), (std::vector<std::string>{"s1"}));
}

// ---- Coverage --------------------------------------------------------------------------------

class StrategyCoverageProviderTest : public test::PricingScopeTest {
protected:
    AppScope scope_{overrides()};
};

TEST_F(StrategyCoverageProviderTest, NonRenewingSubscriptionsCountTheirOwnLadder)
{
    struct Case {
        EntityType type;
        int territories;
    };
    // The fixture's subscription ladder has 11 territories, its non-renewing ladder one.
    const Case cases[] = {
        {EntityType::appPrice, 11},
        {EntityType::subscription, 11},
        {EntityType::nonRenewingSubscription, 1},
        {EntityType::inAppPurchase, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.type)));
        auto coverage = scope_.strategyCoverageProvider().watch(c.type);
        const StrategyCoverageSnapshot snapshot = waitFor(coverage->future());
        EXPECT_EQ(snapshot.territoryCount, c.territories);
        EXPECT_EQ(snapshot.countsByKey.at("nearest"), c.territories);
    }
}

TEST_F(StrategyCoverageProviderTest, AMissingLadderFailsItsTypesOnlyAndNothingIsLoadedTwice)
{
    // Only the non-renewing ladder is missing; the subscription ladder still loads.
    assets->missing.insert(LocalAssetRepository::kNonRenewingLadderAsset);

    auto nonRenewing = scope_.strategyCoverageProvider().watch(EntityType::nonRenewingSubscription);
    auto subscription = scope_.strategyCoverageProvider().watch(EntityType::subscription);
    EXPECT_EQ(test::thrownText([&] { (void)waitFor(nonRenewing->future()); }),
              AssetError(LocalAssetRepository::kNonRenewingLadderAsset).what());
    EXPECT_EQ(waitFor(subscription->future()).territoryCount, 11);

    // From here on, new watches of either type must reuse the results already held, the error as
    // well as the data, without another asset load.
    const int loads = assets->loads;
    {
        auto again = scope_.strategyCoverageProvider().watch(EntityType::nonRenewingSubscription);
        auto other = scope_.strategyCoverageProvider().watch(EntityType::subscription);
        runOneTurn();
        EXPECT_TRUE(again->value().hasError());
        EXPECT_TRUE(other->value().hasData());
    }
    // Drops the last handle on the non-renewing type before it is watched again; even then the
    // count of loads must not rise.
    nonRenewing = {};
    runOneTurn();
    (void)scope_.strategyCoverageProvider().watch(EntityType::nonRenewingSubscription);
    EXPECT_EQ(assets->loads, loads);
}

}  // namespace
}  // namespace ferrolin
