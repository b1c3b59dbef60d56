/*
 * Checks the rules behind an app's detail page: finding the catalogue entry for a key, splitting
 * its products into groups, searching and filtering those groups, and the app price status.
 * sampleApp builds one entry whose products fill the fields the search reads. productIds flattens
 * groups into product ids in display order, so results compare as plain lists.
 */
#include "logic/apps/app_detail_rules.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

PricingEntity product(const std::string& id, EntityType type)
{
    PricingEntity entity;
    entity.id = id;
    entity.name = id;
    entity.type = type;
    return entity;
}

// The monthly plan's base plan id, and the pack's purchase option id, type and state, are set so
// that the search test can find each one.
AppCatalogEntry sampleApp()
{
    AppCatalogEntry entry;
    entry.metadata.appId = "com.example.notes";
    entry.metadata.displayName = "Notes";
    entry.metadata.bundleId = "com.example.notes";
    entry.platform = StorePlatform::google;
    entry.connectionId = "c1";
    PricingEntity monthly = product("com.example.notes|monthly", EntityType::subscription);
    monthly.basePlanId = "p1m-auto";
    PricingEntity yearly = product("com.example.notes|yearly", EntityType::subscription);
    PricingEntity pack = product("com.example.notes|pack", EntityType::inAppPurchase);
    pack.purchaseOptionId = "legacy-buy";
    pack.purchaseOptionType = "rent";
    pack.purchaseOptionState = "inactive";
    entry.subscriptions = {monthly, yearly};
    entry.inAppPurchases = {pack};
    return entry;
}

std::vector<std::string> productIds(const std::vector<ProductGroup>& groups)
{
    std::vector<std::string> out;
    for (const ProductGroup& group : groups) {
        for (const PricingEntity& entity : group.products) {
            out.push_back(entity.id);
        }
    }
    return out;
}

TEST(AppListRules, DetailFindsTheEntryByCatalogueKeyOrAppIdElseAStandAloneOne)
{
    const std::vector<AppCatalogEntry> entries{sampleApp()};
    // A key matches either as "connection::appId" or as the bare app id.
    EXPECT_EQ(findAppEntry(entries, "c1::com.example.notes"), entries[0]);
    EXPECT_EQ(findAppEntry(entries, "com.example.notes"), entries[0]);

    // An unknown key yields an entry built from the key itself. Its name and bundle id are the
    // whole key, its platform is apple, and it has no connection and no products.
    const AppCatalogEntry standAlone = findAppEntry(entries, "c9::unknown");
    EXPECT_EQ(standAlone.metadata.displayName, "c9::unknown");
    EXPECT_EQ(standAlone.metadata.bundleId, "c9::unknown");
    EXPECT_EQ(standAlone.platform, StorePlatform::apple);
    EXPECT_FALSE(standAlone.connectionId);
    EXPECT_FALSE(standAlone.hasAnyProducts());
}

TEST(AppListRules, AKeyIsListedWhenFindingItNeedsNoStandAloneEntryAndNamesItsAppAfterTheAccount)
{
    const std::vector<AppCatalogEntry> entries{sampleApp()};
    struct Case {
        std::string key;
        bool listed;
        std::string appId;
    };
    for (const Case& c : {Case{"c1::com.example.notes", true, "com.example.notes"},
                          Case{"com.example.notes", true, "com.example.notes"},
                          Case{"c9::com.example.notes", false, "com.example.notes"},
                          Case{"c9::unknown", false, "unknown"}, Case{"unknown", false, "unknown"}}) {
        SCOPED_TRACE(c.key);
        // A key is listed only when it finds an entry without the stand-alone fallback.
        // "c9::com.example.notes" names a known app under another account, so it is not listed,
        // yet appIdOfCatalogKey still strips the "c9::" prefix.
        EXPECT_EQ(listsAppEntry(entries, c.key), c.listed);
        EXPECT_EQ(appIdOfCatalogKey(c.key), c.appId);
    }
    EXPECT_FALSE(listsAppEntry({}, "c1::com.example.notes"));
}

TEST(AppListRules, DetailSearchFindsEverySearchableField)
{
    const std::vector<ProductGroup> groups = buildProductGroups(sampleApp());
    struct Case {
        std::string query;
        std::vector<std::string> found;
    };
    // The search trims the query and ignores case. Results follow group order, with subscriptions
    // before in-app purchases even though sampleApp stores them in separate lists.
    const std::vector<Case> cases{
        {"P1M-AUTO", {"com.example.notes|monthly"}},
        {"legacy-buy", {"com.example.notes|pack"}},
        {"rent", {"com.example.notes|pack"}},
        {"inactive", {"com.example.notes|pack"}},
        {"  yearly ", {"com.example.notes|yearly"}},
        {"com.example", {"com.example.notes|monthly", "com.example.notes|yearly", "com.example.notes|pack"}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(productIds(visibleProductGroups(groups, ProductGroupType::all, c.query)), c.found) << c.query;
    }
}

TEST(AppListRules, DetailOptionsCountAllProductsWhileTheSearchNarrowsTheVisibleOnes)
{
    AppCatalogEntry onlyPurchases = sampleApp();
    onlyPurchases.subscriptions.clear();
    // The options leave out empty groups, and "all" counts every product.
    EXPECT_EQ(productFilterOptions(buildProductGroups(onlyPurchases)),
              (std::vector<ProductFilterOption>{{ProductGroupType::all, 1}, {ProductGroupType::inAppPurchases, 1}}));

    const std::vector<ProductGroup> groups = buildProductGroups(sampleApp());
    const std::vector<ProductGroup> visible = visibleProductGroups(groups, ProductGroupType::all, "monthly");
    // The search narrows the visible products to one, while the "all" option still counts three.
    EXPECT_EQ(productCount(visible), 1U);
    EXPECT_EQ(productFilterOptions(groups).front().count, 3U);

    // A group selected and a query matching nothing in it: nothing visible until reset.
    EXPECT_TRUE(visibleProductGroups(groups, ProductGroupType::inAppPurchases, "monthly").empty());
    // Any group other than "all", or a query that isn't blank, makes the filter count as active.
    EXPECT_TRUE(productFilterActive(ProductGroupType::inAppPurchases, ""));
    EXPECT_TRUE(productFilterActive(ProductGroupType::all, "x"));
    EXPECT_FALSE(productFilterActive(ProductGroupType::all, "  "));
}

TEST(AppListRules, AppPriceStatusFollowsTheFreeAppFlag)
{
    PricingEntity price = product("app", EntityType::appPrice);
    // An unset free-app flag gives unknown, so only an explicit flag yields free or paid.
    EXPECT_EQ(appPriceStatus(price), AppPriceStatus::unknown);
    price.isFreeApp = true;
    EXPECT_EQ(appPriceStatus(price), AppPriceStatus::free);
    price.isFreeApp = false;
    EXPECT_EQ(appPriceStatus(price), AppPriceStatus::paid);
}

}  // namespace
}  // namespace ferrolin
