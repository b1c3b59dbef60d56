/*
 * Exercises the pricing editor controller against an AppScope built from the PricingScopeTest
 * fixture, whose apple, google, database and assets doubles the tests script and inspect.
 * ScriptedEditorUi stands in for the page: it answers each wait (price sheet, Google dialog,
 * review) from a queue or a callback and records every request, so tests check what the controller
 * asked for as well as what it did. A test caches products per platform, opens a controller, and
 * pumps the event loop with settle() before asserting on view(), workingState(), the shared
 * options or the store writes. Derived fixtures add a fixed clock, a message sink with review
 * coroutines, a manual sleeper for debounced history and autosave, and a temporary ladder folder.
 */
#include "state/pricing_editor/pricing_editor_controller.h"

#include <QCoreApplication>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/scoped_time_zone.h"
#include "../pricing_scope_fixture.h"
#include "../state_test_support.h"
#include "data/local_assets/local_asset_repository.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "logic/pricing_editor/editor_restore_plan.h"
#include "logic/pricing_editor/editor_snapshot.h"
#include "logic/us_pacific_calendar.h"
#include "models/dashboard_snapshot.h"
#include "models/pricing_draft.h"
#include "models/pricing_entity_key.h"
#include "services/progress_service.h"
#include "services/support/completer.h"
#include "services/support/safe_error_service.h"
#include "state/custom_strategies_controller.h"
#include "state/dashboard_state.h"
#include "state/pricing_edit_history_controller.h"
#include "state/pricing_editor/editor_store_writer.h"
#include "state/pricing_editor/editor_ui.h"
#include "state/pricing_editor/review_sheet_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_options_notifier.h"
#include "state/state_cell.h"
#include "support/core_test_support.h"

namespace ferrolin {
namespace {

// The page's waits, answered from queues; what the controller asked is kept.
class ScriptedEditorUi : public EditorUi {
public:
    // Records the request first, so it is counted even when nothing is queued. It then answers
    // with the front of pickAnswers. An empty queue gives std::nullopt, the same answer as an
    // explicit std::nullopt in the queue.
    QCoro::Task<std::optional<std::string>> pickPricePoint(PricePointSheetRequest request) override
    {
        sheets.push_back(std::move(request));
        std::optional<std::string> answer;
        if (!pickAnswers.empty()) {
            answer = pickAnswers.front();
            pickAnswers.pop_front();
        }
        co_return answer;
    }
    // Follows the same pattern as pickPricePoint: the request is appended to dialogs, then the
    // front of priceAnswers is taken. An empty queue answers std::nullopt.
    QCoro::Task<std::optional<double>> editGooglePrice(GooglePriceDialogRequest request) override
    {
        dialogs.push_back(std::move(request));
        std::optional<double> answer;
        if (!priceAnswers.empty()) {
            answer = priceAnswers.front();
            priceAnswers.pop_front();
        }
        co_return answer;
    }
    // Copies the request, so tests can read it after the controller's own value is gone.
    void showExplanation(const ExplanationSheetRequest& request) override { explanations.push_back(request); }
    // Only counts calls. The correctPrices test expects exactly one reveal per correction.
    void revealCountries() override { ++reveals; }
    void showMessage(const UserText& message) override { messages.push_back(message); }
    // The set and context are stored before onReview runs, so a review counts as shown even when
    // its callback never confirms. Without a callback every review answers false, and
    // reviewAndApply then reports false.
    QCoro::Task<bool> showPricingReview(PricingReviewRequest request) override
    {
        reviews.push_back(request.set);
        contexts.push_back(request.context);
        if (onReview) {
            co_return co_await onReview(std::move(request));
        }
        co_return false;
    }

    // Decides each review's outcome. Tests install coroutines that validate, fix, stall or edit.
    // The final loop of the sheet-lifetime test clears it, so a later review cannot reach a
    // finished iteration's locals.
    std::function<QCoro::Task<bool>(PricingReviewRequest)> onReview;
    // reviews and contexts grow together, one element per review shown, so the same index pairs a
    // set with its context. Both accumulate across every controller a test opens.
    std::vector<PricingChangeSet> reviews;
    std::vector<PricingReviewContext> contexts;

    // Consumed front first, one answer per sheet the controller actually shows. An answer left
    // over stays queued until a test reassigns the deque.
    std::deque<std::optional<std::string>> pickAnswers;
    std::deque<std::optional<double>> priceAnswers;
    std::vector<PricePointSheetRequest> sheets;
    std::vector<GooglePriceDialogRequest> dialogs;
    std::vector<ExplanationSheetRequest> explanations;
    std::vector<UserText> messages;
    // Number of revealCountries calls.
    int reveals = 0;
};

// The default Apple product most tests open. The id and connection can be overridden, as the page
// test does with "e1", while name, resource and connection label stay fixed.
PricingEntity appleSubscription(std::string id = "com.acme|subscription|6450002", std::string connection = "c1")
{
    return PricingEntity{.id = std::move(id),
                         .name = "Pro Monthly",
                         .type = EntityType::subscription,
                         .platform = StorePlatform::apple,
                         .storeProductId = "pro.monthly",
                         .storeResourceId = "6450002",
                         .connectionId = std::move(connection),
                         .connectionLabel = "Acme"};
}

// Shares the Apple subscription's connection but has its own id, type and storeResourceId, so both
// can be cached together as distinct products. Its ladder's ids start "nr-", as the base-point
// tests expect.
PricingEntity nonRenewing()
{
    PricingEntity entity = appleSubscription("com.acme|nonRenewingSubscription|6450003");
    entity.name = "Season Pass";
    entity.type = EntityType::nonRenewingSubscription;
    entity.storeResourceId = "6450003";
    return entity;
}

// Identified by storeProductId plus basePlanId, with no storeResourceId, on connection "g1".
// Google store prices in the tests use two-letter codes ("FR"), while rows and overrides are keyed
// by three-letter ones ("FRA").
PricingEntity googleSubscription()
{
    return PricingEntity{.id = "com.acme|subscription|pro|monthly",
                         .name = "Pro Plan (Yearly)",
                         .type = EntityType::subscription,
                         .platform = StorePlatform::google,
                         .storeProductId = "pro",
                         .basePlanId = "monthly",
                         .connectionId = "g1",
                         .connectionLabel = "Acme Play"};
}

// Builds a StorePrice. Apple tests pass three-letter territory codes and Google tests two-letter
// ones, exactly as each store double returns them.
StorePrice price(std::string territory, std::string currency, double amount)
{
    return StorePrice{.territoryCode = std::move(territory), .currencyCode = std::move(currency), .amount = amount};
}

// Returns the iso3 codes of the visible rows in display order, so tests can compare ordering and
// search filtering with a single vector.
std::vector<std::string> codes(const PricingEditorView& view)
{
    std::vector<std::string> result;
    for (const StandardTerritoryRow& row : view.territoryList.rows) {
        result.push_back(row.iso3);
    }
    return result;
}

// Returns a reference into the given view's rows. It throws StateError instead of returning a
// dangling or empty row, so a missing territory fails the test with a message naming it.
const StandardTerritoryRow& row(const PricingEditorView& view, const std::string& iso3)
{
    for (const StandardTerritoryRow& candidate : view.territoryList.rows) {
        if (candidate.iso3 == iso3) {
            return candidate;
        }
    }
    throw StateError("no row " + iso3);
}

// The shared fixture: protected members set before SetUp choose the clock, ladder folder, sleeper
// and drafts clock of the AppScope that SetUp builds.
class PricingEditorControllerTest : public test::PricingScopeTest {
protected:
    // Copies the base fixture's overrides and always passes pricingNow_ and ladderFolder_, even
    // when they are empty. sleeper_ and dashboardNow_ are passed only when set, so the base
    // overrides keep their own values otherwise. Derived fixtures assign the members before
    // calling this, and loop tests call it again to rebuild scope_ with a new clock, replacing the
    // previous scope.
    void SetUp() override
    {
        AppScope::Overrides given = overrides();
        given.pricingNow = pricingNow_;
        given.ladderFolder = ladderFolder_;
        if (sleeper_) {
            given.sleeper = sleeper_;
        }
        if (dashboardNow_) {
            given.dashboardNow = dashboardNow_;
        }
        scope_ = std::make_unique<AppScope>(std::move(given));
        // The custom strategies settle first, so their load does not count as a computation.
        CustomStrategiesController& strategies = scope_->customStrategiesProvider();
        ASSERT_TRUE(test::runTurnsWhile([&strategies] { return strategies.state().isLoading(); }));
    }

    // Splits the entities by platform and calls cachePricingEntities once per platform on every
    // call, passing an empty vector for a platform none of the entities belongs to.
    void cache(const std::vector<PricingEntity>& entities)
    {
        for (const StorePlatform platform : {StorePlatform::apple, StorePlatform::google}) {
            std::vector<PricingEntity> ofPlatform;
            for (const PricingEntity& entity : entities) {
                if (entity.platform == platform) {
                    ofPlatform.push_back(entity);
                }
            }
            database->cachePricingEntities(ofPlatform, platform);
        }
    }

    // Reads, edits and replaces the shared options in one step, so any open controller is
    // notified. The picked-base test relies on this to see basePricePointPicked cleared.
    void setBaseCountry(const std::string& country)
    {
        PricingOptions options = scope_->pricingOptionsProvider().get();
        options.baseCountryCode = country;
        scope_->pricingOptionsProvider().replace(options);
    }

    // Runs the event loop until the loads, the computation and the deferred reactions are done.
    static void settle()
    {
        // A fixed forty rounds, each processing queued Qt events and then one task turn. A chain
        // of reactions needing more rounds would still be unfinished when the test asserts.
        for (int turn = 0; turn < 40; ++turn) {
            QCoreApplication::processEvents();
            test::runOneTurn();
        }
    }

    // Passes only entity.id to the controller; connectionId travels separately, and an empty one
    // matches any connection. The controller holds the fixture's scope and ui, so it must be
    // destroyed before them. Returning a unique_ptr lets tests close a page mid-test with reset().
    std::unique_ptr<PricingEditorController> open(const PricingEntity& entity, std::string connectionId = "")
    {
        auto controller = std::make_unique<PricingEditorController>(*scope_, ui, entity.id, std::move(connectionId));
        settle();
        return controller;
    }

    // A counter of computation requests. Tests compare it before and after an action to count how
    // many recomputations the action caused.
    [[nodiscard]] int trigger() const { return scope_->computeTriggerProvider().get(); }
    // The base price point stored in the shared options, not the page's effective one.
    [[nodiscard]] std::string basePointId() const { return scope_->pricingOptionsProvider().get().basePricePointId; }

