/*
 * Tests PricePointLaddersController, which reads App Store price-point ladders for a connected App
 * Store account through the fixture's apple fake. It shows the read as a progress card, writes the
 * ladder files into the scope's ladder folder and raises the ladder revision, so PPP computations
 * use the read territories. Each test builds an AppScope from given, whose folder lies in a fresh
 * temporary directory, so no ladder files exist until a test writes them. Tests start the
 * controller and pump the loop with settle(). They then check the card captured by lastCard(), the
 * status, the files and the revision.
 */
#include "state/price_points/price_point_ladders_controller.h"

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "data/local_assets/local_asset_repository.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "models/app_connection.h"
#include "models/pricing_entity.h"
#include "models/pricing_models.h"
#include "services/apple/apple_ladder_exporter.h"
#include "services/apple/apple_ladder_files.h"
#include "services/pricing/ppp_compute_service.h"
#include "services/progress_service.h"
#include "state/connections_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_cell.h"
#include "support/core_test_support.h"

namespace ferrolin {
namespace {

PricingEntity subscriptionEntity()
{
    // The entity handed to the PPP computation; the tests compare only the territories that come
    // back.
    PricingEntity entity;
    entity.id = "com.app|subscription|s1";
    entity.name = "Pro";
    entity.type = EntityType::subscription;
    return entity;
}
const PricingEntity kSubscription = subscriptionEntity();

// Two territories with two points each: a successful read reports a count of 2, and later
// computations yield exactly USA and DEU.
std::vector<AppleTerritory> readLadders()
{
    const auto territory = [](const char* code, const char* currency) {
        return AppleTerritory{.countryCode = code,
                              .countryName = code,
                              .currencyCode = currency,
                              .points = {ApplePricePoint{.id = std::string(code) + "-1", .customerPrice = 0.99},
                                         ApplePricePoint{.id = std::string(code) + "-2", .customerPrice = 1.99}}};
    };
    return {territory("USA", "USD"), territory("DEU", "EUR")};
}

std::set<std::string> territoriesOf(const PricingComputation& computation)
{
    // A set, so a territory that appears in several rows counts once.
    std::set<std::string> codes;
    for (const TerritoryPricing& row : computation.rows) {
        codes.insert(row.iso3Code);
    }
    return codes;
}

class PricePointLaddersControllerTest : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        // Every read from the apple fake returns these two territories unless a test sets a
        // failure.
        apple->pricePointLadders = readLadders();
        given = overrides();
        // Placed under the temporary directory; with no files there, the controller starts from
        // the shipped ladders.
        given.ladderFolder = folder.path() / "data";
    }

    AppConnection account(const std::string& id, StorePlatform platform = StorePlatform::apple)
    {
        // Apple by default; the label is what the status reports as the account label.
        return AppConnection{.id = id,
                             .platform = platform,
                             .label = "Studio " + id,
                             .createdAt = clock->now(),
                             .connected = true,
                             .accountIdentifier = std::nullopt,
                             .isPrimary = false};
    }

    // The read's card as last seen: a completed card goes by itself, at once in virtual time.
    static std::shared_ptr<std::optional<ProgressState>> lastCard(ProgressService& progress)
    {
        // Shared, so the connected slot keeps it alive and the caller sees each update.
        auto last = std::make_shared<std::optional<ProgressState>>();
        QObject::connect(&progress, &ProgressService::changed, [&progress, last] {
            for (const ProgressState& state : progress.operations()) {
                // Keeps only the ladder read's state; because the last state is stored, the
                // completed card stays visible after it leaves the operations list.
                if (state.id == PricePointLaddersController::kOperationId) {
                    *last = state;
                }
            }
        });
        return last;
    }

    // Lets the spawned read and what it causes run.
    static void settle()
    {
        // Several rounds, because the read runs as a spawned task whose progress and completion
        // arrive as further posted events.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
    }

    const test::TemporaryDirectory folder;
    AppScope::Overrides given;
};

