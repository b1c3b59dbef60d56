/*
 * Tests the pricing providers of AppScope, each built over the fakes of PricingScopeTest. The
 * computation provider is driven through the selected entity, the pricing options, the strategy
 * key, the custom strategies and the compute trigger. Each result reads the counting clock once,
 * so the clock's read count says how many computations ran. The asset load count and the rate
 * request count show whether any work started at all. The file also covers selectedCustomStrategy,
 * the defaults and single-field updates of the options notifier, the per-product store data
 * families, and which ladders a computation reads.
 */
#include "state/pricing_providers.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "logic/strategy_selection_key.h"
#include "pricing_scope_fixture.h"
#include "services/pricing/ppp_compute_service.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_options_notifier.h"
#include "state_test_support.h"
#include "support/core_test_support.h"

namespace ferrolin {
namespace {

using test::runOneTurn;

// An Apple in-app purchase on connection c1. The other entities copy it and change only the fields
// they name.
const PricingEntity kIap{.id = "com.acme|inAppPurchase|6450001",
                         .name = "Gems",
                         .type = EntityType::inAppPurchase,
                         .platform = StorePlatform::apple,
                         .storeProductId = "gems",
                         .storeResourceId = "6450001",
                         .connectionId = "c1",
                         .connectionLabel = "Acme"};

// Uses the same store product under a new id and the subscription type, so the providers see it as
// a different entity.
PricingEntity appleSubscription()
{
    PricingEntity entity = kIap;
    entity.id = "com.acme|subscription|6450002";
    entity.type = EntityType::subscription;
    return entity;
}

// Sets the Google platform and a base plan, so the store data providers send its reads to the
// Google fake.
PricingEntity googleSubscription()
{
    PricingEntity entity = kIap;
    entity.id = "com.acme|subscription|pro|monthly";
    entity.type = EntityType::subscription;
    entity.platform = StorePlatform::google;
    entity.basePlanId = "monthly";
    return entity;
}

// The factors are keyed by ISO3 territory code, as gbrFactor reads them back from the computed
// rows.
CustomStrategy strategy(std::string id, std::map<std::string, double> factors)
{
    CustomStrategy made;
    made.id = std::move(id);
    made.name = "Mine";
    made.factors = std::move(factors);
    return made;
}

// Gives nullopt both when nothing was computed and when no USA row exists, so callers cannot tell
// these two cases apart.
std::optional<ApplePricePoint> usaPrice(const std::optional<PricingComputation>& computation)
{
    if (computation) {
        for (const TerritoryPricing& row : computation->rows) {
            if (row.iso3Code == "USA") {
                return row.newPricePoint;
            }
        }
    }
    return std::nullopt;
}

// Reads the purchasing-power factor of the GBR row, with the same nullopt rule as usaPrice.
std::optional<double> gbrFactor(const std::optional<PricingComputation>& computation)
{
    if (computation) {
        for (const TerritoryPricing& row : computation->rows) {
            if (row.iso3Code == "GBR") {
                return row.pppFactor;
            }
        }
    }
    return std::nullopt;
}

// Each test gets a fresh AppScope whose custom strategies have already loaded, so that counted
// clock reads come only from the test's own steps.
class PricingComputationTest : public test::PricingScopeTest {
protected:
    // The scope with its custom strategies loaded, so that their first load does not show up as
    // a computation of the test.
    void SetUp() override
    {
        // Built here and not as a member initialiser, so the scope is made from the overrides
        // before the strategies are awaited.
        scope_ = std::make_unique<AppScope>(overrides());
        CustomStrategiesController& strategies = scope_->customStrategiesProvider();
        // Runs event turns until the strategies leave their loading state. The assertion fails the
        // setup if that never happens.
        ASSERT_TRUE(test::runTurnsWhile([&strategies] { return strategies.state().isLoading(); }));
    }

