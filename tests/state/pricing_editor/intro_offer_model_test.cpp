/*
 * Drives IntroOfferModel through a real PricingEditorController opened on cached Apple and Google
 * products in an AppScope, with fake store and rate clients. Each test sets what the fake Apple
 * client will return, opens the editor with open(), and pumps turns with settle() before reading
 * model.view(). The tests cover how live offers seed the offer settings, how the target plan and
 * its territories shape the rows, and how suggestions are dropped on a strategy change. They also
 * check that undo snapshots restore the intro settings. GatedAppleClient can hold the live offers
 * back until a Completer fires, so ordering against the price ladder can be tested. close()
 * destroys the controller between cases so that each open starts fresh.
 */
#include "state/pricing_editor/intro_offer_model.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../pricing_scope_fixture.h"
#include "../state_test_support.h"
#include "logic/pricing_editor/editor_restore_plan.h"
#include "services/support/completer.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_editor/editor_ui.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "state/pricing_options_notifier.h"
#include "state/state_cell.h"

namespace ferrolin {
namespace {

// The page's waits; this model's tests ask none of them.
class QuietEditorUi : public EditorUi {
public:
    QCoro::Task<std::optional<std::string>> pickPricePoint(PricePointSheetRequest) override { co_return std::nullopt; }
    QCoro::Task<std::optional<double>> editGooglePrice(GooglePriceDialogRequest) override { co_return std::nullopt; }
    void showExplanation(const ExplanationSheetRequest&) override { }
    void revealCountries() override { }
    void showMessage(const UserText&) override { }
    QCoro::Task<bool> showPricingReview(PricingReviewRequest) override { co_return false; }
};

// The subscription and the in-app purchase share every field but the id and type, so each can be
// cached and opened separately.
PricingEntity appleProduct(EntityType type)
{
    return PricingEntity{.id = type == EntityType::subscription ? "com.acme|subscription|6450002"
                                                                : "com.acme|inAppPurchase|6450009",
                         .name = "Pro Monthly",
                         .type = type,
                         .platform = StorePlatform::apple,
                         .storeProductId = "pro.monthly",
                         .storeResourceId = "6450002",
                         .connectionId = "c1",
                         .connectionLabel = "Acme"};
}

PricingEntity googleSubscription()
{
    return PricingEntity{.id = "com.acme|subscription|pro|monthly",
                         .name = "Pro Plan",
                         .type = EntityType::subscription,
                         .platform = StorePlatform::google,
                         .storeProductId = "pro",
                         .basePlanId = "monthly",
                         .connectionId = "g1",
                         .connectionLabel = "Acme Play"};
}

// Builds a pay-as-you-go USD offer of two periods whose id is derived from the territory, so
// offers for different territories never share an id. The target plan defaults to UPFRONT.
AppleIntroductoryOffer offer(std::string territory, std::string duration, DateTime start, double price = 0.99,
                             std::string plan = "UPFRONT")
{
    return AppleIntroductoryOffer{.id = "offer-" + territory,
                                  .territory = std::move(territory),
                                  .currency = "USD",
                                  .customerPrice = price,
                                  .offerMode = "PAY_AS_YOU_GO",
                                  .duration = std::move(duration),
                                  .numberOfPeriods = 2,
                                  .pricePointId = "pp",
                                  .targetSubscriptionPlanType = std::move(plan),
                                  .startDate = start,
                                  .endDate = std::nullopt};
}

std::vector<std::string> rowCodes(const IntroOfferView& view)
{
    std::vector<std::string> codes;
    for (const IntroTerritoryRow& row : view.rows) {
        codes.push_back(row.iso3);
    }
    return codes;
}

// While `offersArrive` is set and not completed, the live offers wait for it, as they wait for
// the network.
class GatedAppleClient : public FakeAppleClient {
public:
    // Only the offers fetch is gated; other calls go straight to the fake client.
    QCoro::Task<std::vector<AppleIntroductoryOffer>> fetchIntroductoryOffers(PricingEntity entity) override
    {
        if (offersArrive) {
            // The completer is copied out of the optional before awaiting, so the wait does not
            // depend on the member, which a test resets afterwards.
            const Completer<bool> gate = *offersArrive;
            co_await gate.result();
        }
        co_return co_await FakeAppleClient::fetchIntroductoryOffers(std::move(entity));
    }