TEST_F(PricePointLaddersControllerTest, ConnectingAnAppStoreAccountReadsEveryTerritoryAndComputationsUseThemAtOnce)
{
    AppScope scope(given);
    PricePointLaddersController& ladders = scope.pricePointLaddersProvider();
    ProgressService& progress = scope.progressServiceProvider();
    ladders.start();
    settle();
    // With no account, the shipped ladders are in use and can be stored over.
    EXPECT_EQ(ladders.status().origin, PricePointOrigin::shipped);
    EXPECT_TRUE(ladders.status().canStore);
    EXPECT_TRUE(apple->ladderReadConnections.empty()) << "no account, no read";
    // The shipped ladders cover more territories than the two the fake returns, so the later
    // equality shows that the read replaced them.
    const std::set<std::string> shipped
        = territoriesOf(waitFor(scope.pppComputerProvider().compute("ppp", kSubscription, PricingOptions{})));
    EXPECT_GT(shipped.size(), 2U);

    const auto card = lastCard(progress);
    std::vector<int> steps;
    // Records every step while the read runs, and checks that the card can be cancelled and stays
    // in the background.
    QObject::connect(&progress, &ProgressService::changed, [&] {
        for (const ProgressState& state : progress.operations()) {
            if (state.id == PricePointLaddersController::kOperationId && !state.isCompleted) {
                steps.push_back(state.currentStep);
                EXPECT_TRUE(state.isCancellable);
                EXPECT_FALSE(state.isForeground);
            }
        }
    });
    EXPECT_FALSE(ladders.status().googleConnected);
    // A Google connection is noted in the status but starts no read.
    waitFor(scope.connectionsProvider().upsert(account("google", StorePlatform::google)));
    settle();
    EXPECT_TRUE(apple->ladderReadConnections.empty()) << "a Google account gives no App Store price points";
    EXPECT_TRUE(ladders.status().googleConnected);
    EXPECT_TRUE(ladders.status().googleOnly()) << "the texts then ask for no App Store account";
    // The first App Store account starts the read.
    waitFor(scope.connectionsProvider().upsert(account("a1")));
    settle();
    EXPECT_FALSE(ladders.status().googleOnly());

    EXPECT_EQ(apple->ladderReadConnections, std::vector<std::string>{"a1"});
    // One step per territory of the territory list, which the fixture keeps short.
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), 0);
    ASSERT_TRUE(card->has_value());
    // Steps run from 0 to totalSteps and each is reported once, so a total of N gives N + 1
    // recorded steps; for example, steps 0, 1, 2 give a total of 2.
    EXPECT_EQ((*card)->totalSteps, static_cast<int>(steps.size()) - 1);
    EXPECT_EQ(steps.back(), (*card)->totalSteps);
    EXPECT_TRUE((*card)->isCompleted);
    EXPECT_TRUE((*card)->success);
    // The count is the number of territories read, here the fixture's two.
    EXPECT_EQ((*card)->completionMessage, untranslatedMessage("price_points.operation.done", {{"count", "2"}}));
    // A finished card no longer says it is reading.
    EXPECT_EQ((*card)->name, untranslatedMessage("price_points.settings.title", {}));

    const PricePointLaddersStatus& status = ladders.status();
    EXPECT_EQ(status.origin, PricePointOrigin::account);
    EXPECT_EQ(status.accountLabel, "Studio a1");
    EXPECT_EQ(status.territoryCount, 2);
    EXPECT_FALSE(status.onlyUnitedStates);
    EXPECT_FALSE(status.reading);
    // One successful read raises the revision from 0 to 1.
    EXPECT_EQ(scope.ladderRevisionProvider().get(), 1);
    EXPECT_TRUE(std::filesystem::exists(*given.ladderFolder / "apple_subscription_price_points.json"));
    EXPECT_TRUE(std::filesystem::exists(*given.ladderFolder / "apple_non_renewing_price_points.json"));
    // The computation now sees exactly the two territories that were read.
    EXPECT_EQ(territoriesOf(waitFor(scope.pppComputerProvider().compute("ppp", kSubscription, PricingOptions{}))),
              (std::set<std::string>{"USA", "DEU"}));

    // Saved again or another account added: the ladders are fresh, nothing is read again.
    waitFor(scope.connectionsProvider().upsert(account("a2")));
    settle();
    // Still the single read from a1.
    EXPECT_EQ(apple->ladderReadConnections.size(), 1U);
}

