/*
 * Tests AppDetailController, which shows one catalogue entry's products in groups, with a group
 * selection, a text query, filter options and a reset. SetUp builds an AppScope over the
 * PricingScopeTest fakes, adds Play connection "g1", gives the fake Google client three products
 * of package com.example.notes, selects Google, reads the app catalogue and refreshes it, with
 * event turns in between. Tests check that a later catalogue refresh updates the products while
 * keeping the chosen group and query, and that an unknown key gives an entry with no products.
 */
#include "state/apps/app_detail_controller.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include "fakes/task_test_support.h"
#include "state/computed.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_cell.h"

namespace ferrolin {
namespace {

// The id joins the package, the type's name and the product name with "|", in the form the
// catalogue splits back into package and product.
PricingEntity playProduct(const std::string& name, EntityType type)
{
    PricingEntity product;
    product.id = "com.example.notes|" + std::string(ferrolin::name(type)) + "|" + name;
    product.name = name;
    product.type = type;
    product.platform = StorePlatform::google;
    return product;
}

class AppDetailScreen : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        scope = std::make_unique<AppScope>(overrides());
        database->upsertConnection({.id = "g1",
                                    .platform = StorePlatform::google,
                                    .label = "Play",
                                    .createdAt = DateTime::utc(2025, 1, 1),
                                    .connected = true,
                                    .accountIdentifier = std::nullopt,
                                    .isPrimary = false});
        google->fetchResult = {.entities = {playProduct("coins", EntityType::inAppPurchase),
                                            playProduct("gems", EntityType::inAppPurchase),
                                            playProduct("monthly", EntityType::subscription)},
                               .errors = {}};
        // Google is selected before the catalogue is read, so the catalogue lists the Google
        // entries once the refresh below lands.
        scope->selectedPlatformProvider().set(StorePlatform::google);
        (void)scope->appCatalogProvider();
        settle();
        (void)waitFor(scope->pricingEntitiesProvider().refresh(StorePlatform::google));
        settle();
    }

    // Four passes of the event queue are enough for the chained updates in these tests to arrive.
    void settle()
    {
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<AppScope> scope;
};

// With the in-app group selected, "ns" matches "coins" but not "gems". After "tokens" is added and
// refreshed, it matches "coins" and "tokens", while the first filter option counts all four
// products. Resetting turns the filter off and shows all four.
TEST_F(AppDetailScreen, FollowsACatalogueChangeKeepingTheGroupAndQuery)
{
    AppDetailController controller(*scope, "g1::com.example.notes");
    ASSERT_EQ(controller.entry().metadata.appId, "com.example.notes");
    controller.selectGroup(ProductGroupType::inAppPurchases);
    controller.setQuery("ns");
    EXPECT_EQ(productCount(controller.visibleGroups()), 1U);  // coins

    google->fetchResult.entities.push_back(playProduct("tokens", EntityType::inAppPurchase));
    (void)waitFor(scope->pricingEntitiesProvider().refresh(StorePlatform::google));
    settle();

    EXPECT_EQ(controller.selectedGroup(), ProductGroupType::inAppPurchases);
    EXPECT_EQ(productCount(controller.visibleGroups()), 2U);  // coins, tokens
    EXPECT_EQ(controller.filterOptions().front().count, 4U);

    controller.resetFilters();
    EXPECT_FALSE(controller.filterActive());
    EXPECT_EQ(productCount(controller.visibleGroups()), 4U);
}

// With no matching entry, the display name falls back to the key itself and no group is shown.
TEST_F(AppDetailScreen, AnUnknownKeyGivesAStandAloneEntryWithoutProducts)
{
    AppDetailController controller(*scope, "g9::com.unknown");
    EXPECT_EQ(controller.entry().metadata.displayName, "g9::com.unknown");
    EXPECT_TRUE(controller.visibleGroups().empty());
}

}  // namespace
}  // namespace ferrolin