    std::optional<Completer<bool>> offersArrive;
};

class IntroOfferModelTest : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        // The base fixture's Apple client becomes the gated one, so tests can both set canned data
        // and hold the offers back.
        apple = gated;
        AppScope::Overrides given = overrides();
        // Each rate answer takes an event-loop turn, so a computation can be overtaken.
        given.httpClientFactory = [this] {
            auto http = std::make_unique<FakeHttpClient>();
            http->setHandler([this](const HttpRequest&) { return ratesAnswer(); });
            // The 10 ms latency keeps a rate answer pending across turns, so suggestionsComputing
            // can be observed and a strategy change can overtake a computation.
            http->setLatency(std::chrono::milliseconds(10));
            return http;
        };
        scope_ = std::make_unique<AppScope>(std::move(given));
        CustomStrategiesController& strategies = scope_->customStrategiesProvider();
        // The editor needs the custom strategies loaded first; the assertion fails if the turn
        // runner gives up while they are still loading.
        ASSERT_TRUE(test::runTurnsWhile([&strategies] { return strategies.state().isLoading(); }));
        // The controller looks products up by id, so all three products are cached before any test
        // opens one.
        database->cachePricingEntities(
            {appleProduct(EntityType::subscription), appleProduct(EntityType::inAppPurchase)}, StorePlatform::apple);
        database->cachePricingEntities({googleSubscription()}, StorePlatform::google);
    }

    // Forty rounds, more than the resolver test uses, because opening the editor chains several
    // store and rate loads, each with latency.
    static void settle()
    {
        for (int turn = 0; turn < 40; ++turn) {
            QCoreApplication::processEvents();
            test::runOneTurn();
        }
    }

    IntroOfferModel& open(const PricingEntity& entity)
    {
        // A new controller replaces any earlier one. The returned reference lives inside it and is
        // only valid until the next open() or close().
        controller_ = std::make_unique<PricingEditorController>(*scope_, ui_, entity.id, "");
        settle();
        return controller_->introOffers();
    }

    // The page goes; its product's store data is let go with it.
    void close()
    {
        controller_.reset();
        settle();
    }

    // The live offers and availabilities are read again, as after a refresh of the product.
    void reloadStoreData(const PricingEntity& entity)
    {
        // Invalidating both watched providers makes the controller re-read offers and
        // availabilities from the fake client as it stands now.
        scope_->productAppleIntroductoryOffersProvider().watch(entity)->invalidate();
        scope_->productApplePlanAvailabilitiesProvider().watch(entity)->invalidate();
        settle();
    }

    std::shared_ptr<GatedAppleClient> gated = std::make_shared<GatedAppleClient>();
    std::unique_ptr<AppScope> scope_;
    QuietEditorUi ui_;
    std::unique_ptr<PricingEditorController> controller_;
};

TEST_F(IntroOfferModelTest, WithoutLiveOffersAOneWeekFreeTrialIsSeededAndTheTileInvitesTheFirstOffer)
{
    // With no canned offers the fetch returns none, so the model seeds its own defaults.
    IntroOfferModel& model = open(appleProduct(EntityType::subscription));

    const IntroOfferView& view = model.view();
    ASSERT_TRUE(view.available);
    EXPECT_EQ(view.offersLoad, IntroOffersLoad::loaded);
    EXPECT_EQ(view.state.introductoryOfferMode, "FREE_TRIAL");
    EXPECT_EQ(view.state.introductoryOfferDuration, "ONE_WEEK");
    EXPECT_EQ(view.state.introductoryOfferPeriods, 1);
    // introSeedApplied records that the defaults came from seeding, not from the user or live
    // offers.
    EXPECT_TRUE(view.state.introSeedApplied);
    EXPECT_EQ(view.modeTileSubtitle.key, "feature_ux.pricing_editor.create_first_offer");
    EXPECT_EQ(view.summary.territoriesLine.key, "feature_ux.pricing_editor.no_current_intro");
}