TEST_F(PricePointLaddersControllerTest, AFailedReadKeepsTheLaddersInUseAndSaysWhyOnTheCard)
{
    struct Case {
        const char* name;
        std::exception_ptr failure;
        const char* reason;
    };
    // An incomplete export and a rate-limited request, each mapped to its own reason key, which
    // the completion message nests inside the failed message.
    const std::vector<Case> cases{
        {"incomplete", std::make_exception_ptr(LadderExportError("2 of 175 territories have no usable price points")),
         "price_points.reasons.incomplete"},
        {"rate limited", std::make_exception_ptr(Exception("HTTP 429 Too Many Requests")),
         "price_points.reasons.rate_limited"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the scope is built, so the read it starts fails.
        apple->pricePointLadderFailure = c.failure;
        AppScope scope(given);
        const auto card = lastCard(scope.progressServiceProvider());
        waitFor(scope.connectionsProvider().upsert(account("a1")));
        scope.pricePointLaddersProvider().start();
        settle();

        ASSERT_TRUE(card->has_value());
        EXPECT_TRUE((*card)->isCompleted);
        EXPECT_FALSE((*card)->success);
        EXPECT_EQ(
            (*card)->completionMessage,
            untranslatedMessage("price_points.operation.failed", {{"reason", untranslatedMessage(c.reason, {})}}));
        EXPECT_EQ((*card)->name, untranslatedMessage("price_points.settings.title", {}));
        // Nothing is written and the revision stays 0, so the shipped ladders stay in use.
        EXPECT_FALSE(std::filesystem::exists(*given.ladderFolder / "apple_subscription_price_points.json"));
        EXPECT_EQ(scope.ladderRevisionProvider().get(), 0);
        EXPECT_EQ(scope.pricePointLaddersProvider().status().origin, PricePointOrigin::shipped);
        EXPECT_FALSE(scope.pricePointLaddersProvider().status().reading);
    }
}

TEST_F(PricePointLaddersControllerTest, CancellingFromTheCardWritesNothingAndLeavesNoCard)
{
    AppScope scope(given);
    ProgressService& progress = scope.progressServiceProvider();
    // The user presses the card's stop button once the first territory is read.
    QObject::connect(&progress, &ProgressService::changed, [&progress] {
        const std::optional<ProgressState> running
            = progress.getActiveOperationFamily(PricePointLaddersController::kOperationId);
        if (running && running->currentStep == 1 && running->isCancellable) {
            progress.cancelOperation(PricePointLaddersController::kOperationId);
        }
    });
    waitFor(scope.connectionsProvider().upsert(account("a1")));
    scope.pricePointLaddersProvider().start();
    settle();

    // The read was started once before it was stopped.
    EXPECT_EQ(apple->ladderReadConnections.size(), 1U);
    // Nothing to report: the card goes without a completion.
    EXPECT_TRUE(progress.operations().empty());
    EXPECT_FALSE(std::filesystem::exists(*given.ladderFolder / "apple_subscription_price_points.json"));
    EXPECT_EQ(scope.ladderRevisionProvider().get(), 0);
    EXPECT_FALSE(scope.pricePointLaddersProvider().status().reading);
}

TEST_F(PricePointLaddersControllerTest, AtStartUpLaddersReadMoreThanThirtyDaysAgoAreReadAgain)
{
    struct Case {
        const char* name;
        int ageDays;
        bool reads;
    };
    // Ladders read 5 days ago are kept; at 31 days they are read again.
    for (const Case& c : std::vector<Case>{{"fresh", 5, false}, {"old", 31, true}}) {
        SCOPED_TRACE(c.name);
        apple->ladderReadConnections.clear();
        // Writes ladder files plus a source record dated ageDays back by the fixture clock, so at
        // start the controller finds ladders from account a1.
        writeLadderFiles(*given.ladderFolder,
                         ExportedAppleLadders{.subscription = readLadders(), .nonRenewing = readLadders()});
        writePricePointSource(*given.ladderFolder,
                              PricePointFilesSource{.connectionId = "a1",
                                                    .accountLabel = "Studio a1",
                                                    .readAt = clock->now().addDays(-c.ageDays)});
        AppScope scope(given);
        waitFor(scope.connectionsProvider().upsert(account("a1")));
        scope.pricePointLaddersProvider().start();
        settle();

        EXPECT_EQ(!apple->ladderReadConnections.empty(), c.reads);
        // In both cases the existing files give the account origin; only whether a read happens
        // differs.
        EXPECT_EQ(scope.pricePointLaddersProvider().status().origin, PricePointOrigin::account);
    }
}

TEST_F(PricePointLaddersControllerTest, AReadThatThrowsUnexpectedlyLeavesNothingRunning)
{
    // Every translation throws a StateError, so the read fails in a way other than the failures it
    // reports on its card.
    given.messageTranslator = [](const std::string& key, const std::map<std::string, std::string>&) -> std::string {
        throw StateError("Missing translation \"" + key + "\"");
    };
    AppScope scope(given);
    waitFor(scope.connectionsProvider().upsert(account("a1")));
    scope.pricePointLaddersProvider().start();
    settle();

    // Despite the throw, the reading flag is reset, no operation stays active and the revision is
    // unchanged.
    EXPECT_FALSE(scope.pricePointLaddersProvider().status().reading);
    EXPECT_TRUE(scope.progressServiceProvider().activeOperations().empty());
    EXPECT_EQ(scope.ladderRevisionProvider().get(), 0);
}

}  // namespace
}  // namespace ferrolin