    // Waits for the handle's current future: nullopt means no computation was made for the present
    // inputs.
    std::optional<PricingComputation> settled(PricingComputationFamily::Handle& computation)
    {
        return waitFor(computation->future());
    }

    // Opens the in-app purchase with a base price point chosen.
    void open()
    {
        // Both the product and the base price point are needed; the first test shows that without
        // either one nothing is computed.
        scope_->selectedEntityProvider().set(kIap);
        scope_->pricingOptionsProvider().updateBasePricePoint("usa-1_99");
    }

    std::unique_ptr<AppScope> scope_;
};

TEST_F(PricingComputationTest, NothingIsComputedOrLoadedWithoutAProductAndABasePricePoint)
{
    struct Case {
        const char* name;
        std::optional<PricingEntity> entity;
        std::string basePricePointId;
    };
    // Each case lacks a product, a base price point, or both.
    const Case cases[] = {
        {"nothing chosen", std::nullopt, ""},
        {"no product", std::nullopt, "usa-1_99"},
        {"no base price point", kIap, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scope_->selectedEntityProvider().set(c.entity);
        scope_->pricingOptionsProvider().updateBasePricePoint(c.basePricePointId);
        // Watches the computation under an empty family argument; every test here uses this same
        // key.
        auto computation = scope_->pricingComputationProvider().watch({});

        EXPECT_EQ(settled(computation), std::nullopt);
    }
    // All three counters staying at zero shows that no work was started. It is not a result that
    // was computed and then dropped.
    EXPECT_EQ(assets->loads, 0);
    EXPECT_EQ(rateRequests, 0);
    EXPECT_EQ(clock->reads, 0);
}

TEST_F(PricingComputationTest, EachInputChangeComputesOnceAndChangesInOneTurnTogether)
{
    open();
    auto computation = scope_->pricingComputationProvider().watch({});
    // The baseline: one result and one clock read before any change is made.
    ASSERT_TRUE(settled(computation).has_value());
    ASSERT_EQ(clock->reads, 1);

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // Every change, even a trigger bump with equal inputs, must give exactly one new computation.
    // The three changes made in one turn must still give only one.
    const Change changes[] = {
        {"product", [&] { scope_->selectedEntityProvider().set(appleSubscription()); }},
        {"options", [&] { scope_->pricingOptionsProvider().updateMinPrice(0.5); }},
        {"strategy key", [&] { scope_->selectedStrategyKeyProvider().set("bigmac"); }},
        {"custom strategies", [&] { scope_->customStrategiesProvider().invalidate(); }},
        {"trigger with equal inputs",
         [&] { scope_->computeTriggerProvider().set(scope_->computeTriggerProvider().get() + 1); }},
        {"three changes in one turn",
         [&] {
             scope_->pricingOptionsProvider().toggleNearestRank(true);
             scope_->selectedStrategyKeyProvider().set("netflix");
             scope_->computeTriggerProvider().set(scope_->computeTriggerProvider().get() + 1);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const int before = clock->reads;
        change.apply();
        EXPECT_TRUE(settled(computation).has_value());
        // One more clock read per change means exactly one recompute, no more and no fewer.
        EXPECT_EQ(clock->reads, before + 1);
    }
    // The exchange rates of the base currency were asked for once and kept.
    EXPECT_EQ(rateRequests, 1);
}

TEST_F(PricingComputationTest, AComputationStartedLaterWinsOverOneStillRunning)
{
    open();
    auto computation = scope_->pricingComputationProvider().watch({});
    // The first computation now waits for its exchange rates; the user picks another base price.
    runOneTurn();
    // After one turn the first computation is still waiting for its exchange rates, so the base
    // price is changed while it runs.
    ASSERT_TRUE(computation->value().isLoading());
    scope_->pricingOptionsProvider().updateBasePricePoint("usa-2_99");

    // The first result, ending while the second runs, is never shown.
    EXPECT_EQ(usaPrice(settled(computation)), (ApplePricePoint{"usa-2_99", 2.99}));
    // Two reads: both computations produced a result, yet only the later one, at 2.99, reaches the
    // handle.
    EXPECT_EQ(clock->reads, 2);
}

TEST_F(PricingComputationTest, ACustomKeyUsesOnlyALoadedStrategyWithItsId)
{
    const double index = 0.64;  // the purchasing-power value of GB in the fixture
    open();
    // The key names strategy s9 before any strategy with that id is stored.
    scope_->selectedStrategyKeyProvider().set(StrategySelectionKey::custom("s9"));
    auto computation = scope_->pricingComputationProvider().watch({});
    CustomStrategiesController& strategies = scope_->customStrategiesProvider();

    // With no s9 loaded, the computation falls back to the plain purchasing-power factor of 0.64.
    EXPECT_EQ(gbrFactor(settled(computation)), index) << "no s9 stored";

    // Awaiting the upsert lets the computation rerun with s9's GBR factor of 0.25.
    waitFor(strategies.upsert(strategy("s9", {{"GBR", 0.25}})));
    EXPECT_EQ(gbrFactor(settled(computation)), 0.25);

    // Exactly one failed read is queued, so the reload started by invalidate ends in an error
    // state.
    database->failNextCustomStrategyReads(1);
    strategies.invalidate();
    ASSERT_TRUE(strategies.state().hasError());
    // Strategies in the error state select nothing, matching the "failed" case of
    // selectedCustomStrategy, so the factor falls back to 0.64.
    EXPECT_EQ(gbrFactor(settled(computation)), index) << "strategies failed to load";

    // The queued failure was used up, so this reload succeeds and s9's factor of 0.25 comes back.
    strategies.invalidate();
    EXPECT_EQ(gbrFactor(settled(computation)), 0.25);
    waitFor(strategies.deleteById("s9"));
    EXPECT_EQ(gbrFactor(settled(computation)), index) << "s9 deleted";
}

// A strategy is picked only when the list is in the data state and the key is "custom:" followed
// by an id present in that list.
TEST(SelectedCustomStrategyTest, OnlyDataHoldingTheIdSelectsAStrategy)
{
    using Strategies = AsyncValue<std::vector<CustomStrategy>>;
    const CustomStrategy s9 = strategy("s9", {{"GBR", 0.25}});
    struct Case {
        const char* name;
        std::string key;
        Strategies loaded;
        std::optional<CustomStrategy> expected;
    };
    // The "reloading" case keeps its previous list and still selects nothing, so a stale list
    // never drives a computation.
    const Case cases[] = {
        {"loaded", "custom:s9", Strategies::data({strategy("s1", {}), s9}), s9},
        {"another id", "custom:s8", Strategies::data({s9}), std::nullopt},
        {"empty id", "custom:", Strategies::data({s9}), std::nullopt},
        {"not a custom key", "ppp", Strategies::data({s9}), std::nullopt},
        {"reloading with the list kept", "custom:s9", Strategies::loading(std::vector<CustomStrategy>{s9}),
         std::nullopt},
        {"failed", "custom:s9", Strategies::error(std::make_exception_ptr(StateError("locked"))), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(selectedCustomStrategy(c.key, c.loaded), c.expected);
    }
}

// ---- Options -------------------------------------------------------------------------------------

class PricingOptionsTest : public test::PricingScopeTest { };

// Without initialise() the preferences give the struct defaults: base country US, exponent 1.0,
// nearest rank off, strategy "ppp".
TEST_F(PricingOptionsTest, UninitialisedPreferencesGiveTheDefaults)
{
    AppScope scope(overrides());

    EXPECT_EQ(scope.pricingOptionsProvider().get(), PricingOptions{});
    EXPECT_EQ(scope.pricingOptionsProvider().get().baseCountryCode, "US");
    EXPECT_EQ(scope.pricingOptionsProvider().get().smoothingExponent, 1.0);
    EXPECT_FALSE(scope.pricingOptionsProvider().get().useNearestRank);
    EXPECT_EQ(scope.selectedStrategyKeyProvider().get(), "ppp");
}

TEST_F(PricingOptionsTest, InitialisedPreferencesGiveTheirDefaults)
{
    // The preferences are initialised and filled before the scope is built, so the scope reads
    // these values as its starting options.
    preferences->initialize();
    preferences->setDefaultBaseCountry("DE");
    preferences->setDefaultSmoothingExponent(0.8);
    preferences->setDefaultUseNearestRank(true);
    preferences->setDefaultStrategy("bigmac");
    AppScope scope(overrides());

    PricingOptions expected;
    expected.baseCountryCode = "DE";
    expected.smoothingExponent = 0.8;
    expected.useNearestRank = true;
    EXPECT_EQ(scope.pricingOptionsProvider().get(), expected);
    EXPECT_EQ(scope.selectedStrategyKeyProvider().get(), "bigmac");
}

TEST_F(PricingOptionsTest, OperationsSetTheOneFieldTheyName)
{
    AppScope scope(overrides());
    PricingOptionsNotifier& options = scope.pricingOptionsProvider();
    int changes = 0;
    QObject receiver;
    // Counts the change notifications the notifier sends to this receiver.
    watch(options, &receiver, [&changes] { ++changes; });

    options.toggleNearestRank(true);
    // Setting the same value a second time sends no notification, so the count stays at 1.
    options.toggleNearestRank(true);
    EXPECT_TRUE(options.get().useNearestRank) << "sets the value given, never flips it";
    EXPECT_EQ(changes, 1);

    options.updatePreferredEnding(0.99);
    EXPECT_EQ(options.get().preferredEnding, 0.99);
    options.updatePreferredEnding(std::nullopt);
    EXPECT_EQ(options.get().preferredEnding, std::nullopt);

    options.updateBasePricePoint("usa-2_99");
    options.updateMinPrice(1.5);
    // The expected value starts from the defaults plus the fields set so far. preferredEnding was
    // cleared back to nullopt, so the default holds for it.
    PricingOptions expected;
    expected.useNearestRank = true;
    expected.basePricePointId = "usa-2_99";
    expected.minBasePrice = 1.5;
    EXPECT_EQ(options.get(), expected);

    PricingOptions restored;
    restored.baseCountryCode = "GB";
    restored.preferredEnding = 0.49;
    // replace swaps the whole options value, so the earlier nearest-rank, base price and minimum
    // price settings are dropped.
    options.replace(restored);
    EXPECT_EQ(options.get(), restored);
}

// ---- Per-product store data ----------------------------------------------------------------------

class ProductStoreDataTest : public test::PricingScopeTest {
protected:
    // Built in the member initialiser after the base fixture's members, so overrides() can already
    // reference them.
    AppScope scope_{overrides()};
};

TEST_F(ProductStoreDataTest, OnlyAppleSubscriptionsAskForPlanAvailabilitiesAndOffers)
{
    // The fake holds one item of each kind, so the size of a result equals the number of store
    // calls made for it.
    apple->planAvailabilities = {AppleSubscriptionPlanAvailability{}};
    apple->introductoryOffers = {AppleIntroductoryOffer{}};
    struct Case {
        const char* name;
        PricingEntity entity;
        int calls;
    };
    const Case cases[] = {
        {"Google subscription", googleSubscription(), 0},
        {"Apple in-app purchase", kIap, 0},
        {"Apple subscription", appleSubscription(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake's call counts accumulate across cases, so each case compares against the counts
        // taken just before it.
        const int availabilityCalls = apple->calls("fetchSubscriptionPlanAvailabilities");
        const int offerCalls = apple->calls("fetchIntroductoryOffers");
        auto availabilities = scope_.productApplePlanAvailabilitiesProvider().watch(c.entity);
        auto offers = scope_.productAppleIntroductoryOffersProvider().watch(c.entity);

        // A zero-length result for a Google product or an in-app purchase shows the provider
        // answered with no store call at all.
        EXPECT_EQ(waitFor(availabilities->future()).size(), static_cast<std::size_t>(c.calls));
        EXPECT_EQ(waitFor(offers->future()).size(), static_cast<std::size_t>(c.calls));
        EXPECT_EQ(apple->calls("fetchSubscriptionPlanAvailabilities"), availabilityCalls + c.calls);
        EXPECT_EQ(apple->calls("fetchIntroductoryOffers"), offerCalls + c.calls);
    }
}

TEST_F(ProductStoreDataTest, ScheduledChangesAreReadAndSummarisedForAppleProductsOnly)
{
    // The effective date here is only fixture data that the summary step records.
    apple->upcomingChanges = {AppleUpcomingPriceChange{.territoryCode = "GBR",
                                                       .currencyCode = "GBP",
                                                       .currentPrice = 1.99,
                                                       .newPrice = 2.49,
                                                       .effectiveDate = DateTime::utc(2025, 7, 1)}};

    auto forGoogle = scope_.productAppleUpcomingChangesProvider().watch(googleSubscription());
    EXPECT_TRUE(waitFor(forGoogle->future()).empty());
    // A Google product gets an empty list without the Apple fake ever being asked.
    EXPECT_EQ(apple->calls("fetchUpcomingPriceChanges"), 0);

    auto iap = scope_.productAppleUpcomingChangesProvider().watch(kIap);
    EXPECT_EQ(waitFor(iap->future()), apple->upcomingChanges);
    // Reading the changes for the in-app purchase also stored one summary row for it, which this
    // query returns.
    const std::vector<UpcomingChangeSummary> summaries
        = database->loadUpcomingChangeSummaries(DateTime::utc(2025, 1, 1));
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].entityId, kIap.id);
    EXPECT_EQ(summaries[0].changeCount, 1);
}

TEST_F(ProductStoreDataTest, EqualEntitiesShareOneRequestAndEveryOpeningReadsAnew)
{
    apple->currentPrices = {StorePrice{.territoryCode = "GBR", .currencyCode = "GBP", .amount = 1.99}};
    // The relabelled entity differs only in connectionLabel, yet it is a separate family key, so
    // it makes its own request.
    PricingEntity relabelled = kIap;
    relabelled.connectionLabel = "Acme Ltd";

    {
        auto first = scope_.productStorePricesProvider().watch(kIap);
        // An equal copy of kIap finds the same instance, so only one fetch is made for the first
        // two watches.
        auto second = scope_.productStorePricesProvider().watch(PricingEntity(kIap));
        EXPECT_EQ(waitFor(first->future()), apple->currentPrices);
        EXPECT_EQ(waitFor(second->future()), apple->currentPrices);
        EXPECT_EQ(apple->calls("fetchCurrentPricesOrFail"), 1);

        auto third = scope_.productStorePricesProvider().watch(relabelled);
        (void)waitFor(third->future());
        EXPECT_EQ(apple->calls("fetchCurrentPricesOrFail"), 2);
    }
    // With every handle gone out of scope, one turn lets the family drop its instances.
    runOneTurn();
    EXPECT_EQ(scope_.productStorePricesProvider().size(), 0u);

    // Opening the product again starts a new instance with a new fetch, which is the third call.
    auto reopened = scope_.productStorePricesProvider().watch(kIap);
    (void)waitFor(reopened->future());
    EXPECT_EQ(apple->calls("fetchCurrentPricesOrFail"), 3);
}

TEST_F(ProductStoreDataTest, AGoogleProductReadsItsPricesFromGooglePlay)
{
    google->currentPrices = {StorePrice{.territoryCode = "DE", .currencyCode = "EUR", .amount = 2.49}};

    auto prices = scope_.productStorePricesProvider().watch(googleSubscription());

    EXPECT_EQ(waitFor(prices->future()), google->currentPrices);
    EXPECT_EQ(apple->calls("fetchCurrentPricesOrFail"), 0);
}

TEST_F(ProductStoreDataTest, AFailedReadStaysTheInstancesErrorUntilRefreshed)
{
    // The StateError text comes back with a "Bad state: " prefix in the thrown message.
    apple->failWith(std::make_exception_ptr(StateError("No credentials for connection c1")));
    auto prices = scope_.productStorePricesProvider().watch(kIap);
    EXPECT_EQ(test::thrownText([&] { (void)waitFor(prices->future()); }),
              "Bad state: No credentials for connection c1");

    apple->failWith(nullptr);
    // The failure is cleared, but this watch shares the errored instance, so it shows the error
    // without making a new call.
    auto again = scope_.productStorePricesProvider().watch(kIap);
    runOneTurn();
    EXPECT_TRUE(again->value().hasError());
    EXPECT_EQ(apple->calls("fetchCurrentPricesOrFail"), 1);

    // Invalidating the handle reruns the read: it now succeeds with the fake's empty prices, and
    // the call count reaches 2.
    prices->invalidate();
    EXPECT_TRUE(waitFor(prices->future()).empty());
    EXPECT_EQ(apple->calls("fetchCurrentPricesOrFail"), 2);
}

// The user's own export of the store's ladders, as ferrolin-ladders writes it: two territories.
constexpr const char* kExportedLadder
    = R"({"territories":[)"
      R"({"countryCode":"USA","countryName":"United States","currencyCode":"USD","points":[)"
      R"({"id":"usa-0_99","customerPrice":0.99},{"id":"usa-1_99","customerPrice":1.99}]},)"
      R"({"countryCode":"DEU","countryName":"Germany","currencyCode":"EUR","points":[)"
      R"({"id":"deu-0_99","customerPrice":0.99},{"id":"deu-1_99","customerPrice":1.99}]}]})";

// Each case builds its own scope with a different ladder folder override.
class LadderFolderTest : public test::PricingScopeTest { };

TEST_F(LadderFolderTest, TheComputationUsesTheExportedLaddersOfTheScopesFolderOnly)
{
    const test::TemporaryDirectory exported;
    // Writes the export under the file name the computation looks for in the ladder folder.
    std::ofstream(exported.path() / "apple_subscription_price_points.json") << kExportedLadder;
    const test::TemporaryDirectory empty;
    // The territories of the ladder assets that come with the fixtures.
    const std::set<std::string> shipped{"USA", "CAN", "ECU", "SLV", "FRA", "GBR", "JPN", "DEU", "CHE", "TWN", "ZZZ"};
    struct Case {
        const char* name;
        std::optional<std::filesystem::path> folder;
        std::set<std::string> territories;
    };
    const std::vector<Case> cases{
        {"no folder", std::nullopt, shipped},
        {"a folder without an export", empty.path(), shipped},
        {"a folder with an export", exported.path(), {"USA", "DEU"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppScope::Overrides given = overrides();
        given.ladderFolder = c.folder;
        // With an export the shipped ladder must not even be read.
        assets->missing.clear();
        // Marks the bundled ladder asset as missing so that any read of it throws, proving the
        // export replaced it. The missing set is cleared on each pass so earlier cases keep the
        // asset.
        if (c.folder == exported.path()) {
            assets->missing.insert(LocalAssetRepository::kSubscriptionLadderAsset);
        }
        AppScope scope(given);

        // Calls the computer directly with the "ppp" strategy and default options, bypassing the
        // computation provider.
        const PricingComputation computation
            = waitFor(scope.pppComputerProvider().compute("ppp", kIap, PricingOptions{}));

        // Collects the territories the result priced, so the set can be compared against the
        // expected ladder.
        std::set<std::string> territories;
        for (const TerritoryPricing& row : computation.rows) {
            territories.insert(row.iso3Code);
        }
        EXPECT_EQ(territories, c.territories);
    }
}

}  // namespace
}  // namespace ferrolin