TEST_F(IntroOfferModelTest, LiveOffersSeedTheFirstOfferAndDifferOnlyBySettingsOrCalendarDay)
{
    const DateTime morning = DateTime::utc(2025, 3, 1, 16);         // 08:00 in California
    const DateTime lateEvening = DateTime::utc(2025, 3, 2, 7, 30);  // 23:30 there, the same day
    struct Case {
        const char* name;
        std::string secondDuration;
        const char* pillKey;
    };
    // Both cases share the USA offer, so the seed is the same; only the pill tells apart equal
    // settings from a differing duration.
    const std::vector<Case> cases{
        {"same settings, other time of day", "ONE_MONTH", "feature_ux.pricing_editor.live_configuration"},
        {"another duration", "TWO_MONTHS", "feature_ux.pricing_editor.mixed_live_configuration"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        apple->introductoryOffers
            = {offer("USA", "ONE_MONTH", morning), offer("FRA", each.secondDuration, lateEvening)};
        IntroOfferModel& model = open(appleProduct(EntityType::subscription));

        const IntroOfferView& view = model.view();
        // The seed copies the helper's pay-as-you-go mode and two periods, and the USA offer's
        // ONE_MONTH duration.
        EXPECT_EQ(view.state.introductoryOfferMode, "PAY_AS_YOU_GO");
        EXPECT_EQ(view.state.introductoryOfferDuration, "ONE_MONTH");
        EXPECT_EQ(view.state.introductoryOfferPeriods, 2);
        EXPECT_EQ(view.summary.pill.key, each.pillKey);
        EXPECT_EQ(view.modeTileSubtitle,
                  (UserText{"feature_ux.pricing_editor.configured_territories", {{"count", "2"}}}));
        // Closing lets the next case open a fresh controller that reads the newly set offers.
        close();
    }
}

// The offer base price starts at the US offer's price even when the offers arrive after the
// ladder; without a US offer it is the standard base point.
TEST_F(IntroOfferModelTest, TheOfferBasePriceStartsAtTheUsOffersPriceOnceTheOffersArrive)
{
    struct Case {
        const char* name;
        std::vector<AppleIntroductoryOffer> offers;
        std::optional<double> basePrice;  // none: the standard base point
    };
    const DateTime start = DateTime::utc(2025, 3, 1, 16);
    const std::vector<Case> cases{
        {"a US offer", {offer("FRA", "ONE_MONTH", start, 0.99), offer("USA", "ONE_MONTH", start, 1.99)}, 1.99},
        {"no US offer", {offer("FRA", "ONE_MONTH", start, 0.99)}, std::nullopt},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        apple->introductoryOffers = each.offers;
        const Completer<bool> arrive;
        // The gate holds the offers back, so the ladder loads first and the base price must be
        // chosen once they arrive.
        gated->offersArrive = arrive;
        IntroOfferModel& model = open(appleProduct(EntityType::subscription));
        ASSERT_FALSE(controller_->view().baseLadder.empty());
        // No base point is chosen while the offers are still pending.
        EXPECT_TRUE(model.view().state.introBasePricePointId.empty());

        arrive.complete(true);
        settle();

        const std::string& chosen = model.view().state.introBasePricePointId;
        const std::vector<ApplePricePoint>& ladder = controller_->view().baseLadder;
        // Ladder points are matched by the string form of their id against the chosen id.
        const auto point = std::ranges::find(ladder, chosen, [](const ApplePricePoint& p) { return p.id.str(); });
        ASSERT_NE(point, ladder.end()) << chosen;
        if (each.basePrice) {
            EXPECT_DOUBLE_EQ(point->customerPrice, *each.basePrice);
        } else {
            // Without a US offer, the chosen point is the controller's effective base point.
            EXPECT_EQ(std::optional<std::string>(chosen), controller_->view().effectiveBasePricePointId);
        }
        // The gate is cleared so that a later fetch, once this case closes, is not held back.
        gated->offersArrive.reset();
        close();
    }
}

TEST_F(IntroOfferModelTest, TheTargetPlanFollowsTheAvailabilitiesAndItsTerritoriesFilterTheRows)
{
    const PricingEntity entity = appleProduct(EntityType::subscription);
    apple->planAvailabilities = {{.planType = "MONTHLY", .territories = {"USA", "FRA"}}};
    apple->introductoryOffers = {offer("USA", "ONE_MONTH", DateTime::utc(2025, 3, 1, 16), 0.99, "MONTHLY")};
    IntroOfferModel& model = open(entity);
    // The plan types come from the availabilities, with UPFRONT added.
    EXPECT_EQ(model.view().availablePlanTypes, (std::vector<std::string>{"MONTHLY", "UPFRONT"}));

    model.setTargetPlanType("MONTHLY");
    settle();
    // Only the monthly plan's territories become rows.
    EXPECT_EQ(rowCodes(model.view()), (std::vector<std::string>{"FRA", "USA"}));
    EXPECT_EQ(model.view().state.introductoryOfferDuration, "ONE_MONTH");  // seeded from the plan's offer
    model.pickBasePricePoint("usa-1_99");
    // Asking for corrected prices turns suggestions on; they are ready once the rates arrive.
    model.correctIntroPrices();
    settle();
    ASSERT_TRUE(model.view().suggestions.has_value());

    // The monthly plan goes away: back to up front, with nothing of the monthly plan left.
    apple->planAvailabilities = {};
    // With the availabilities emptied, the chosen monthly plan no longer exists.
    reloadStoreData(entity);
    const IntroOfferView& view = model.view();
    EXPECT_EQ(view.state.introductoryTargetPlanType, "UPFRONT");
    // Overrides and suggestions made for the vanished plan are cleared rather than carried over to
    // the up-front plan.
    EXPECT_TRUE(view.state.introOverrides.empty());
    EXPECT_FALSE(view.state.introSuggestionsEnabled);
    EXPECT_FALSE(view.suggestions.has_value());
    // Seeded again: the up-front plan has no offers.
    EXPECT_TRUE(view.state.introSeedApplied);
    EXPECT_EQ(view.state.introductoryOfferDuration, "ONE_WEEK");
    // With no plan territories, no row is filtered out.
    EXPECT_FALSE(view.planTerritories.has_value());
}

TEST_F(IntroOfferModelTest, OtherProductsHaveNoModeAndReadNoOffers)
{
    // An Apple in-app purchase and a Google subscription are the cases where intro offers do not
    // apply.
    const std::vector<PricingEntity> products{appleProduct(EntityType::inAppPurchase), googleSubscription()};
    for (const PricingEntity& product : products) {
        SCOPED_TRACE(product.id);
        IntroOfferModel& model = open(product);
        // The request for introductory mode is ignored, so the model stays in standard mode and
        // has no offer to write.
        model.setMode(PricingEditorMode::introductory);
        settle();
        EXPECT_FALSE(model.view().available);
        EXPECT_EQ(model.view().mode, PricingEditorMode::standard);
        EXPECT_FALSE(model.isIntroMode());
        EXPECT_FALSE(model.pendingOfferWrite().has_value());
        close();
    }
    // Across both products the Apple offer and availability endpoints were never called.
    EXPECT_EQ(apple->calls("fetchIntroductoryOffers"), 0);
    EXPECT_EQ(apple->calls("fetchSubscriptionPlanAvailabilities"), 0);
}

TEST_F(IntroOfferModelTest, ASuggestionComputedForAnEarlierStrategyIsDroppedAndSuggestionsGoOff)
{
    // ratesFail makes the base fixture's rate answer fail, so nothing is cached and the later
    // computation must fetch rates over the latency.
    ratesFail = true;  // no rates are kept while the page opens
    IntroOfferModel& model = open(appleProduct(EntityType::subscription));
    ratesFail = false;
    ASSERT_FALSE(model.view().state.introBasePricePointId.empty());
    // Without an offer or a choice the cells invite the user to set one.
    ASSERT_FALSE(model.view().rows.empty());
    // The first row's cell shows the set-offer placeholder because it has neither a live offer nor
    // an override.
    EXPECT_EQ(introOfferCellTexts(model.view().rows.front().cell).placeholderKey,
              std::optional<std::string>("pricing_editor.buttons.set_offer"));

    // The rates are still loading when the strategy changes.
    model.correctIntroPrices();
    // The rate fetch is pending, so the computation is still running when the strategy changes.
    ASSERT_TRUE(model.view().suggestionsComputing);
    model.setStrategy("bigmac");
    settle();
    // Changing the strategy mid-computation discards the stale result and turns suggestions off
    // instead of showing prices for the old strategy.
    EXPECT_FALSE(model.view().state.introSuggestionsEnabled);
    EXPECT_FALSE(model.view().suggestions.has_value());
    EXPECT_FALSE(model.view().suggestionsComputing);
    EXPECT_FALSE(model.view().summary.suggestionsReady.has_value());

    // Asking again under the new strategy, now with working rates, yields suggestions and a ready
    // summary.
    model.correctIntroPrices();
    settle();
    ASSERT_TRUE(model.view().suggestions.has_value());
    EXPECT_TRUE(model.view().summary.suggestionsReady.has_value());
}

TEST_F(IntroOfferModelTest, UndoOfASettingsChangeRestoresTheCapturedIntroSettingsWithSuggestionsOff)
{
    IntroOfferModel& model = open(appleProduct(EntityType::subscription));
    model.setMode(PricingEditorMode::introductory);
    model.setStrategy("nearest");
    model.setMinimum(1.5);
    model.setOfferPeriods(3);
    settle();
    PricingEditSnapshot captured;
    captured.options = scope_->pricingOptionsProvider().get();
    // captureInto writes the editor mode, the intro strategy, the periods and the intro options
    // into the snapshot.
    model.captureInto(captured);
    EXPECT_EQ(captured.editorMode, PricingEditorMode::introductory);
    EXPECT_EQ(captured.strategyKey, "nearest");
    // The nearest strategy is recorded in the options as useNearestRank.
    EXPECT_TRUE(captured.options.useNearestRank);
    EXPECT_DOUBLE_EQ(captured.options.minBasePrice, 1.5);
    EXPECT_EQ(captured.options.basePricePointId, model.view().state.introBasePricePointId);
    EXPECT_EQ(captured.introductoryOfferPeriods, std::optional(3));

    // These changes after the capture are what the restore must undo.
    model.setStrategy("ppp");
    model.setOfferPeriods(6);
    model.correctIntroPrices();
    settle();
    ASSERT_TRUE(model.view().state.introSuggestionsEnabled);

    // An empty third argument restores the snapshot on Apple with nothing else passed in.
    model.restore(editorRestorePlan(captured, StorePlatform::apple, {}));
    settle();
    const IntroOfferState& state = model.view().state;
    EXPECT_EQ(state.introStrategyKey, "nearest");
    EXPECT_DOUBLE_EQ(state.introMinimumPrice, 1.5);
    EXPECT_EQ(state.introductoryOfferPeriods, 3);
    // Suggestions are off after the restore even though they were on just before it.
    EXPECT_FALSE(state.introSuggestionsEnabled);
    EXPECT_FALSE(model.view().suggestions.has_value());
    EXPECT_EQ(model.view().mode, PricingEditorMode::introductory);
    // The mode's own strategy never reaches the process-wide choice.
    EXPECT_EQ(scope_->selectedStrategyKeyProvider().get(), "ppp");
}

TEST_F(IntroOfferModelTest, RestoringAnotherPlanKeepsTheRestoredOverridesAndSettings)
{
    apple->planAvailabilities = {{.planType = "MONTHLY", .territories = {"USA", "FRA"}}};
    IntroOfferModel& model = open(appleProduct(EntityType::subscription));
    model.setMode(PricingEditorMode::introductory);
    settle();
    PricingEditSnapshot snapshot;
    snapshot.options = scope_->pricingOptionsProvider().get();
    model.captureInto(snapshot);
    // The snapshot is edited to another plan with its own duration and a FRA override, as if
    // captured under that plan.
    snapshot.introductoryTargetPlanType = "MONTHLY";
    snapshot.introductoryOfferDuration = "ONE_MONTH";
    snapshot.overridesByIso3 = {{"FRA", ApplePricePoint{.id = "fra-1_19", .customerPrice = 1.19}}};

    model.restore(editorRestorePlan(snapshot, StorePlatform::apple, {}));
    settle();
    const IntroOfferState& state = model.view().state;
    EXPECT_EQ(state.introductoryTargetPlanType, "MONTHLY");
    // The restored duration survives; the plan change does not trigger a reseed over it.
    EXPECT_EQ(state.introductoryOfferDuration, "ONE_MONTH");  // not seeded over
    // Unlike the plan loss above, this plan change keeps the restored overrides.
    EXPECT_EQ(state.introOverrides, (std::map<std::string, std::string>{{"FRA", "fra-1_19"}}));
    // The override also reaches the pending offer write, so it would be saved.
    EXPECT_EQ(model.pendingOfferWrite()->offerPrices, (std::map<std::string, std::string>{{"FRA", "fra-1_19"}}));
}

TEST_F(IntroOfferModelTest, OffersThatFailToLoadAreShownAndSeedNothing)
{
    // failWith makes the fake Apple client's fetches throw, so the availability load fails too.
    apple->failWith(std::make_exception_ptr(std::runtime_error("offers unreadable")));
    IntroOfferModel& model = open(appleProduct(EntityType::subscription));

    const IntroOfferView& view = model.view();
    ASSERT_TRUE(view.available);
    EXPECT_EQ(view.offersLoad, IntroOffersLoad::failed);
    ASSERT_TRUE(view.loadFailed.has_value());
    // Only the message key is compared, so the argument passed to build the expected text does not
    // matter.
    EXPECT_EQ(view.loadFailed->key, introLoadFailedText("x").key);
    EXPECT_FALSE(view.state.introSeedApplied);
    // A failed load produces no rows and no seed.
    EXPECT_TRUE(view.rows.empty());
    // Failed availabilities offer the up-front plan alone and hide no territory.
    EXPECT_EQ(view.availablePlanTypes, (std::vector<std::string>{"UPFRONT"}));
    EXPECT_FALSE(view.planTerritories.has_value());
}

}  // namespace
}  // namespace ferrolin