    // The page's "today"; the system clock when none is given.
    std::shared_ptr<const Clock> pricingNow_;
    // Where the user's own price-point ladders are read from; none by default.
    std::optional<std::filesystem::path> ladderFolder_;
    // The scope's waits; the fixture's virtual sleeper when none is given.
    std::shared_ptr<Sleeper> sleeper_;
    // The drafts list's "now", which ends drafts older than 30 days; the system clock by default.
    std::shared_ptr<const Clock> dashboardNow_;
    // Replaced whenever SetUp runs again, which destroys the previous scope.
    std::unique_ptr<AppScope> scope_;
    // Shared by every controller a test opens, so recorded requests accumulate across pages. Tests
    // then read reviews.back() or clear messages when only later ones matter.
    ScriptedEditorUi ui;
};

TEST_F(PricingEditorControllerTest, PageShowsLoadingThenTheProductOrWhyNot)
{
    cache({appleSubscription("e1", "c1")});
    apple->currentPrices = {price("USA", "USD", 1.99)};

    // Constructed without settling, the catalogue load has not finished, so the first view must be
    // the loading page.
    PricingEditorController loading(*scope_, ui, "e1", "  ");
    EXPECT_EQ(loading.view().page, PricingEditorPage::loading);

    struct Case {
        const char* name;
        const char* connectionId;
        PricingEditorPage page;
        UserText message;
    };
    // Connection ids are compared after trimming: "  " counts as blank and " c1 " matches "c1".
    // Only a different connection ends on productNotFound, whose message takes no arguments.
    const Case cases[] = {
        {"a blank connection matches any", "  ", PricingEditorPage::editor, {}},
        {"the same connection", " c1 ", PricingEditorPage::editor, {}},
        {"another connection", "c2", PricingEditorPage::productNotFound, {.key = "product_not_found", .args = {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a new controller for "e1"; the one from the previous case is destroyed
        // when its loop iteration ends.
        const auto controller = open(appleSubscription("e1"), c.connectionId);
        EXPECT_EQ(controller->view().page, c.page);
        EXPECT_EQ(controller->view().errorMessage, c.message);
    }

    // A catalogue that failed names the sanitised code, never the raw text.
    const std::exception_ptr failure
        = std::make_exception_ptr(StateError("HTTP 401 for https://api.example/v1 token=abc"));
    // The lookup is a free function and is tested on an error value directly, with no controller
    // and a blank connection.
    const PricingEditorCatalogueLookup failed
        = lookUpEditorEntity(AsyncValue<std::vector<PricingEntity>>::error(failure), "e1", "");
    EXPECT_EQ(failed.page, PricingEditorPage::catalogueFailed);
    EXPECT_EQ(
        failed.errorMessage,
        (UserText{.key = "failed_to_load_product", .args = {{"error", SafeErrorService::sanitize(failure).code}}}));
    // The message carries only the sanitised code, so no part of the raw error, such as its token,
    // can reach the page.
    EXPECT_EQ(failed.errorMessage.args.at("error").find("token"), std::string::npos);
}

TEST_F(PricingEditorControllerTest, PageKeepsOverridesAcrossAStorePriceReload)
{
    const PricingEntity entity = appleSubscription();
    cache({entity});
    apple->currentPrices = {price("USA", "USD", 1.99), price("FRA", "EUR", 1.99)};
    const auto controller = open(entity);
    ASSERT_EQ(controller->view().page, PricingEditorPage::editor);

    // The queued id is the user's choice in the sheet and becomes the FRA manual override.
    ui.pickAnswers = {"fra-2_49"};
    waitFor(controller->openPriceSheet("FRA"));
    ASSERT_EQ(ui.sheets.size(), 1u);
    // The sheet starts on the ladder point equal to France's store price of 1.99 and is in the
    // territory's currency.
    EXPECT_EQ(ui.sheets[0].preselectedPointId, "fra-1_99");
    EXPECT_EQ(ui.sheets[0].currencyCode, "EUR");

    // Invalidating the product's store prices forces a second fetch while the page stays open.
    scope_->productStorePricesProvider().find(entity)->invalidate();
    settle();

    EXPECT_EQ(controller->view().page, PricingEditorPage::editor);
    EXPECT_EQ(controller->workingState().manualOverrides.at("FRA"), "fra-2_49");
    const ApplePriceCell& cell = *row(controller->view(), "FRA").appleCell;
    EXPECT_DOUBLE_EQ(cell.newPrice, 2.49);
    EXPECT_TRUE(cell.changed);
    // Two fetches: the one made on opening and the reload. This proves the override survived a
    // real refetch and not a cached view.
    EXPECT_EQ(apple->calls("fetchCurrentPricesOrFail"), 2);
}

TEST_F(PricingEditorControllerTest, BaseCountryChoosesItsLadderAndCurrency)
{
    cache({appleSubscription()});
    struct Case {
        const char* country;
        std::string iso3;
        std::string currency;
        std::size_t ladderSize;
    };
    // "fr" is upper-cased to FRA with euros and a ladder of five points. An unknown "XX" is kept
    // as the code, falls back to dollars, and gets no ladder, so there is no base territory
    // either.
    const Case cases[] = {{"US", "USA", "USD", 5}, {"fr", "FRA", "EUR", 5}, {"XX", "XX", "USD", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        setBaseCountry(c.country);
        const auto controller = open(appleSubscription());
        EXPECT_EQ(controller->view().baseIso3, c.iso3);
        EXPECT_EQ(controller->view().baseCurrency, c.currency);
        EXPECT_EQ(controller->view().baseLadder.size(), c.ladderSize);
        EXPECT_EQ(controller->view().baseTerritory.has_value(), c.ladderSize > 0);
    }
}

TEST_F(PricingEditorControllerTest, BasePointFollowsTheUsStorePriceWithinHalfACentOnce)
{
    cache({nonRenewing()});
    apple->currentPrices = {price("USA", "USD", 4.994)};
    int optionChanges = 0;
    // Counts every notification of the shared options during opening. The test expects one, the
    // alignment of the base point.
    QObject::connect(&scope_->pricingOptionsProvider(), &Observable::changed, [&optionChanges] { ++optionChanges; });

    const auto controller = open(nonRenewing());

    // 4.994 lies 0.004 from the 4.99 point, which is within half a cent, so that point is chosen.
    // It is written to the options once and triggers one computation.
    EXPECT_EQ(basePointId(), "nr-usa-4_99");
    EXPECT_EQ(optionChanges, 1);
    EXPECT_EQ(trigger(), 1);
    EXPECT_EQ(controller->view().effectiveBasePricePointId, "nr-usa-4_99");
}

TEST_F(PricingEditorControllerTest, BasePointTriesTheBaseCountrysPriceWhenTheUsPriceIsNotClose)
{
    cache({appleSubscription()});
    setBaseCountry("FR");
    // The US price 1.996 lies 0.006 from 1.99, more than half a cent, so the US price selects
    // nothing. The French price of 1.79 matches a French point exactly, and that point becomes the
    // base.
    apple->currentPrices = {price("USA", "USD", 1.996), price("FRA", "EUR", 1.79)};

    const auto controller = open(appleSubscription());

    EXPECT_EQ(basePointId(), "fra-1_79");
    EXPECT_EQ(trigger(), 1);
}

TEST_F(PricingEditorControllerTest, BasePointPickedByTheUserSurvivesAReloadUntilTheBaseCountryChanges)
{
    const PricingEntity entity = appleSubscription();
    cache({entity});
    apple->currentPrices = {price("USA", "USD", 1.99)};
    const auto controller = open(entity);
    ASSERT_EQ(basePointId(), "usa-1_99");

    // A user pick sets basePricePointPicked, which keeps the automatic alignment from moving the
    // point back to usa-1_99 after the reload.
    controller->pickBasePricePoint("usa-2_99");
    settle();
    scope_->productStorePricesProvider().find(entity)->invalidate();
    settle();
    EXPECT_EQ(basePointId(), "usa-2_99");
    EXPECT_TRUE(controller->workingState().basePricePointPicked);

    // Changing the base country clears the picked flag, so alignment may choose a point in the new
    // country's ladder.
    setBaseCountry("CA");
    settle();
    EXPECT_FALSE(controller->workingState().basePricePointPicked);
}

TEST_F(PricingEditorControllerTest, SecondProductRepairsAForeignBasePointAndNeverShowsTheFirstProductsRows)
{
    cache({appleSubscription(), nonRenewing()});
    apple->currentPricesById
        = {{appleSubscription().id, {price("USA", "USD", 1.99)}}, {nonRenewing().id, {price("USA", "USD", 7.77)}}};
    // The first page computes with base usa-1_99 and keeps a copy of its rows, to prove they never
    // appear on the second page.
    auto first = open(appleSubscription());
    first->correctPrices();
    settle();
    ASSERT_EQ(basePointId(), "usa-1_99");
    ASSERT_TRUE(first->computation().has_value());
    const PricingComputation firstRows = *first->computation();
    const int triggerBefore = trigger();

    // The first page closes and the second opens in the same turn: the shared computation still
    // holds the first product's rows.
    first.reset();
    // Built on the stack right after the reset, with no settle in between, so the second page
    // starts while the shared computation still holds the first product's rows.
    PricingEditorController second(*scope_, ui, nonRenewing().id, "");
    // The first entry is the computation visible at construction, before any event has run. Each
    // later change of the page appends the value it then exposes.
    std::vector<std::optional<PricingComputation>> seen{second.computation()};
    QObject::connect(&second, &Observable::changed, [&] { seen.push_back(second.computation()); });
    settle();

    EXPECT_EQ(basePointId(), "nr-usa-4_99");
    EXPECT_EQ(second.view().effectiveBasePricePointId, "nr-usa-4_99");
    // The foreign base point is replaced by nr-usa-4_99 without any new computation request.
    EXPECT_EQ(trigger(), triggerBefore);
    // Not one value the second page ever exposed may equal the first product's rows, including the
    // value at construction.
    for (const std::optional<PricingComputation>& computation : seen) {
        EXPECT_NE(computation, firstRows);
    }
    ASSERT_TRUE(second.computation().has_value());
    EXPECT_EQ(computationRowFor(second.computation(), "USA")->newPricePoint->id, "nr-usa-4_99");
}

TEST_F(PricingEditorControllerTest, RowsPutTheUsFirstAndSearchNamesAndCodes)
{
    cache({appleSubscription()});
    setBaseCountry("DE");
    apple->currentPrices
        = {price("FRA", "EUR", 1.99), price("DEU", "EUR", 1.99), price("USA", "USD", 1.99), price("CAN", "CAD", 1.99)};
    const auto controller = open(appleSubscription());
    // Then by the names shown: Canada, France, Germany.
    EXPECT_EQ(codes(controller->view()), (std::vector<std::string>{"USA", "CAN", "FRA", "DEU"}));

    struct Case {
        const char* search;
        std::vector<std::string> codes;
    };
    // Search text is trimmed and compared without case, against names and codes. "an" matches
    // Canada, France and Germany but not United States. "deu" matches only the code. An empty
    // search shows every row in the usual order.
    const Case cases[]
        = {{" fRa ", {"FRA"}}, {"deu", {"DEU"}}, {"an", {"CAN", "FRA", "DEU"}}, {"", {"USA", "CAN", "FRA", "DEU"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        controller->setSearchText(c.search);
        EXPECT_EQ(codes(controller->view()), c.codes);
    }
}

TEST_F(PricingEditorControllerTest, CorrectPricesShowsComputedPricesWithExplanations)
{
    cache({appleSubscription()});
    apple->currentPrices = {price("USA", "USD", 1.99), price("FRA", "EUR", 2.49), price("ITA", "EUR", 2.99)};
    const auto controller = open(appleSubscription());
    ASSERT_TRUE(controller->computation().has_value());
    // The computation already exists before correctPrices, yet the list shows store prices until
    // the user corrects.
    const TerritoryPricing* computed = computationRowFor(controller->computation(), "FRA");
    ASSERT_NE(computed, nullptr);
    // The computed French price must differ from the store's 2.49, or the changed flag checked
    // below would prove nothing.
    ASSERT_NE(computed->newPricePoint->customerPrice, 2.49);

    const StandardTerritoryRow before = row(controller->view(), "FRA");
    EXPECT_FALSE(before.appleCell->changed);
    EXPECT_DOUBLE_EQ(before.appleCell->newPrice, 2.49);
    EXPECT_FALSE(before.explanationAvailable);
    const int triggerBefore = trigger();

    controller->correctPrices();
    settle();

    // Correcting advances to step 1, requests one computation and reveals the countries once.
    EXPECT_EQ(controller->workingState().stepIndex, 1);
    EXPECT_EQ(trigger(), triggerBefore + 1);
    EXPECT_EQ(ui.reveals, 1);
    const StandardTerritoryRow after = row(controller->view(), "FRA");
    EXPECT_TRUE(after.appleCell->changed);
    // After correcting, the French cell shows the computed price, is marked changed, and offers an
    // explanation.
    EXPECT_DOUBLE_EQ(after.appleCell->newPrice, computed->newPricePoint->customerPrice);
    EXPECT_TRUE(after.explanationAvailable);
    // A territory without a ladder shows its price but cannot be tapped.
    EXPECT_FALSE(row(controller->view(), "ITA").appleCell->tappable);

    // Synchronous: the request is recorded at once, with France's euro store price and a dollar
    // base currency.
    controller->showExplanation("FRA");
    ASSERT_EQ(ui.explanations.size(), 1u);
    EXPECT_EQ(ui.explanations[0].currencyCode, "EUR");
    EXPECT_DOUBLE_EQ(ui.explanations[0].currentStorePrice, 2.49);
    EXPECT_EQ(ui.explanations[0].explanation.baseCurrencyCode, "USD");

    // An override whose point left the ladder falls back to the computed price.
    ui.pickAnswers = {"fra-gone"};
    // "fra-gone" is not in France's ladder, so the override is kept but the cell shows the
    // computed price.
    waitFor(controller->openPriceSheet("FRA"));
    EXPECT_DOUBLE_EQ(row(controller->view(), "FRA").appleCell->newPrice, computed->newPricePoint->customerPrice);
}

TEST_F(PricingEditorControllerTest, StorePriceFailureAndAnEmptyListStandInForTheRows)
{
    cache({appleSubscription()});
    // From here on every store price fetch fails with this error until failWith(nullptr).
    apple->failWith(std::make_exception_ptr(StateError("HTTP 429 Too Many Requests")));
    const auto failed = open(appleSubscription());
    // A failed price load keeps the editor page. Only the territory list is replaced by an error
    // message carrying the sanitised code.
    EXPECT_EQ(failed->view().page, PricingEditorPage::editor);
    const PricingEditorTerritoryList& list = failed->view().territoryList;
    ASSERT_TRUE(list.message.has_value());
    EXPECT_EQ(list.message->key, "failed_to_load_current_prices");
    EXPECT_EQ(list.message->args.at("error"),
              SafeErrorService::sanitize(std::make_exception_ptr(StateError("HTTP 429 Too Many Requests"))).code);
    EXPECT_TRUE(list.messageIsError);
    EXPECT_TRUE(list.rows.empty());
    // No store price selects a base point: the cheapest stands in, which the page must not show
    // as the store's price.
    EXPECT_EQ(failed->view().effectiveBasePricePointId, "usa-0_99");
    EXPECT_TRUE(failed->view().storePricesFailed);
    // The review tells a territory whose price was not read from one the store holds none for.
    EXPECT_TRUE(failed->reviewContext().currentPricesUnread);

    // Reading again is the page's own action.
    apple->failWith(nullptr);
    // An empty list is not an error: the message changes to "no current prices", without the error
    // style, and both failure flags clear.
    apple->currentPrices = {};
    failed->reloadStorePrices();
    settle();
    EXPECT_EQ(failed->view().territoryList.message, (UserText{.key = "no_current_prices_available", .args = {}}));
    EXPECT_FALSE(failed->view().territoryList.messageIsError);
    EXPECT_FALSE(failed->view().storePricesFailed);
    EXPECT_FALSE(failed->reviewContext().currentPricesUnread);
}

TEST_F(PricingEditorControllerTest, GoogleCellsSuggestInTheStoreCurrencyAndStoreTypedPrices)
{
    cache({googleSubscription()});
    google->currentPrices = {price("US", "USD", 1.99), price("FR", "EUR", 2.49), price("CA", "EUR", 1.99)};
    const auto controller = open(googleSubscription());
    controller->correctPrices();
    settle();
    // Rate requests made up to here. The equalities below show that neither suggestion needed an
    // exchange rate.
    const int ratesAfterComputation = rateRequests;

    const PricingComputation& computation = *controller->computation();
    const TerritoryPricing& france = *computationRowFor(computation, "FRA");
    // France's row is in euros like its store price: suggested at once, no rate read.
    const GooglePriceCell fr = controller->view().territoryList.googleCells.at("FRA");
    // France's suggestion is the computed euro price itself.
    EXPECT_EQ(fr.suggestion, france.newPricePoint->customerPrice);
    EXPECT_EQ(rateRequests, ratesAfterComputation);
    // Canada is sold in euros: its row is priced in euros, as Google takes it, and suggested as
    // computed, with no conversion either.
    const TerritoryPricing& canada = *computationRowFor(computation, "CAN");
    ASSERT_EQ(canada.currencyCode, "EUR");
    const GooglePriceCell ca = controller->view().territoryList.googleCells.at("CAN");
    ASSERT_TRUE(ca.suggestion.has_value());
    EXPECT_DOUBLE_EQ(*ca.suggestion, canada.newPricePoint->customerPrice);
    EXPECT_EQ(rateRequests, ratesAfterComputation);
    // Canada's suggestion differs from its 1.99 store price, so the cell is marked changed.
    EXPECT_TRUE(ca.changed);

    // The two answers are consumed in order: 5.0 for France, and Canada's own suggestion for
    // Canada.
    ui.priceAnswers = {5.0, *ca.suggestion};
    waitFor(controller->editGooglePrice("FRA"));
    waitFor(controller->editGooglePrice("CAN"));
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[0].currencyCode, "EUR");
    // A typed price is stored as override text: 5.0 becomes "5.0", and the suggestion goes through
    // googlePriceOverrideText.
    EXPECT_EQ(controller->workingState().manualOverrides.at("FRA"), "5.0");
    EXPECT_EQ(controller->workingState().manualOverrides.at("CAN"), googlePriceOverrideText(*ca.suggestion));
    EXPECT_EQ(controller->view().territoryList.googleCells.at("FRA").typedPrice, 5.0);
}

TEST_F(PricingEditorControllerTest, GooglePriceDialogStartsAtTheStoresPrecision)
{
    cache({googleSubscription()});
    google->currentPrices = {price("US", "USD", 1.99), price("FR", "EUR", 2.49), price("JP", "JPY", 1200.0)};
    const auto controller = open(googleSubscription());
    settle();
    // Both dialogs are dismissed, so only their requests matter and no override is stored.
    ui.priceAnswers = {std::nullopt, std::nullopt};
    waitFor(controller->editGooglePrice("FRA"));
    waitFor(controller->editGooglePrice("JPN"));
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[0].startText, "2.49");
    EXPECT_FALSE(ui.dialogs[0].wholeUnits);
    // Google takes whole yen: no ".00" that the field would have to refuse.
    EXPECT_EQ(ui.dialogs[1].startText, "1,200");
    EXPECT_TRUE(ui.dialogs[1].wholeUnits);
}

TEST_F(PricingEditorControllerTest, ForegroundUpdateBlocksLeavingAndBackgroundKeepsActionsDisabled)
{
    const PricingEntity entity = appleSubscription();
    cache({entity});
    apple->currentPrices = {price("USA", "USD", 1.99)};
    const auto controller = open(entity);
    EXPECT_TRUE(controller->canGoBack());
    EXPECT_FALSE(controller->view().isBusy);

    ProgressService& progress = scope_->progressServiceProvider();
    // The operation id embeds the product's id, and the page treats it as an update of this
    // product: leaving is blocked and the page is busy.
    const std::string id = "price_update_apple_" + entity.id + "::x";
    progress.startOperation(id, "Updating prices");
    settle();
    EXPECT_FALSE(controller->canGoBack());
    EXPECT_TRUE(controller->view().isBlocking);
    EXPECT_TRUE(controller->view().isBusy);

    // Once the operation is in the foreground state the page may be left again, but it stays busy
    // until the operation completes.
    progress.setForeground(id);
    settle();
    EXPECT_TRUE(controller->canGoBack());
    EXPECT_TRUE(controller->view().isBusy);

    progress.completeOperation(id, true);
    settle();
    EXPECT_FALSE(controller->view().isBusy);
}

// The rules card's actions on the same page fixture.
class EditorRulesActionsTest : public PricingEditorControllerTest {
protected:
    // The clock is fixed at 12:00 UTC on 1 June 2025 before the base SetUp builds the scope from
    // pricingNow_; assigning it later would have no effect.
    void SetUp() override
    {
        pricingNow_ = std::make_shared<FixedClock>(DateTime::utc(2025, 6, 1, 12));
        PricingEditorControllerTest::SetUp();
    }
};

// App Store start dates are calendar days counted in US Pacific time: the scheduled day shown and
// the first start day offered are Apple's in every zone, including those west of it (Honolulu,
// Anchorage), whose local day is behind, and Kiritimati, fourteen hours ahead of UTC.
TEST_F(EditorRulesActionsTest, ScheduledDaysAndTheFirstStartDayAreApplesInEveryZone)
{
    struct Case {
        const char* zone;
        DateTime now;
    };
    // Each "now" is in the US Pacific day of 10 June 2025, so App Store Connect takes 11 June on.
    const std::vector<Case> cases{
        {"Pacific/Honolulu", DateTime::utc(2025, 6, 10, 8)},       // 9 June, 22:00 there
        {"America/Anchorage", DateTime::utc(2025, 6, 10, 7, 30)},  // 9 June, 23:30 there
        {"Pacific/Kiritimati", DateTime::utc(2025, 6, 10, 12)},    // 11 June, 02:00 there
        {"Europe/Berlin", DateTime::utc(2025, 6, 10, 12)},
    };
    // Each case sets the zone and the clock, then rebuilds the whole scope through SetUp, so the
    // page reads both from the start. The zone is restored at the end of its iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const test::ScopedTimeZone zone(c.zone);
        pricingNow_ = std::make_shared<FixedClock>(c.now);
        PricingEditorControllerTest::SetUp();
        const PricingEntity entity = appleSubscription();
        cache({entity});
        apple->currentPrices = {price("USA", "USD", 1.99), price("FRA", "EUR", 2.49)};
        // Apple names 1 July: its Pacific day begins at 07:00 UTC.
        apple->upcomingChanges = {{"FRA", "EUR", 2.49, 2.99, DateTime::utc(2025, 7, 1, 7)}};
        const auto controller = open(entity);

        const std::optional<DateTime> scheduled = controller->view().earliestScheduledChange;
        ASSERT_TRUE(scheduled);
        EXPECT_EQ(calendarDateText(*scheduled), "2025-07-01");

        // The first offered day is local midnight of 11 June in every zone, though Honolulu's and
        // Anchorage's own day is 9 June and Kiritimati's is already 11 June.
        EXPECT_EQ(controller->startDateBounds().first, DateTime::local(2025, 6, 11));
        EXPECT_EQ(calendarDateText(controller->workingState().startDate), "2025-06-11");
        // A day before the first offered one is raised to 11 June, while 12 June is taken as
        // given.
        controller->setStartDate(2025, 6, 10);
        EXPECT_EQ(calendarDateText(controller->workingState().startDate), "2025-06-11");
        controller->setStartDate(2025, 6, 12);
        EXPECT_EQ(calendarDateText(controller->workingState().startDate), "2025-06-12");
    }
}

TEST_F(EditorRulesActionsTest, StrategyChoiceSetsNearestRankForStandardKeysOnlyAndRecomputesEachTime)
{
    const PricingEntity entity = appleSubscription();
    cache({entity});
    const auto controller = open(entity);
    const int before = trigger();

    struct Step {
        std::string key;
        bool nearestRank;
    };
    // "nearest" turns rank matching on and "bigmac" turns it off. An unknown custom key leaves the
    // previous setting, which after "bigmac" is off.
    const std::vector<Step> steps{{"nearest", true}, {"bigmac", false}, {"custom:gone", false}};
    for (std::size_t index = 0; index < steps.size(); ++index) {
        SCOPED_TRACE(steps[index].key);
        controller->chooseStrategy(steps[index].key);
        // The key is stored as given, even for a custom strategy that does not exist.
        EXPECT_EQ(scope_->selectedStrategyKeyProvider().get(), steps[index].key);
        EXPECT_EQ(scope_->pricingOptionsProvider().get().useNearestRank, steps[index].nearestRank);
        // Every choice, including the unknown custom key, requests exactly one more computation.
        EXPECT_EQ(trigger(), before + static_cast<int>(index) + 1);
    }
    // After "nearest" a custom strategy keeps matching by rank.
    controller->chooseStrategy("nearest");
    controller->chooseStrategy("custom:gone");
    EXPECT_TRUE(scope_->pricingOptionsProvider().get().useNearestRank);
}

TEST_F(EditorRulesActionsTest, MinimumAndEndingGoToTheSharedOptionsAndRecompute)
{
    const PricingEntity entity = appleSubscription();
    cache({entity});
    const auto controller = open(entity);
    const int before = trigger();

    // Both values go to the shared options that every page reads, not to the page's own state.
    controller->setMinimum(2.99);
    controller->setEnding(0.99);
    EXPECT_EQ(scope_->pricingOptionsProvider().get().minBasePrice, 2.99);
    EXPECT_EQ(scope_->pricingOptionsProvider().get().preferredEnding, 0.99);
    controller->setEnding(std::nullopt);
    EXPECT_EQ(scope_->pricingOptionsProvider().get().preferredEnding, std::nullopt);
    // Three changes make three computations; clearing the ending counts as one.
    EXPECT_EQ(trigger(), before + 3);
}

TEST_F(EditorRulesActionsTest, PreserveAndStartDateStayWithThePageAndDoNotRecompute)
{
    const test::ScopedTimeZone zone("Europe/Berlin");
    const PricingEntity entity = appleSubscription();
    cache({entity});
    const auto controller = open(entity);
    const int before = trigger();
    int changes = 0;
    QObject::connect(controller.get(), &Observable::changed, [&changes] { ++changes; });

    // The preserve switch lives in the page's working state and does not touch the shared options.
    controller->setPreserve(false);
    EXPECT_FALSE(controller->workingState().preserveCurrentPrices);

    // The clock reads 2025-06-01 14:00 in Berlin: tomorrow is the first day offered.
    const StartDateBounds bounds = controller->startDateBounds();
    // 12:00 UTC on 1 June is 14:00 in Berlin, so the first offered day is local 2 June.
    EXPECT_EQ(bounds.first, DateTime::local(2025, 6, 2));
    EXPECT_EQ(bounds.last, DateTime::local(2027, 1, 1));
    // The page proposes the first day offered.
    EXPECT_EQ(controller->workingState().startDate.toUtc(), DateTime::utc(2025, 6, 2));
    controller->setStartDate(2025, 6, 3);
    EXPECT_EQ(controller->workingState().startDate, DateTime::local(2025, 6, 3));
    // The picker's initial day follows the stored choice.
    EXPECT_EQ(controller->startDateBounds().initial, DateTime::local(2025, 6, 3));
    // A day before tomorrow cannot be stored.
    controller->setStartDate(2025, 5, 20);
    // 20 May falls before the first day and is stored as 2 June, the first day offered, not as the
    // previous choice of 3 June.
    EXPECT_EQ(controller->workingState().startDate.toUtc(), DateTime::utc(2025, 6, 2));

    // The preserve switch and the two start dates.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(trigger(), before);
}

TEST_F(EditorRulesActionsTest, CoverageFollowsTheOpenProductsLadder)
{
    const PricingEntity entity = appleSubscription();
    cache({entity});
    const auto controller = open(entity);

    // The coverage is available once the page has opened and has loaded data with at least one
    // territory.
    ASSERT_NE(controller->coverage(), nullptr);
    const StrategyCoverageSnapshot* snapshot = controller->coverage()->dataOrNull();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_GT(snapshot->territoryCount, 0);
}

TEST_F(EditorRulesActionsTest, BasePickMarksThePickBeforeTheOptionsChange)
{
    const PricingEntity entity = appleSubscription();
    cache({entity});
    apple->currentPrices = {price("USA", "USD", 1.99)};
    const auto controller = open(entity);
    const int before = trigger();
    std::vector<bool> pickedWhenOptionsChanged;
    // Records the picked flag each time the shared options notify, showing what the alignment
    // would read at that moment.
    QObject::connect(&scope_->pricingOptionsProvider(), &Observable::changed,
                     [&] { pickedWhenOptionsChanged.push_back(controller->workingState().basePricePointPicked); });

    controller->pickBasePricePoint("usa-2_99");

    // The automatic alignment with the store price reads the flag when the options change.
    EXPECT_EQ(pickedWhenOptionsChanged, std::vector<bool>{true});
    EXPECT_EQ(trigger(), before + 1);
}

// The page's messages of a write.
class RecordingSink : public EditorMessageSink {
public:
    // Keeps the text and drops the tone.
    void showEditorMessage(const UserText& message, EditorMessageTone) override { messages.push_back(message); }
    std::vector<UserText> messages;
};

// Review and apply on the same page fixture; the review answers as the sheet would.
class PricingEditorApplyTest : public PricingEditorControllerTest {
protected:
    // Fixes the clock at 1 June 2025 12:00 UTC, builds the scope, then caches entity_ with three
    // store prices. Tests that need other products cache them again afterwards.
    void SetUp() override
    {
        pricingNow_ = std::make_shared<FixedClock>(DateTime::utc(2025, 6, 1, 12));
        PricingEditorControllerTest::SetUp();
        cache({entity_});
        // France and Britain are the territories the tests override.
        apple->currentPrices = {price("USA", "USD", 1.99), price("FRA", "EUR", 1.99), price("GBR", "GBP", 0.99)};
    }

    // The user applies; the sheet checks the set against the editor first.
    void applyWhenReviewed()
    {
        // Confirms the review only when a fresh validation gives the same fingerprint as the
        // reviewed set. Any change to the editor, the store prices or the start day since the
        // review opened refuses it. The lambda captures nothing, so it does not depend on any
        // test's locals.
        ui.onReview = [](PricingReviewRequest request) -> QCoro::Task<bool> {
            const std::string fresh = co_await request.validation();
            co_return fresh == request.set.fingerprint;
        };
    }

    // A pick, then the frames before the user's next action.
    void pick(PricingEditorController& controller, const std::string& iso3, const std::string& id)
    {
        // One queued answer for the one sheet this pick opens, then a settle so the pick's
        // reactions run before the next action.
        ui.pickAnswers = {id};
        waitFor(controller.openPriceSheet(iso3));
        settle();
    }

    // Sorted, so comparisons ignore the order in which the write listed territories.
    static std::vector<std::string> rowCodes(const std::vector<TerritoryPricing>& rows)
    {
        std::vector<std::string> result;
        for (const TerritoryPricing& written : rows) {
            result.push_back(written.iso3Code);
        }
        std::sort(result.begin(), result.end());
        return result;
    }

    // The page's messages; the writer talks only to a page that is there.
    [[nodiscard]] QPointer<EditorMessageSink> page() { return QPointer<EditorMessageSink>(&sink_); }

    // While the sheet is open the store's French price changes; the user then applies, and what
    // the sheet refused with is kept in `refusals`.
    QCoro::Task<bool> applyAfterTheStorePriceChanged(PricingReviewRequest request,
                                                     std::vector<std::optional<UserText>>* refusals)
    {
        // The sheet gets only the set and its validation. The French store price then moves from
        // 1.99 to 2.29 and the prices are reloaded before the user applies, so the validation no
        // longer matches the set.
        ReviewSheetController sheet(std::move(request.set), std::move(request.validation));
        apple->currentPrices = {price("USA", "USD", 1.99), price("FRA", "EUR", 2.29), price("GBR", "GBP", 0.99)};
        scope_->productStorePricesProvider().find(entity_)->invalidate();
        settle();
        co_await sheet.validateAndApply();
        refusals->push_back(sheet.errorText());
        sheet.dismiss();
        // Always refuses, even when the sheet reports success: the refusal text, not the return
        // value, is what the test reads.
        co_return false;
    }

    // The Apple subscription every apply test reviews, cached in SetUp.
    const PricingEntity entity_ = appleSubscription();
    RecordingSink sink_;
};

TEST_F(PricingEditorApplyTest, TwoOverridesAreReviewedAndWrittenAloneThenTheEditorStartsFromThem)
{
    const auto controller = open(entity_);
    const std::string key = pricingEntityKey(entity_);
    const auto history = scope_->pricingEditHistoryProvider().watch(key);
    PricingDraftsController& drafts = scope_->pricingDraftsProvider();
    Computed<DashboardSnapshot>& dashboard = scope_->dashboardSnapshotProvider();
    settle();
    pick(*controller, "FRA", "fra-2_49");
    pick(*controller, "GBR", "gbr-1_29");
    // Two history entries are recorded directly. Together with the opening entry, the history then
    // holds several entries, which the apply is expected to reduce to a single entry with no undo.
    history->recordImmediate(captureStandardSnapshot({.entityKey = key, .manualOverrides = {{"FRA", "fra-2_49"}}}));
    history->recordImmediate(
        captureStandardSnapshot({.entityKey = key, .manualOverrides = {{"FRA", "fra-2_49"}, {"GBR", "gbr-1_29"}}}));
    // The product's draft goes; another product's draft, stored behind the list, shows that the
    // list is read again.
    database->upsertPricingDraft(PricingDraft{.id = "draft::" + key, .entityKey = key, .entityId = entity_.id});
    // A second product's draft, stored straight into the database behind the drafts list, must
    // still appear afterwards. That shows the list was read again, not only trimmed in memory.
    database->upsertPricingDraft(PricingDraft{.id = "draft::other", .entityKey = "other", .entityId = "other"});
    // The dashboard's generation before the apply. A larger value afterwards shows the dashboard
    // was recomputed.
    const std::uint64_t dashboardBefore = dashboard.generation();

    applyWhenReviewed();
    EXPECT_TRUE(waitFor(controller->reviewAndApply(page())));
    settle();

    ASSERT_EQ(ui.reviews.size(), 1u);
    const PricingChangeSet& reviewed = ui.reviews[0];
    // Without correctPrices only the two overrides are reviewed, both marked as manual.
    ASSERT_EQ(reviewed.rows.size(), 2u);
    for (const PricingChangeRow& reviewedRow : reviewed.rows) {
        EXPECT_TRUE(reviewedRow.isManualOverride) << reviewedRow.iso3Code;
    }
    ASSERT_EQ(apple->writes().size(), 1u);
    EXPECT_EQ(rowCodes(apple->writes()[0].rows), (std::vector<std::string>{"FRA", "GBR"}));
    // Step 3 follows a successful write.
    EXPECT_EQ(controller->workingState().stepIndex, 3);

    ASSERT_EQ(history->state().history.size(), 1u);
    EXPECT_FALSE(history->state().canUndo());
    EXPECT_EQ(history->state().current()->descriptionCode, kEditorApplyCompletedDescription);
    EXPECT_EQ(database->loadPricingDraft(key), std::nullopt);
    ASSERT_NE(drafts.state().dataOrNull(), nullptr);
    ASSERT_EQ(drafts.state().dataOrNull()->size(), 1u);
    EXPECT_EQ(drafts.state().dataOrNull()->front().id, "draft::other");
    EXPECT_GT(dashboard.generation(), dashboardBefore);
}

TEST_F(PricingEditorApplyTest, ComputedPricesJoinAndOnlyOverridesTheLadderHoldsReplaceThem)
{
    const auto controller = open(entity_);
    controller->correctPrices();
    settle();
    pick(*controller, "FRA", "fra-2_49");
    // "gbr-gone" is not in Britain's ladder. Britain's row therefore falls back to the computed
    // point and is not marked manual, while France's valid override replaces its computed price.
    pick(*controller, "GBR", "gbr-gone");
    applyWhenReviewed();
    EXPECT_TRUE(waitFor(controller->reviewAndApply(page())));

    ASSERT_EQ(ui.reviews.size(), 1u);
    std::map<std::string, PricingChangeRow> reviewed;
    for (const PricingChangeRow& reviewedRow : ui.reviews[0].rows) {
        reviewed[reviewedRow.iso3Code] = reviewedRow;
    }
    // Every computed territory appears in the review once correctPrices has been pressed.
    for (const TerritoryPricing& computed : controller->computation()->rows) {
        EXPECT_TRUE(reviewed.contains(computed.iso3Code)) << computed.iso3Code;
    }
    EXPECT_TRUE(reviewed.at("FRA").isManualOverride);
    EXPECT_EQ(reviewed.at("FRA").newPricePointId, "fra-2_49");
    EXPECT_FALSE(reviewed.at("GBR").isManualOverride);
    EXPECT_NE(reviewed.at("GBR").newPricePointId, "gbr-gone");

    ASSERT_EQ(apple->writes().size(), 1u);
    // Each written row's point id equals the id its territory showed in the review.
    for (const TerritoryPricing& written : apple->writes()[0].rows) {
        ASSERT_TRUE(reviewed.contains(written.iso3Code)) << written.iso3Code;
        ASSERT_TRUE(written.newPricePoint.has_value());
        EXPECT_EQ(std::optional<std::string>(written.newPricePoint->id.str()),
                  reviewed.at(written.iso3Code).newPricePointId)
            << written.iso3Code;
    }
}

TEST_F(PricingEditorApplyTest, AStorePriceChangedDuringTheReviewSendsNothingUntilReviewedAgain)
{
    const auto controller = open(entity_);
    pick(*controller, "FRA", "fra-2_49");
    std::vector<std::optional<UserText>> refusals;
    // Captures this and refusals by reference; both outlive the review because the test waits for
    // it below.
    ui.onReview = [this, &refusals](PricingReviewRequest request) {
        return applyAfterTheStorePriceChanged(std::move(request), &refusals);
    };

    EXPECT_FALSE(waitFor(controller->reviewAndApply(page())));
    ASSERT_EQ(refusals.size(), 1u);
    // The stale refusal carries no arguments. Nothing reaches the store, and the page stays at the
    // review step, 2.
    EXPECT_EQ(refusals[0], (UserText{.key = "feature_ux.review.stale", .args = {}}));
    EXPECT_TRUE(apple->writes().empty());
    EXPECT_EQ(controller->workingState().stepIndex, 2);

    applyWhenReviewed();
    // A second review validates against the new store price. France's 2.49 override still differs
    // from the new 2.29, so France alone is written.
    EXPECT_TRUE(waitFor(controller->reviewAndApply(page())));
    ASSERT_EQ(apple->writes().size(), 1u);
    EXPECT_EQ(rowCodes(apple->writes()[0].rows), (std::vector<std::string>{"FRA"}));
}

// The write sends the requests of the set that passed the check; an edit that lands after the
// check is not read into them.
// The start day is judged again when the review is confirmed: after US Pacific midnight the
// day reviewed as tomorrow is today, which App Store Connect no longer takes.
// The user confirms the review when `clock` reads `at`.
QCoro::Task<bool> confirmAt(PricingReviewRequest request, std::shared_ptr<FixedClock> clock, DateTime at)
{
    // The shared clock moves before validation runs, so the check judges the start day at the
    // confirmation time.
    clock->set(at);
    const std::string fresh = co_await request.validation();
    co_return fresh == request.set.fingerprint;
}

TEST_F(PricingEditorApplyTest, AReviewConfirmedAfterPacificMidnightIsNotWrittenWithItsOldDay)
{
    struct Case {
        const char* name;
        DateTime confirmedAt;
        bool written;
    };
    // 07:00 UTC on 2 June is midnight in California's summer time. At 06:59 the reviewed 2 June is
    // still tomorrow there, and at 07:01 it is today.
    for (const Case& c : {Case{"before midnight", DateTime::utc(2025, 6, 2, 6, 59), true},
                          Case{"after midnight", DateTime::utc(2025, 6, 2, 7, 1), false}}) {
        SCOPED_TRACE(c.name);
        // 23:50 in California: the first day offered, and reviewed, is 2 June.
        auto pacificClock = std::make_shared<FixedClock>(DateTime::utc(2025, 6, 2, 6, 50));
        // Assigned before SetUp so the scope reads this very clock. The review lambda holds the
        // same pointer, so moving it moves the page's today.
        pricingNow_ = pacificClock;
        PricingEditorControllerTest::SetUp();
        cache({entity_});
        const auto controller = open(entity_);
        pick(*controller, "FRA", "fra-2_49");
        // The Apple double persists across iterations, so each case counts only its own writes.
        const std::size_t writesBefore = apple->writes().size();
        ui.onReview = [pacificClock, at = c.confirmedAt](PricingReviewRequest request) {
            return confirmAt(std::move(request), pacificClock, at);
        };
        EXPECT_EQ(waitFor(controller->reviewAndApply(page())), c.written);
        settle();
        EXPECT_EQ(apple->writes().size() - writesBefore, c.written ? 1u : 0u);
    }
}

// The sheet's check passes, then the user picks another British price before confirming.
QCoro::Task<bool> editAfterTheCheck(PricingReviewRequest request, ScriptedEditorUi* ui, PricingEditorController* editor)
{
    // The validation runs first and its result is kept. The pick below lands after it, and the
    // comparison still uses that earlier result, so the review is confirmed.
    const std::string fresh = co_await request.validation();
    ui->pickAnswers = {"gbr-1_29"};
    co_await editor->openPriceSheet("GBR");
    co_return fresh == request.set.fingerprint;
}

TEST_F(PricingEditorApplyTest, AnEditAfterTheCheckIsNotReadIntoTheWrite)
{
    const auto controller = open(entity_);
    pick(*controller, "FRA", "fra-2_49");
    // A raw pointer for the lambda. The controller belongs to the test body and lives until the
    // review finishes.
    PricingEditorController* editor = controller.get();
    ui.onReview
        = [this, editor](PricingReviewRequest request) { return editAfterTheCheck(std::move(request), &ui, editor); };

    EXPECT_TRUE(waitFor(controller->reviewAndApply(page())));

    // The late British pick is kept in the editor, but the write holds only France at its reviewed
    // point.
    EXPECT_EQ(controller->workingState().manualOverrides.at("GBR"), "gbr-1_29");
    ASSERT_EQ(ui.reviews.size(), 1u);
    ASSERT_EQ(apple->writes().size(), 1u);
    EXPECT_EQ(rowCodes(apple->writes()[0].rows), (std::vector<std::string>{"FRA"}));
    EXPECT_EQ(apple->writes()[0].rows[0].newPricePoint->id.str(), "fra-2_49");
}

TEST_F(PricingEditorApplyTest, AGoogleComputedPriceIsReviewedInTheStoreCurrencyTheWriteSends)
{
    cache({googleSubscription()});
    google->currentPrices = {price("US", "USD", 1.99), price("CA", "EUR", 1.99)};
    const auto controller = open(googleSubscription());
    controller->correctPrices();
    settle();
    const TerritoryPricing canada = *computationRowFor(*controller->computation(), "CAN");
    // Canada is sold in euros by the store, and its computed row is in euros too.
    ASSERT_EQ(canada.currencyCode, "EUR");
    applyWhenReviewed();
    EXPECT_TRUE(waitFor(controller->reviewAndApply(page())));

    ASSERT_EQ(ui.reviews.size(), 1u);
    const auto reviewed = std::ranges::find(ui.reviews[0].rows, std::string("CAN"), &PricingChangeRow::iso3Code);
    ASSERT_NE(reviewed, ui.reviews[0].rows.end());
    EXPECT_EQ(reviewed->currencyCode, "EUR");
    ASSERT_TRUE(reviewed->newPrice.has_value());
    // The review shows Canada at the computed euro price, and the write below sends the same price
    // in the same currency.
    EXPECT_DOUBLE_EQ(*reviewed->newPrice, canada.newPricePoint->customerPrice);

    ASSERT_EQ(google->calls().size(), 1u);
    const std::vector<TerritoryPricing>& written = google->calls()[0].rows;
    const auto sent = std::ranges::find(written, std::string("CAN"), &TerritoryPricing::iso3Code);
    ASSERT_NE(sent, written.end());
    EXPECT_EQ(sent->currencyCode, "EUR");
    EXPECT_DOUBLE_EQ(sent->newPricePoint->customerPrice, *reviewed->newPrice);
}

// What a review the user answers saw and did: the banners and rows before and after a fix.
struct ReviewSteps {
    // The banners when the sheet opens, before any fix.
    std::vector<ReviewBanner> before;
    std::vector<ReviewBanner> after;
    // The set as the sheet holds it after every fix.
    PricingChangeSet fixed;
    bool applicableBefore = false;
    bool applicableAfter = false;
};

// The user presses each banner's fix of `kind` in turn, then applies when the sheet allows it.
QCoro::Task<bool> fixThenApply(PricingReviewRequest request, ReviewFixKind kind, ReviewSteps* steps)
{
    // Unlike the earlier sheets, this one also gets the review context and the fix callback, which
    // its banners' fixes need.
    ReviewSheetController sheet(std::move(request.set), std::move(request.context), std::move(request.validation),
                                std::move(request.fix));
    bool applied = false;
    // finished carries whether the apply succeeded. That value is the coroutine's result; it stays
    // false if finished is never emitted.
    QObject::connect(&sheet, &ReviewSheetController::finished, [&applied](bool done) { applied = done; });
    steps->before = sheet.banners(untranslatedMessage);
    steps->applicableBefore = sheet.canApply();
    // At most four presses. The loop stops at the first moment no banner offers a fix of the kind,
    // and the cap ends it when a fix does not remove its banner.
    for (int pressed = 0; pressed < 4; ++pressed) {
        const std::vector<ReviewBanner> shown = sheet.banners(untranslatedMessage);
        const auto banner = std::ranges::find_if(
            shown, [kind](const ReviewBanner& candidate) { return candidate.fix && candidate.fix->kind == kind; });
        if (banner == shown.end()) {
            break;
        }
        co_await sheet.makeFix(*banner->fix);
    }
    steps->after = sheet.banners(untranslatedMessage);
    steps->fixed = sheet.model().set();
    steps->applicableAfter = sheet.canApply();
    // A sheet still not applicable after the fixes is dismissed without validation, and the review
    // answers false.
    if (!sheet.canApply()) {
        sheet.dismiss();
        co_return false;
    }
    co_await sheet.validateAndApply();
    co_return applied;
}

const PricingChangeRow* reviewRow(const PricingChangeSet& set, const std::string& iso3)
{
    const auto found = std::ranges::find(set.rows, iso3, &PricingChangeRow::iso3Code);
    // Points into the given set; null when the territory is absent.
    return found == set.rows.end() ? nullptr : &*found;
}

// The store receives the rows the review showed as changes, territory by territory, at the point,
// price, currency and start date shown; a row shown unchanged sends nothing.
TEST_F(PricingEditorApplyTest, TheStoreReceivesExactlyTheRequestsTheReviewShowed)
{
    // Both products are cached with Google prices in dollars and euros, and the loop runs the same
    // checks on the Apple and then the Google product.
    cache({entity_, googleSubscription()});
    google->currentPrices = {price("US", "USD", 1.99), price("CA", "EUR", 1.99), price("FR", "EUR", 1.99)};
    for (const PricingEntity& entity : {entity_, googleSubscription()}) {
        SCOPED_TRACE(entity.name);
        const bool isApple = entity.platform == StorePlatform::apple;
        const auto controller = open(entity);
        controller->correctPrices();
        settle();
        // France is kept at its store price by hand: the review shows it unchanged.
        if (isApple) {
            // France picked at its own 1.99 store point, or typed as 1.99 for Google, so its
            // review row must read unchanged and nothing may be sent for it.
            pick(*controller, "FRA", "fra-1_99");
        } else {
            ui.priceAnswers = {1.99};
            waitFor(controller->editGooglePrice("FRA"));
            settle();
        }
        applyWhenReviewed();
        EXPECT_TRUE(waitFor(controller->reviewAndApply(page())));

        ASSERT_FALSE(ui.reviews.empty());
        const PricingChangeSet& reviewed = ui.reviews.back();
        const PricingChangeRow* france = reviewRow(reviewed, "FRA");
        ASSERT_NE(france, nullptr);
        EXPECT_EQ(france->status, PricingChangeRowStatus::unchanged);
        std::map<std::string, const PricingChangeRow*> shownAsChanges;
        for (const PricingChangeRow& shown : reviewed.rows) {
            // A change is a ready row with a new price. Unchanged and blocked rows are excluded.
            if (shown.status == PricingChangeRowStatus::ready && shown.newPrice) {
                shownAsChanges[shown.iso3Code] = &shown;
            }
        }
        // Each store double receives one call during its own iteration, so index 0 is this
        // product's write.
        ASSERT_EQ((isApple ? apple->writes().size() : google->calls().size()), 1u);
        const std::vector<TerritoryPricing>& sent = isApple ? apple->writes()[0].rows : google->calls()[0].rows;
        ASSERT_FALSE(sent.empty());
        // The write sends exactly the rows shown as changes, no more and no fewer.
        ASSERT_EQ(sent.size(), shownAsChanges.size());
        for (const TerritoryPricing& request : sent) {
            SCOPED_TRACE(request.iso3Code);
            ASSERT_TRUE(shownAsChanges.contains(request.iso3Code));
            const PricingChangeRow& shown = *shownAsChanges.at(request.iso3Code);
            ASSERT_TRUE(request.newPricePoint);
            EXPECT_EQ(std::optional<std::string>(request.newPricePoint->id.str()), shown.newPricePointId);
            EXPECT_EQ(std::optional(request.newPricePoint->customerPrice), shown.newPrice);
            EXPECT_EQ(request.currencyCode, shown.currencyCode);
        }
        if (isApple) {
            ASSERT_TRUE(reviewed.effectiveAt);
            // The Apple write's start date is both the reviewed effective moment and the page's
            // stored start date.
            EXPECT_EQ(apple->writes()[0].startDate.toUtc(), *reviewed.effectiveAt);
            EXPECT_EQ(apple->writes()[0].startDate, controller->workingState().startDate);
        }
    }
}

TEST_F(PricingEditorApplyTest, KeepCurrentPricesLeavesTheTerritoriesWithoutAComputedPriceUnchangedAndTheSetApplicable)
{
    // Taiwan has no purchasing-power value: the computation gives it no price.
    apple->currentPrices
        = {price("USA", "USD", 1.99), price("CAN", "CAD", 1.99), price("ECU", "USD", 0.99), price("SLV", "USD", 1.29),
           price("FRA", "EUR", 1.99), price("GBR", "GBP", 0.99), price("JPN", "JPY", 150),  price("CHE", "CHF", 2.0),
           price("TWN", "TWD", 60),   price("ZZZ", "ZZD", 1.0)};
    const auto controller = open(entity_);
    controller->correctPrices();
    settle();
    ReviewSteps steps;
    // The user presses every "keep current prices" fix, then applies.
    ui.onReview = [&steps](PricingReviewRequest request) {
        return fixThenApply(std::move(request), ReviewFixKind::keepCurrentPrices, &steps);
    };

    EXPECT_TRUE(waitFor(controller->reviewAndApply(page())));

    ASSERT_EQ(ui.contexts.size(), 1u);
    EXPECT_EQ(ui.contexts[0].territoryNames.at("TWN"), "Taiwan");
    EXPECT_TRUE(ui.contexts[0].keepableTerritories.contains("TWN"));
    // The missing price for Taiwan blocks the review until it is fixed.
    EXPECT_FALSE(steps.applicableBefore);
    const auto missing = std::ranges::find(steps.before, std::string("missingTerritoryMapping"), &ReviewBanner::code);
    ASSERT_NE(missing, steps.before.end());
    ASSERT_TRUE(missing->fix);
    EXPECT_TRUE(std::ranges::find(missing->fix->territories, std::string("TWN")) != missing->fix->territories.end());
    // The banner's territories argument does not contain the raw "TWN" code, while its fix lists
    // it.
    EXPECT_EQ(missing->description.args.at("territories").find("TWN"), std::string::npos);

    ASSERT_NE(reviewRow(ui.reviews[0], "TWN"), nullptr);
    EXPECT_EQ(reviewRow(ui.reviews[0], "TWN")->status, PricingChangeRowStatus::blocked);
    const PricingChangeRow* kept = reviewRow(steps.fixed, "TWN");
    ASSERT_NE(kept, nullptr);
    // Keeping the current price turns Taiwan's blocked row into an unchanged manual override at
    // twn-60, the point equal to its store price of 60.
    EXPECT_EQ(kept->status, PricingChangeRowStatus::unchanged);
    EXPECT_TRUE(kept->isManualOverride);
    EXPECT_EQ(kept->newPricePointId, "twn-60");
    EXPECT_TRUE(std::ranges::none_of(steps.after, [](const ReviewBanner& shown) { return shown.blocking; }));
    EXPECT_TRUE(steps.applicableAfter);

    // The fix is written back to the editor's overrides as well.
    EXPECT_EQ(controller->workingState().manualOverrides.at("TWN"), "twn-60");
    ASSERT_EQ(apple->writes().size(), 1u);
    const std::vector<std::string> written = rowCodes(apple->writes()[0].rows);
    // Taiwan is unchanged, so the write leaves it out while still sending the other territories.
    EXPECT_TRUE(std::ranges::find(written, std::string("TWN")) == written.end());
    EXPECT_FALSE(written.empty());
}

TEST_F(PricingEditorApplyTest, LeavingRegionsOutWritesTheOthersAndTheChangeHistoryNamesThem)
{
    cache({googleSubscription()});
    // Taiwan is sold, but the index has no value for it.
    google->currentPrices
        = {price("US", "USD", 1.99), price("CA", "EUR", 1.99), price("FR", "EUR", 1.99), price("TW", "TWD", 60)};
    const auto controller = open(googleSubscription());
    controller->correctPrices();
    settle();
    ReviewSteps steps;
    ui.onReview = [&steps](PricingReviewRequest request) {
        // The user presses every "leave out regions" fix, then applies.
        return fixThenApply(std::move(request), ReviewFixKind::leaveOutRegions, &steps);
    };

    EXPECT_TRUE(waitFor(controller->reviewAndApply(page())));
    settle();

    EXPECT_FALSE(steps.applicableBefore);
    // Regions without a computed price (a Google product is priced only where Google sells it, so
    // none lacks a current price).
    std::vector<std::string> leftOut;
    EXPECT_EQ(std::ranges::find(steps.before, std::string("missingCurrentPrice"), &ReviewBanner::code),
              steps.before.end());
    const auto banner = std::ranges::find(steps.before, std::string("missingTerritoryMapping"), &ReviewBanner::code);
    ASSERT_NE(banner, steps.before.end());
    ASSERT_TRUE(banner->fix);
    leftOut.insert(leftOut.end(), banner->fix->territories.begin(), banner->fix->territories.end());
    EXPECT_TRUE(std::ranges::find(leftOut, std::string("TWN")) != leftOut.end());
    for (const std::string& region : leftOut) {
        // Each left-out region was in the set as reviewed and is gone from the set after the fix.
        EXPECT_NE(reviewRow(ui.reviews[0], region), nullptr) << region;
        EXPECT_EQ(reviewRow(steps.fixed, region), nullptr) << region;
    }
    EXPECT_NE(reviewRow(steps.fixed, "CAN"), nullptr);
    EXPECT_TRUE(steps.applicableAfter) << describe(steps.fixed);
    // No banner remains once the regions are left out.
    EXPECT_TRUE(steps.after.empty());

    ASSERT_EQ(google->calls().size(), 1u);
    for (const TerritoryPricing& sent : google->calls()[0].rows) {
        EXPECT_TRUE(std::ranges::find(leftOut, sent.iso3Code) == leftOut.end()) << sent.iso3Code;
    }
    // Reads up to ten audit entries; the single apply must have made exactly one.
    const std::vector<AuditLogEntry> entries = database->loadAuditLogs(10);
    ASSERT_EQ(entries.size(), 1u);
    std::vector<std::string> named;
    for (const AuditLogChange& change : entries[0].changes) {
        if (change.outcome.state == WriteLineState::leftOut) {
            named.push_back(change.countryCode);
        }
    }
    // The test expects the audit lines of left-out regions in sorted code order.
    std::vector<std::string> expected = leftOut;
    std::ranges::sort(expected);
    EXPECT_EQ(named, expected);
    // The store kept the price it held in a region left out, and the line says which, never 0.
    const auto taiwan = std::ranges::find(entries[0].changes, std::string("TWN"), &AuditLogChange::countryCode);
    ASSERT_NE(taiwan, entries[0].changes.end());
    // A region left out is logged at its current store price, 60 TWD, as both old and new.
    EXPECT_EQ(taiwan->oldPrice, 60);
    EXPECT_EQ(taiwan->newPrice, 60);
    EXPECT_EQ(taiwan->currencyCode, "TWD");
    // The left-out list is cleared once the write is done.
    EXPECT_TRUE(controller->workingState().leftOutRegions.empty());
}

bool saysNothingToChange(const PricingChangeSet& set)
{
    // True when any risk of the set says no change would take effect.
    return std::ranges::any_of(
        set.risks, [](const PricingRiskIssue& risk) { return risk.code == PricingRiskCode::noEffectiveChange; });
}

// "Review changes" before "Correct prices": the review is of the strategy's computed prices, and
// says there is nothing to change only when those all equal the store's.
TEST_F(PricingEditorApplyTest, ReviewingBeforeCorrectPricesComputesThePricesFirst)
{
    // Not const, because the page is closed and opened again below.
    auto controller = open(entity_);
    ASSERT_FALSE(controller->workingState().includeComputedPrices);
    // No onReview is set, so the review answers false. Reviewing still switched the page to
    // include computed prices.
    EXPECT_FALSE(waitFor(controller->reviewAndApply(page())));

    ASSERT_EQ(ui.reviews.size(), 1u);
    EXPECT_TRUE(controller->workingState().includeComputedPrices);
    EXPECT_TRUE(ui.messages.empty());
    const PricingChangeSet& computed = ui.reviews[0];
    EXPECT_FALSE(saysNothingToChange(computed));
    const auto ready = std::ranges::count(computed.rows, PricingChangeRowStatus::ready, &PricingChangeRow::status);
    EXPECT_GT(ready, 0);
    ASSERT_TRUE(controller->computation().has_value());
    for (const TerritoryPricing& row : controller->computation()->rows) {
        EXPECT_NE(reviewRow(computed, row.iso3Code), nullptr) << row.iso3Code;
    }

    // The same strategy once the store holds exactly its prices: nothing to change, said of them.
    std::vector<StorePrice> matching;
    // Store prices equal to every computed price, taken only from rows that have a point.
    for (const TerritoryPricing& row : controller->computation()->rows) {
        if (row.newPricePoint) {
            matching.push_back(price(row.iso3Code, row.currencyCode, row.newPricePoint->customerPrice));
        }
    }
    // The first page is closed and its work settled before the store prices change and the product
    // opens again.
    controller.reset();
    settle();
    apple->currentPrices = matching;
    controller = open(entity_);
    ASSERT_FALSE(controller->workingState().includeComputedPrices);
    EXPECT_FALSE(waitFor(controller->reviewAndApply(page())));

    ASSERT_EQ(ui.reviews.size(), 2u);
    // The second review states that there is nothing to change and holds no ready rows.
    EXPECT_TRUE(saysNothingToChange(ui.reviews[1]));
    EXPECT_EQ(std::ranges::count(ui.reviews[1].rows, PricingChangeRowStatus::ready, &PricingChangeRow::status), 0);
    // Territories the strategy gives no price stay blocked; every priced one is unchanged.
    for (const PricingChangeRow& reviewed : ui.reviews[1].rows) {
        // A territory counts as priced when it is among the matching store prices built above.
        const bool priced
            = std::ranges::find(matching, reviewed.iso3Code, &StorePrice::territoryCode) != matching.end();
        EXPECT_EQ(reviewed.status, priced ? PricingChangeRowStatus::unchanged : PricingChangeRowStatus::blocked)
            << reviewed.iso3Code;
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(apple->writes().empty());
}

// Without a computation there is nothing the review could say of the strategy's prices: it does
// not open, and the page says why and what to do.
TEST_F(PricingEditorApplyTest, WithoutAComputationTheReviewDoesNotOpenAndSaysThePricesAreNotComputed)
{
    // Without the purchasing-power index there is no computation.
    assets->missing.insert("assets/data/ppp_index_latest.json");
    const auto controller = open(entity_);
    ASSERT_FALSE(controller->computation().has_value());

    EXPECT_FALSE(waitFor(controller->reviewAndApply(page())));

    EXPECT_TRUE(ui.reviews.empty());
    // The page shows one message and opens no review.
    EXPECT_EQ(ui.messages, (std::vector<UserText>{{.key = "feature_ux.review.prices_not_computed", .args = {}}}));
    EXPECT_TRUE(apple->writes().empty());
}

// The review of an App Store subscription says whether existing subscribers keep their price, as
// the write then sends it; no other product's review does.
TEST_F(PricingEditorApplyTest, ASubscriptionsReviewCarriesThePreserveChoiceItsWriteSends)
{
    cache({entity_, nonRenewing(), googleSubscription()});
    google->currentPrices = {price("US", "USD", 1.99), price("FR", "EUR", 1.99)};
    struct Case {
        PricingEntity entity;
        bool preserve;
        std::optional<bool> shown;
    };
    // Apple subscriptions show the preserve choice and send it. The non-renewing product and the
    // Google product show no choice at all, whatever the switch says.
    for (const Case& c : {Case{entity_, false, false}, Case{entity_, true, true}, Case{nonRenewing(), false, {}},
                          Case{googleSubscription(), true, {}}}) {
        SCOPED_TRACE(c.entity.name + (c.preserve ? " keeping" : " moving"));
        const auto controller = open(c.entity);
        controller->setPreserve(c.preserve);
        controller->correctPrices();
        settle();
        const std::size_t writes = apple->writes().size();
        applyWhenReviewed();
        EXPECT_TRUE(waitFor(controller->reviewAndApply(page())));
        settle();
        ASSERT_FALSE(ui.contexts.empty());
        EXPECT_EQ(ui.contexts.back().preserveCurrentPrices, c.shown);
        // Only cases that show the choice check the Apple write, which must carry the same value.
        if (c.shown) {
            ASSERT_EQ(apple->writes().size(), writes + 1);
            EXPECT_EQ(apple->writes().back().preserveCurrentPrice, *c.shown);
        }
    }
}

// A subscription's review names the scheduled prices of both plans with their plan; the price a
// territory is sold at, which the list and the review compare with, is the UPFRONT one.
TEST_F(PricingEditorApplyTest, ScheduledCommitmentPricesAreNamedButAreNotTheTerritorysPrice)
{
    // Both dates are 07:00 UTC, midnight of the first of the month in California's summer time.
    const DateTime july = DateTime::utc(2025, 7, 1, 7);
    const DateTime august = DateTime::utc(2025, 8, 1, 7);
    apple->upcomingChanges = {
        AppleUpcomingPriceChange{.territoryCode = "FRA",
                                 .currencyCode = "EUR",
                                 .currentPrice = 1.99,
                                 .newPrice = 2.49,
                                 .effectiveDate = july,
                                 .planType = "UPFRONT"},
        AppleUpcomingPriceChange{.territoryCode = "FRA",
                                 .currencyCode = "EUR",
                                 .currentPrice = 0.19,
                                 .newPrice = 0.29,
                                 .effectiveDate = august,
                                 .planType = "MONTHLY"},
    };
    const auto controller = open(entity_);
    // Only the UPFRONT plan's new price counts as France's scheduled price; the MONTHLY plan's is
    // left out.
    EXPECT_EQ(controller->scheduledPrices(), (std::map<std::string, double>{{"FRA", 2.49}}));

    // No onReview is set, so the review answers false. The context is still recorded.
    EXPECT_FALSE(waitFor(controller->reviewAndApply(page())));
    ASSERT_EQ(ui.contexts.size(), 1u);
    EXPECT_TRUE(ui.contexts[0].replacesEveryScheduledPrice);
    // The context lists both scheduled changes, each with its date and plan.
    EXPECT_EQ(ui.contexts[0].scheduledPrices,
              (std::vector<ReviewScheduledPrice>{{.iso3 = "FRA", .from = july, .planType = "UPFRONT"},
                                                 {.iso3 = "FRA", .from = august, .planType = "MONTHLY"}}));
}

// The sheet's check is the page's member coroutine: the page or the sheet may go while it waits
// for exchange rates, and neither is touched once gone.
// Hands the review to the test in `shown` and answers what `answered` is given.
QCoro::Task<bool> showUntilAnswered(PricingReviewRequest request, std::optional<PricingReviewRequest>* shown,
                                    Completer<bool> answered)
{
    *shown = std::move(request);
    // Suspends until the test completes answered, then returns that value as the review's answer.
    co_return co_await answered.result();
}

TEST_F(PricingEditorApplyTest, TheSheetsCheckOutlivedByThePageOrTheSheetTouchesNeither)
{
    cache({googleSubscription()});
    const std::vector<StorePrice> sold{price("US", "USD", 1.99), price("CA", "EUR", 1.99), price("FR", "EUR", 1.99),
                                       price("GB", "GBP", 1.49)};
    struct Case {
        bool pageCloses;
        std::size_t region;  // of `sold`, sold in dollars once the review is shown
    };
    // France, index 2, in the case where the page closes; Britain, index 3, in the case where the
    // sheet closes.
    for (const Case c : {Case{true, 2}, Case{false, 3}}) {
        const bool pageCloses = c.pageCloses;
        SCOPED_TRACE(pageCloses ? "the page closes" : "the sheet closes");
        google->currentPrices = sold;
        auto controller = open(googleSubscription());
        controller->correctPrices();
        settle();
        const Completer<bool> answered;
        std::optional<PricingReviewRequest> shown;
        ui.onReview = [&shown, answered](PricingReviewRequest request) {
            return showUntilAnswered(std::move(request), &shown, answered);
        };
        // Started without waiting. The settle below lets it run until the review is handed to the
        // test.
        QCoro::Task<bool> reviewing = controller->reviewAndApply(page());
        settle();
        ASSERT_TRUE(shown.has_value());
        // On the heap, so the sheet can be destroyed while its check is still waiting.
        auto sheet = std::make_unique<ReviewSheetController>(shown->set, shown->validation);
        bool applied = false;
        QObject::connect(sheet.get(), &ReviewSheetController::finished, [&applied](bool done) { applied = done; });
        // The region is sold in dollars now: the check waits for rates the review did not need.
        // The page's own suggestions fail to load them meanwhile, so that none are kept.
        ratesFail = true;
        // Prices are reset to the sold list first, then the chosen region alone is changed to
        // dollars.
        google->currentPrices = sold;
        google->currentPrices[c.region].currencyCode = "USD";
        scope_->productStorePricesProvider().find(googleSubscription())->invalidate();
        settle();
        ratesFail = false;
        const int ratesBefore = rateRequests;
        // Not awaited: the check starts and suspends on the exchange rates.
        QCoro::Task<> checking = sheet->validateAndApply();
        EXPECT_TRUE(sheet->applying());
        if (pageCloses) {
            controller.reset();
        } else {
            sheet.reset();
        }
        settle();
        EXPECT_GT(rateRequests, ratesBefore);
        // The check finishes after its page or sheet is gone and reports no apply.
        waitFor(std::move(checking));
        EXPECT_FALSE(applied);
        if (pageCloses) {
            // With the page gone the surviving sheet offers a retry and stops applying.
            EXPECT_EQ(sheet->errorText(), (UserText{.key = "feature_ux.preview.retry", .args = {}}));
            EXPECT_FALSE(sheet->applying());
        }
        // Answering false releases the page's review, which then reports false, and nothing is
        // sent.
        answered.complete(false);
        EXPECT_FALSE(waitFor(std::move(reviewing)));
        EXPECT_TRUE(google->calls().empty());
        if (!pageCloses) {
            // The page reviews and applies as before.
            applyWhenReviewed();
            EXPECT_TRUE(waitFor(controller->reviewAndApply(page())));
            EXPECT_EQ(google->calls().size(), 1u);
        }
        // The sheet goes first, then the page, with a settle. onReview is cleared so the next
        // iteration cannot call a lambda holding this iteration's locals.
        sheet.reset();
        controller.reset();
        settle();
        ui.onReview = {};
    }
}

// Drafts, undo and redo on the same page fixture, with waits that only the test moves forward.
class PricingEditorDraftsTest : public PricingEditorApplyTest {
protected:
    void SetUp() override
    {
        // The manual sleeper becomes the scope's waits, so timers fire only when advance() moves
        // them. This and the drafts clock must be set before the base SetUp.
        sleeper_ = waits_;
        // The drafts the autosave stores carry the fixture's date.
        dashboardNow_ = std::make_shared<FixedClock>(DateTime::utc(2025, 6, 1, 12));
        PricingEditorApplyTest::SetUp();
    }

    void advance(int milliseconds)
    {
        // Moves virtual time, then settles so the continuations of timers that came due run.
        waits_->advance(std::chrono::milliseconds(milliseconds));
        settle();
    }

    [[nodiscard]] std::string key() const { return pricingEntityKey(entity_); }
    [[nodiscard]] std::optional<PricingDraft> storedDraft() const { return database->loadPricingDraft(key()); }
    // Dereferences the history found for the product without a check, so a test may call it only
    // after a page of the product has opened.
    [[nodiscard]] std::size_t entries() const
    {
        return scope_->pricingEditHistoryProvider().find(key())->state().history.size();
    }
    // The content an editor of the product opens with, learned from a page opened and closed.
    [[nodiscard]] PricingEditSnapshot openingState()
    {
        // The temporary page is destroyed at the end of the statement, once its snapshot is taken;
        // the settle then finishes its close.
        PricingEditSnapshot opening = open(entity_)->captureCurrentEditorSnapshot(kEditorChangeDescription);
        settle();
        return opening;
    }
    void storeDraft(const PricingEditSnapshot& snapshot)
    {
        // Dated 30 May, 51 hours before the fixture's drafts clock, so the draft lies within the
        // 30 days it is kept.
        database->upsertPricingDraft(PricingDraft{.id = "draft::" + key(),
                                                  .entityKey = key(),
                                                  .entityId = entity_.id,
                                                  .snapshot = snapshot,
                                                  .updatedAt = DateTime::utc(2025, 5, 30, 9)});
    }
    [[nodiscard]] std::vector<UserText> orphanWarnings() const
    {
        std::vector<UserText> found;
        // Keeps only the orphan-override warnings among all the messages the ui recorded.
        std::ranges::copy_if(ui.messages, std::back_inserter(found), [](const UserText& message) {
            return message.key == "feature_ux.pricing_editor.orphan_override_warning";
        });
        return found;
    }

    // Shared with the scope through sleeper_, so the test and the scope move the same time.
    std::shared_ptr<ManualSleeper> waits_ = std::make_shared<ManualSleeper>();
};

TEST_F(PricingEditorDraftsTest, OpeningStoresNothingTypingBecomesOneEntryAndAPickOneAtOnce)
{
    const auto controller = open(entity_);
    advance(1000);
    // Opening records the single opening entry, offers no undo, and stores no draft.
    EXPECT_EQ(entries(), 1u);
    EXPECT_FALSE(controller->undoAvailability().canUndo);
    EXPECT_EQ(storedDraft(), std::nullopt);

    // The minimum typed digit by digit, 100 ms apart: one entry 300 ms after the last.
    for (const double typed : {1.0, 12.0, 12.9}) {
        controller->setMinimum(typed);
        settle();
        advance(100);
    }
    advance(199);
    EXPECT_EQ(entries(), 1u);
    advance(1);
    ASSERT_EQ(entries(), 2u);
    EXPECT_TRUE(controller->undoAvailability().canUndo);

    // A strategy choice is recorded at once, without waiting.
    controller->chooseStrategy("nearest");
    settle();
    EXPECT_EQ(entries(), 3u);

    // The draft waits for 800 ms without a change.
    advance(799);
    EXPECT_EQ(storedDraft(), std::nullopt);
    advance(1);
    const std::optional<PricingDraft> draft = storedDraft();
    ASSERT_TRUE(draft.has_value());
    // The draft's id joins the platform, the connection and the product id.
    EXPECT_EQ(draft->id, "draft::apple::c1::" + entity_.id);
    EXPECT_EQ(draft->snapshot.strategyKey, "nearest");
    EXPECT_DOUBLE_EQ(draft->snapshot.options.minBasePrice, 12.9);
}

TEST_F(PricingEditorDraftsTest, FiftySettledChangesDropTheOpeningStateAndUndoReachesBack49)
{
    const auto controller = open(entity_);
    const std::string opening = controller->captureCurrentEditorSnapshot(kEditorChangeDescription).contentFingerprint();
    for (int change = 0; change < 50; ++change) {
        // Alternates the switch, so each of the fifty changes differs from the one before.
        controller->setPreserve(change % 2 != 0);
        settle();
    }
    // Fifty entries after fifty changes: the history keeps fifty, so the opening entry is gone.
    ASSERT_EQ(entries(), 50u);
    int undone = 0;
    while (controller->undoAvailability().canUndo) {
        controller->undo();
        settle();
        ++undone;
    }
    // Undo stops at the oldest kept entry, 49 steps back, and never reaches the opening state.
    EXPECT_EQ(undone, 49);
    EXPECT_NE(controller->captureCurrentEditorSnapshot(kEditorChangeDescription).contentFingerprint(), opening);
}

TEST_F(PricingEditorDraftsTest, UndoPutsBackTheWholeEditorAndANewChangeDropsRedo)
{
    const auto controller = open(entity_);
    const PricingOptions openingOptions = scope_->pricingOptionsProvider().get();
    const std::string openingStrategy = scope_->selectedStrategyKeyProvider().get();
    const PricingEditorWorkingState opening = controller->workingState();
    pick(*controller, "FRA", "fra-2_49");
    controller->chooseStrategy("nearest");
    controller->setMinimum(4.99);
    controller->setPreserve(false);
    controller->setStartDate(2025, 6, 20);
    settle();
    controller->correctPrices();
    settle();
    ASSERT_TRUE(controller->workingState().includeComputedPrices);

    // Undoes every change, including the correction, until nothing is left to undo.
    while (controller->undoAvailability().canUndo) {
        controller->undo();
        settle();
    }
    EXPECT_EQ(controller->workingState().manualOverrides, opening.manualOverrides);
    EXPECT_EQ(scope_->selectedStrategyKeyProvider().get(), openingStrategy);
    EXPECT_DOUBLE_EQ(scope_->pricingOptionsProvider().get().minBasePrice, openingOptions.minBasePrice);
    EXPECT_EQ(controller->workingState().preserveCurrentPrices, opening.preserveCurrentPrices);
    EXPECT_EQ(controller->workingState().startDate, opening.startDate);
    // Undo also puts back the computed-price switch that correctPrices turned on.
    EXPECT_FALSE(controller->workingState().includeComputedPrices);
    EXPECT_TRUE(controller->undoAvailability().canRedo);

    controller->redo();
    settle();
    EXPECT_EQ(controller->workingState().manualOverrides.at("FRA"), "fra-2_49");
    // One redo restores the earlier entries' override, and more redo remains.
    EXPECT_TRUE(controller->undoAvailability().canRedo);

    pick(*controller, "GBR", "gbr-1_29");
    // A new edit drops every redo step.
    EXPECT_FALSE(controller->undoAvailability().canRedo);
    EXPECT_TRUE(orphanWarnings().empty());
}

TEST_F(PricingEditorDraftsTest, AnEditAfterACancelledReviewPutsTheStepsBackAtStrategy)
{
    const auto controller = open(entity_);
    pick(*controller, "FRA", "fra-2_49");
    EXPECT_FALSE(waitFor(controller->reviewAndApply(page())));
    settle();
    EXPECT_EQ(controller->workingState().stepIndex, 2);
    controller->setPreserve(false);
    settle();
    EXPECT_EQ(controller->workingState().stepIndex, 1);
}

TEST_F(PricingEditorDraftsTest, AnOverrideTheLadderLostIsKeptAndNamedATypedGooglePriceIsNot)
{
    cache({entity_, googleSubscription()});
    google->currentPrices = {price("US", "USD", 1.99), price("FR", "EUR", 1.99)};
    const auto controller = open(entity_);
    const auto history = scope_->pricingEditHistoryProvider().watch(key());
    PricingEditSnapshot orphaned = controller->captureCurrentEditorSnapshot(kEditorChangeDescription);
    // A point absent from France's ladder; its price plays no part.
    orphaned.overridesByIso3["FRA"] = ApplePricePoint{.id = "fra-gone", .customerPrice = 0.0};
    history->recordImmediate(orphaned);
    controller->undo();
    settle();
    // Undo returns to the opening state, which holds no lost override, so there is no warning.
    EXPECT_TRUE(orphanWarnings().empty());
    controller->redo();
    settle();
    // Redo puts back the lost point as the override and warns once, naming France.
    EXPECT_EQ(controller->workingState().manualOverrides.at("FRA"), "fra-gone");
    EXPECT_EQ(
        orphanWarnings(),
        (std::vector<UserText>{{"feature_ux.pricing_editor.orphan_override_warning", {{"countries", "France"}}}}));

    // Cleared, so only warnings raised for the Google product count below.
    ui.messages.clear();
    const auto play = open(googleSubscription());
    ui.priceAnswers = {5.0};
    waitFor(play->editGooglePrice("FRA"));
    settle();
    ASSERT_TRUE(play->undoAvailability().canUndo);
    play->undo();
    settle();
    play->redo();
    settle();
    EXPECT_EQ(play->workingState().manualOverrides.at("FRA"), "5.0");
    // Redoing a typed Google price raises no warning, because a typed price is no ladder point.
    EXPECT_TRUE(orphanWarnings().empty());
}

TEST_F(PricingEditorDraftsTest, ADraftEqualToTheOpeningIsNotOfferedADifferentOneIsContinued)
{
    const PricingEditSnapshot opening = openingState();
    storeDraft(opening);
    {
        // In its own block, so this page is closed before the edited draft is stored.
        const auto same = open(entity_);
        EXPECT_EQ(same->offeredDraft(), std::nullopt);
    }
    settle();

    PricingEditSnapshot edited = opening;
    edited.strategyKey = "nearest";
    edited.overridesByIso3["FRA"] = ApplePricePoint{.id = "fra-2_49", .customerPrice = 2.49};
    storeDraft(edited);
    const auto controller = open(entity_);
    ASSERT_TRUE(controller->offeredDraft().has_value());
    // The offered draft is the stored one, compared by content.
    EXPECT_EQ(controller->offeredDraft()->snapshot.contentFingerprint(), edited.contentFingerprint());

    controller->continueDraft();
    settle();
    EXPECT_EQ(controller->offeredDraft(), std::nullopt);
    EXPECT_EQ(controller->workingState().manualOverrides.at("FRA"), "fra-2_49");
    EXPECT_EQ(scope_->selectedStrategyKeyProvider().get(), "nearest");
    // Continuing a draft starts a fresh history of one entry, with nothing to undo.
    EXPECT_FALSE(controller->undoAvailability().canUndo);
    EXPECT_EQ(entries(), 1u);
    // The continued state is saved again; the stored draft stays meanwhile.
    EXPECT_TRUE(storedDraft().has_value());
}

TEST_F(PricingEditorDraftsTest, DiscardDeletesTheDraftAndAFailedDeleteKeepsTheBanner)
{
    PricingEditSnapshot edited = openingState();
    edited.overridesByIso3["GBR"] = ApplePricePoint{.id = "gbr-1_29", .customerPrice = 1.29};
    storeDraft(edited);
    const auto controller = open(entity_);
    ASSERT_TRUE(controller->offeredDraft().has_value());

    // The next draft write fails, so the first discard throws.
    database->failNextDraftWrites(1);
    EXPECT_THROW(waitFor(controller->discardDraft()), std::exception);
    // After the failure the banner stays and the page is no longer busy, so the user can try
    // again.
    EXPECT_TRUE(controller->offeredDraft().has_value());
    EXPECT_FALSE(controller->draftBusy());
    EXPECT_TRUE(storedDraft().has_value());

    waitFor(controller->discardDraft());
    settle();
    EXPECT_EQ(controller->offeredDraft(), std::nullopt);
    EXPECT_EQ(storedDraft(), std::nullopt);

    pick(*controller, "FRA", "fra-2_49");
    advance(799);
    EXPECT_EQ(storedDraft(), std::nullopt);
    // A pick after the discard is saved as a new draft 800 ms later.
    advance(1);
    ASSERT_TRUE(storedDraft().has_value());
    EXPECT_EQ(storedDraft()->snapshot.overridesByIso3.at("FRA").id.str(), "fra-2_49");
}

// The sink the writer reports success to runs `onSuccess` once: the user's edit while the write,
// sent to the background, is still on its way back.
class InterruptingSink : public EditorMessageSink {
public:
    void showEditorMessage(const UserText&, EditorMessageTone tone) override
    {
        // Only success messages trigger the callback. std::exchange clears it before the call, so
        // it runs at most once, even if it leads to another success message.
        if (tone == EditorMessageTone::success && onSuccess) {
            std::exchange(onSuccess, nullptr)();
        }
    }
    std::function<void()> onSuccess;
};

TEST_F(PricingEditorDraftsTest, EditsDuringABackgroundWriteFollowTheAppliedStateAndStayTheDraft)
{
    const auto controller = open(entity_);
    pick(*controller, "FRA", "fra-2_49");
    InterruptingSink sink;
    // Runs inside the writer's success report, while the background write is still finishing.
    sink.onSuccess = [&] {
        ui.pickAnswers = {"gbr-1_29"};
        waitFor(controller->openPriceSheet("GBR"));
    };
    applyWhenReviewed();
    EXPECT_TRUE(waitFor(controller->reviewAndApply(QPointer<EditorMessageSink>(&sink))));
    settle();

    const auto history = scope_->pricingEditHistoryProvider().find(key());
    ASSERT_EQ(history->state().history.size(), 2u);
    // The applied state is the first entry, holding only France; the British edit follows it as
    // the second.
    const PricingEditSnapshot& canonical = history->state().history[0];
    EXPECT_EQ(canonical.descriptionCode, kEditorApplyCompletedDescription);
    EXPECT_EQ(canonical.overridesByIso3.size(), 1u);
    EXPECT_TRUE(canonical.overridesByIso3.contains("FRA"));

    controller->undo();
    settle();
    // Undo returns to the applied state, with France's override alone.
    EXPECT_EQ(controller->workingState().manualOverrides, (std::map<std::string, std::string>{{"FRA", "fra-2_49"}}));
    controller->redo();
    settle();
    advance(800);
    const std::optional<PricingDraft> draft = storedDraft();
    ASSERT_TRUE(draft.has_value());
    // After redo, the autosave stores the British edit made during the write as the draft.
    EXPECT_TRUE(draft->snapshot.overridesByIso3.contains("GBR"));
}

TEST_F(PricingEditorDraftsTest, AfterAnApplyTheNextEditIsSavedAsADraftAgain)
{
    const auto controller = open(entity_);
    pick(*controller, "FRA", "fra-2_49");
    advance(800);
    ASSERT_TRUE(storedDraft().has_value());
    applyWhenReviewed();
    EXPECT_TRUE(waitFor(controller->reviewAndApply(page())));
    settle();
    // A successful apply deletes the product's draft and reaches step 3.
    EXPECT_EQ(storedDraft(), std::nullopt);
    EXPECT_EQ(controller->workingState().stepIndex, 3);

    pick(*controller, "GBR", "gbr-1_29");
    advance(800);
    // The next edit after the apply is saved as a draft again.
    ASSERT_TRUE(storedDraft().has_value());
    EXPECT_TRUE(storedDraft()->snapshot.overridesByIso3.contains("GBR"));
}

TEST_F(PricingEditorDraftsTest, APageClosedDuringItsWriteLeavesNoDraftOfWhatWasSent)
{
    struct Case {
        const char* name;
        bool editBeforeClosing;
        bool draftLeft;
    };
    for (const Case& c : {Case{"closed as sent", false, false}, Case{"edited, then closed", true, true}}) {
        SCOPED_TRACE(c.name);
        // The database outlives the iterations, so each case starts without a stored draft.
        database->deletePricingDraft("draft::" + key());
        auto controller = open(entity_);
        pick(*controller, "FRA", "fra-2_49");
        InterruptingSink sink;
        sink.onSuccess = [&] {
            if (c.editBeforeClosing) {
                ui.pickAnswers = {"gbr-1_29"};
                waitFor(controller->openPriceSheet("GBR"));
            }
            // The page is destroyed inside the success report. The review task obtained before the
            // reset still completes, returning true.
            controller.reset();
        };
        applyWhenReviewed();
        EXPECT_TRUE(waitFor(controller->reviewAndApply(QPointer<EditorMessageSink>(&sink))));
        settle();
        EXPECT_EQ(controller, nullptr);
        // Only an edit made after the write leaves a draft; what was sent leaves none.
        EXPECT_EQ(storedDraft().has_value(), c.draftLeft);
        const std::vector<PricingDraft>* listed = scope_->pricingDraftsProvider().state().dataOrNull();
        ASSERT_NE(listed, nullptr);
        // The drafts list agrees with the database in both cases.
        EXPECT_EQ(listed->size(), c.draftLeft ? 1u : 0u);
    }
}

class EditorLadderReloadTest : public PricingEditorControllerTest {
protected:
    // Runs after the base members are built and before gtest calls SetUp, so the scope reads its
    // ladders from the temporary folder.
    EditorLadderReloadTest() { ladderFolder_ = folder_.path(); }

    // Created by the fixture and shared with the scope through ladderFolder_.
    const test::TemporaryDirectory folder_;
};

TEST_F(EditorLadderReloadTest, AnOpenEditorTakesNewPricePointsAtOnce)
{
    cache({appleSubscription()});
    apple->currentPrices = {price("USA", "USD", 1.99), price("NZL", "NZD", 2.99)};
    const auto controller = open(appleSubscription());
    ASSERT_EQ(controller->view().page, PricingEditorPage::editor);
    // No sheet opens for New Zealand here, so this queued answer is never taken, and the
    // assignment below replaces it.
    ui.pickAnswers = {std::nullopt};
    waitFor(controller->openPriceSheet("NZL"));

    // What a read of the user's account leaves: New Zealand with points of its own.
    std::ofstream(folder_.path() / "apple_subscription_price_points.json")
        << R"({"territories":[)"
           R"({"countryCode":"USA","countryName":"United States","currencyCode":"USD","points":[)"
           R"({"id":"usa-0_99","customerPrice":0.99},{"id":"usa-1_99","customerPrice":1.99}]},)"
           R"({"countryCode":"NZL","countryName":"New Zealand","currencyCode":"NZD","points":[)"
           R"({"id":"nzl-2_99","customerPrice":2.99},{"id":"nzl-3_49","customerPrice":3.49}]}]})";
    // The folder is read again and the ladder revision is raised. The test does both before it
    // expects the open page to see the new points.
    scope_->assetRepositoryProvider().reloadLadders();
    scope_->ladderRevisionProvider().set(scope_->ladderRevisionProvider().get() + 1);
    settle();

    ui.pickAnswers = {"nzl-3_49"};
    waitFor(controller->openPriceSheet("NZL"));
    // The shipped fixture ladders have no New Zealand: before the read no sheet opened for it.
    std::vector<std::size_t> offered;
    for (const PricePointSheetRequest& sheet : ui.sheets) {
        offered.push_back(sheet.ladder.size());
    }
    // A single sheet was shown, the one after the reload, offering New Zealand's two new points.
    EXPECT_EQ(offered, (std::vector<std::size_t>{2}));
    EXPECT_EQ(controller->workingState().manualOverrides.at("NZL"), "nzl-3_49");
}

}  // namespace
}  // namespace ferrolin
