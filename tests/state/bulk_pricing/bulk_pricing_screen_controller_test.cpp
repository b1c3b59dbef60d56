/*
 * Tests BulkPricingScreenController against the seeded catalogue. A fixture builds an AppScope
 * over the fake database with an offline remote config, constructs the controller and pumps the Qt
 * event loop so that asynchronous loads and the search debounce finish before assertions. The
 * tests change selections, typed prices, rules and the platform through the controller's setters,
 * then check which rows, drafts, warnings and previews remain. Some tests then change the database
 * or a provider underneath the controller and check how its selections fall back.
 */
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "logic/bulk_pricing/bulk_pricing_layout.h"
#include "models/bulk_pricing_preview.h"
#include "state/app_preferences_controller.h"
#include "state/bulk_pricing/bulk_pricing_catalogue.h"
#include "state/connections_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_cell.h"

namespace ferrolin {
namespace {

// Uses the database, the preferences, overrides() and waitFor supplied by PricingScopeTest.
class BulkPricingWorkspace : public test::PricingScopeTest {
protected:
    // Draining the queue here delivers pending loads while scope_ and controller_ are still alive.
    void TearDown() override { settle(); }

    // Enough turns for the catalogue, the accounts, the preferences and the coverage to load,
    // and for a search to pass its debounce.
    static void settle()
    {
        // A fixed number of passes rather than a wait on a condition. Each processEvents call runs
        // only the events already queued, so chained loads need several turns.
        for (int turn = 0; turn < 40; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    // Seeding happens before the scope and the controller are built, so their first loads read the
    // seeded rows; seeded=false lets a test write its own rows instead.
    BulkPricingScreenController& open(bool seeded = true)
    {
        if (seeded) {
            test::BulkPricingCatalogue::seed(*database);
        }
        scope_ = std::make_unique<AppScope>(workspaceOverrides());
        controller_ = std::make_unique<BulkPricingScreenController>(*scope_);
        settle();
        return *controller_;
    }

    AppScope::Overrides workspaceOverrides()
    {
        AppScope::Overrides given = overrides();
        // Only the remote config service is swapped, and the rest comes from the base fixture's
        // overrides().
        given.remoteConfigService = test::offlineRemoteConfig();
        return given;
    }

    // The catalogue as a later sync left it.
    void reloadCatalogue()
    {
        // Invalidating the provider makes it read the database again, and settle lets the
        // controller react to the new catalogue.
        scope_->pricingEntitiesProvider().invalidate();
        settle();
    }

    static std::vector<std::string> names(const std::vector<BulkProductRow>& rows)
    {
        std::vector<std::string> found;
        for (const BulkProductRow& row : rows) {
            // Order is kept, so comparisons with names() check row order as well as membership.
            found.push_back(row.entity.name);
        }
        return found;
    }

    static const BulkProductRow& rowNamed(const BulkPricingScreenController& controller, const std::string& name)
    {
        for (const BulkProductRow& row : controller.rows()) {
            if (row.entity.name == name) {
                return row;
            }
        }
        // Throwing fails the test with the missing name instead of returning a reference to
        // nothing.
        throw std::runtime_error("no row " + name);
    }

    // scope_ is declared first, so controller_, which is built over *scope_, is destroyed before
    // it.
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<BulkPricingScreenController> controller_;
};

TEST_F(BulkPricingWorkspace, ScopesListTheirRowsAndVanishedSelectionsFallBackToTheFirst)
{
    BulkPricingScreenController& workspace = open();
    ASSERT_TRUE(workspace.catalogue().hasData());
    ASSERT_EQ(workspace.apps().size(), 3U) << "the app with only an app price is not offered";
    // The first app offered is Acme's Journal, and its account becomes the selected account.
    EXPECT_EQ(workspace.selections(), (BulkSelections{.appKey = "c-acme::com.journal", .connectionId = "c-acme"}));
    EXPECT_EQ(names(workspace.rows()), std::vector<std::string>{"Themes"});

    workspace.setExportScope(BulkExportScope::account);
    // Account scope lists all of Acme's rows: Journal's first, then Notes'.
    EXPECT_EQ(names(workspace.rows()), (std::vector<std::string>{"Themes", "Notes Plus"}));
    workspace.setExportScope(BulkExportScope::allAccounts);
    // Acme's rows come before Zeta Studio's, matching account order by label.
    EXPECT_EQ(names(workspace.rows()),
              (std::vector<std::string>{"Themes", "Notes Plus", "Pro Monthly", "Pro Yearly", "Season Pass", "Coins"}));
    // With no prices typed, the six listed rows give nonRenewingSubscription; Journal alone gave
    // inAppPurchase.
    EXPECT_EQ(workspace.rulesEntityType(), EntityType::nonRenewingSubscription);

    // The selected app disappears with the next sync: the first remaining app is chosen.
    workspace.setExportScope(BulkExportScope::app);
    // Rewrites the cache without Journal's entities, as a later sync would.
    std::vector<PricingEntity> remaining = database->loadCachedPricingEntities();
    std::erase_if(remaining, [](const PricingEntity& entity) { return entity.id.starts_with("com.journal|"); });
    database->cachePricingEntities(remaining, StorePlatform::apple);
    reloadCatalogue();
    EXPECT_EQ(workspace.selections().appKey, "c-acme::com.notes");
    EXPECT_EQ(names(workspace.rows()), std::vector<std::string>{"Notes Plus"});
    // Notes Plus alone makes the rules a subscription's.
    EXPECT_EQ(workspace.rulesEntityType(), EntityType::subscription);

    // The selected account disappears: the first account by label is chosen.
    workspace.setExportScope(BulkExportScope::account);
    workspace.selectAccount("c-zeta");
    EXPECT_EQ(names(workspace.rows()), (std::vector<std::string>{"Pro Monthly", "Pro Yearly", "Season Pass", "Coins"}));
    // waitFor completes the deletion task, and settle lets the controller see the reduced account
    // list.
    waitFor(scope_->connectionsProvider().deleteConnection("c-zeta"));
    settle();
    // Acme is the only account left, so it is chosen.
    EXPECT_EQ(workspace.selections().connectionId, "c-acme");
    EXPECT_EQ(names(workspace.rows()), std::vector<std::string>{"Notes Plus"});
}

TEST_F(BulkPricingWorkspace, ASearchKeepsTypedPricesAndAScopeChangeDropsThem)
{
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    const std::string yearly = rowNamed(workspace, "Pro Yearly").key;
    // A comma decimal is accepted; the draft below reads it as 9.99.
    workspace.setPriceText(yearly, "9,99");
    // Unparseable text is kept but not counted as a price, and it surfaces as a warning in the
    // drafts.
    workspace.setPriceText(rowNamed(workspace, "Coins").key, "abc");
    EXPECT_EQ(workspace.pricedCount(), 1U);
    EXPECT_TRUE(workspace.canPreview());

    workspace.setSearchText("notes");
    EXPECT_EQ(workspace.visibleRows().size(), 6U) << "the search waits for the typing to pause";
    settle();
    // Drafts come from all typed prices, not from the visible rows: the one draft is Pro Yearly's
    // although only Notes Plus is shown.
    EXPECT_EQ(names(workspace.visibleRows()), std::vector<std::string>{"Notes Plus"});
    EXPECT_EQ(workspace.priceText(yearly), "9,99");
    EXPECT_EQ(workspace.pricedCount(), 1U);
    const BulkDrafts drafts = workspace.drafts();
    ASSERT_EQ(drafts.drafts.size(), 1U);
    EXPECT_DOUBLE_EQ(*drafts.drafts[0].newUsBasePrice, 9.99);
    // "ppp" is the default strategy.
    EXPECT_EQ(drafts.drafts[0].strategy, "ppp");
    EXPECT_EQ(drafts.warnings, std::vector<std::string>{"Coins: US base price is invalid."});

    // Leaving the scope and returning clears every typed price.
    workspace.setExportScope(BulkExportScope::app);
    workspace.setExportScope(BulkExportScope::allAccounts);
    EXPECT_EQ(workspace.priceText(yearly), "");
    EXPECT_EQ(workspace.pricedCount(), 0U);
    EXPECT_FALSE(workspace.canPreview());

    // A key that names no row of the current scope is dropped.
    workspace.setPriceText("apple::c-gone::com.x::x::::", "5");
    EXPECT_TRUE(workspace.priceTexts().empty()) << "a price for a row outside the scope is not kept";
}

TEST_F(BulkPricingWorkspace, ACatalogueWithNothingToPriceHasNoRowsAndNoExportOrPreview)
{
    // Only an account is stored, with no app metadata or entities.
    database->upsertConnections({test::BulkPricingCatalogue::account("c-solo", "Solo")});
    BulkPricingScreenController& workspace = open(false);
    ASSERT_TRUE(workspace.catalogue().hasData());
    EXPECT_TRUE(workspace.apps().empty());
    EXPECT_TRUE(workspace.rows().empty());
    EXPECT_FALSE(workspace.canExport());
    EXPECT_FALSE(workspace.canPreview());
    // The account is still selected; appKey stays empty.
    EXPECT_EQ(workspace.selections(), (BulkSelections{.connectionId = "c-solo"}));
}

TEST_F(BulkPricingWorkspace, OnlyTheOtherStoreTabResetsTheWorkspace)
{
    BulkPricingScreenController& workspace = open();
    workspace.setExportScope(BulkExportScope::allAccounts);
    const std::string notes = rowNamed(workspace, "Notes Plus").key;
    workspace.setPriceText(notes, "2.99");
    workspace.setSearchText("plus");
    settle();
    // Strategy, minimum, warnings and preview are all set, so the platform switch below can show
    // which of them it resets.
    workspace.setStrategyKey("bigmac");
    workspace.setMinimumText("1");
    workspace.setWarnings({"Coins: US base price is invalid."});
    workspace.setPreview(std::make_shared<BulkPricingPreview>());

    int changes = 0;
    // Counts every changed signal emitted from here on.
    QObject::connect(&workspace, &Observable::changed, [&] { ++changes; });
    // Re-selecting the current platform emits nothing and keeps all state.
    workspace.selectPlatform(StorePlatform::apple);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(workspace.priceText(notes), "2.99");
    EXPECT_NE(workspace.preview(), nullptr);

    // Switching to Google Play clears prices, search, warnings and the preview, but keeps the
    // scope, the strategy and the minimum.
    workspace.selectPlatform(StorePlatform::google);
    EXPECT_EQ(scope_->selectedPlatformProvider().get(), StorePlatform::google);
    EXPECT_TRUE(workspace.priceTexts().empty());
    EXPECT_EQ(workspace.searchText(), "");
    EXPECT_EQ(workspace.searchQuery(), "");
    EXPECT_TRUE(workspace.warnings().empty());
    EXPECT_EQ(workspace.preview(), nullptr);
    EXPECT_EQ(workspace.exportScope(), BulkExportScope::allAccounts);
    EXPECT_EQ(workspace.strategyKey(), "bigmac");
    EXPECT_EQ(workspace.minimumText(), "1");
    settle();
    EXPECT_TRUE(workspace.rows().empty()) << "the App Store rows are not shown on the Google Play tab";

    workspace.selectPlatform(StorePlatform::apple);
    settle();
    EXPECT_EQ(workspace.priceText(notes), "") << "coming back does not bring the typed prices back";
}

TEST_F(BulkPricingWorkspace, RuleChangesDiscardThePreviewAndTheMinimumsStayEqual)
{
    BulkPricingScreenController& workspace = open();
    EXPECT_EQ(workspace.strategyKey(), "ppp");
    EXPECT_EQ(workspace.preferredEnding(), std::nullopt);

    const auto previewed = [&] { workspace.setPreview(std::make_shared<BulkPricingPreview>()); };
    int changes = 0;
    QObject::connect(&workspace, &Observable::changed, [&] { ++changes; });

    previewed();
    workspace.setStrategyKey("ppp");
    EXPECT_EQ(workspace.preview(), nullptr) << "re-choosing the selected strategy still counts as a choice";
    // One change from setPreview and one from setStrategyKey.
    EXPECT_EQ(changes, 2);

    previewed();
    workspace.setPreferredEnding(0.99);
    EXPECT_EQ(workspace.preview(), nullptr);
    EXPECT_EQ(workspace.preferredEnding(), 0.99);

    previewed();
    // The raw text is kept, including spaces; the parsed minimum trims it and reads the comma,
    // giving 2.5.
    workspace.setMinimumText(" 2,5 ");
    EXPECT_EQ(workspace.preview(), nullptr);
    EXPECT_EQ(workspace.previewMinimumText(), " 2,5 ");
    EXPECT_DOUBLE_EQ(workspace.minimumBasePrice(), 2.5);
    workspace.setPreviewMinimumText("-5");
    // minimumText and previewMinimumText read the same value.
    EXPECT_EQ(workspace.minimumText(), "-5");
    // A negative minimum gives a minimum base price of 0.
    EXPECT_DOUBLE_EQ(workspace.minimumBasePrice(), 0.0);

    previewed();
    // Selecting another app keeps the preview, but editing a price discards it.
    workspace.selectApp("c-acme::com.notes");
    EXPECT_NE(workspace.preview(), nullptr) << "another app keeps the preview";
    workspace.setPriceText(rowNamed(workspace, "Notes Plus").key, "3");
    EXPECT_EQ(workspace.preview(), nullptr);
}

TEST_F(BulkPricingWorkspace, TheTableUsesTheStandardDensityUntilThePreferencesLoad)
{
    preferences->initialize();
    // Compact density is saved before the scope exists, yet the controller reports nothing until
    // the preferences load.
    preferences->setTableDensity(TableDensity::compact);
    test::BulkPricingCatalogue::seed(*database);
    scope_ = std::make_unique<AppScope>(workspaceOverrides());
    controller_ = std::make_unique<BulkPricingScreenController>(*scope_);
    EXPECT_EQ(controller_->tableDensity(), std::nullopt);
    // With no density known, a product row is 74 units tall.
    EXPECT_DOUBLE_EQ(productRowExtent(false, controller_->tableDensity()), 74.0);
    settle();
    EXPECT_EQ(controller_->tableDensity(), TableDensity::compact);
}

TEST_F(BulkPricingWorkspace, CoverageFollowsTheRulesLadder)
{
    BulkPricingScreenController& workspace = open();
    // Coverage only has to have finished loading, whether it succeeded or failed.
    ASSERT_TRUE(workspace.coverage().hasData() || workspace.coverage().hasError());
    // The first app sells an in-app purchase alone: its rules are not a subscription's.
    EXPECT_EQ(workspace.rulesEntityType(), EntityType::inAppPurchase);
    workspace.setExportScope(BulkExportScope::allAccounts);
    EXPECT_EQ(workspace.rulesEntityType(), EntityType::nonRenewingSubscription);
    EXPECT_NE(scope_->strategyCoverageProvider().find(EntityType::nonRenewingSubscription), nullptr);

    // Two subscriptions and a consumable given prices: the rules speak of a subscription's ladder,
    // whatever else the page lists; with no price left they speak of every product listed again.
    const auto keyOf = [&workspace](const std::string& name) {
        for (const BulkProductRow& row : workspace.rows()) {
            if (row.entity.name == name) {
                return row.key;
            }
        }
        return std::string{};
    };
    for (const char* name : {"Pro Monthly", "Pro Yearly", "Coins"}) {
        ASSERT_FALSE(keyOf(name).empty()) << name;
        workspace.setPriceText(keyOf(name), "4.99");
    }
    // Typed prices on two subscriptions and a consumable make the rules a subscription's, even
    // with other products listed.
    EXPECT_EQ(workspace.rulesEntityType(), EntityType::subscription);
    EXPECT_NE(scope_->strategyCoverageProvider().find(EntityType::subscription), nullptr);
    for (const char* name : {"Pro Monthly", "Pro Yearly", "Coins"}) {
        // Clearing every price returns the rules to the type drawn from all listed rows.
        workspace.setPriceText(keyOf(name), "");
    }
    EXPECT_EQ(workspace.rulesEntityType(), EntityType::nonRenewingSubscription);
}

}  // namespace
}  // namespace ferrolin
