/*
 * Checks which message keys a product kind gets, for its pricing title and its price-rules label,
 * on each store. kindCases is the one table that both tests read. The first test checks each
 * value, and the second checks across rows that no rules key is shared and that no rules key is
 * used on the other store.
 */
#include "logic/pricing_strategies/store_product_words.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

struct KindCase {
    EntityType type;
    StorePlatform platform;
    std::string title;
    std::string rules;
};

// A function-local static, so the table is built once and shared by both tests. Google has rows
// only for subscriptions and in-app purchases.
const std::vector<KindCase>& kindCases()
{
    static const std::vector<KindCase> cases{
        {EntityType::subscription, StorePlatform::apple, "subscription_pricing", "price_rules.app_store_subscription"},
        {EntityType::nonRenewingSubscription, StorePlatform::apple, "product_pricing_titles.non_renewing_subscription",
         "price_rules.app_store_non_renewing_subscription"},
        {EntityType::inAppPurchase, StorePlatform::apple, "product_pricing_titles.in_app_purchase",
         "price_rules.app_store_in_app_purchase"},
        {EntityType::appPrice, StorePlatform::apple, "product_pricing_titles.app_price",
         "price_rules.app_store_app_price"},
        {EntityType::subscription, StorePlatform::google, "subscription_pricing", "price_rules.google_subscription"},
        {EntityType::inAppPurchase, StorePlatform::google, "product_pricing_titles.one_time_product",
         "price_rules.google_one_time_product"},
    };
    return cases;
}

TEST(StoreProductWords, TitlesAndRulesNameTheKindInTheStoresOwnWords)
{
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.title + " / " + c.rules);
        EXPECT_EQ(productPricingTitleKey(c.type, c.platform), c.title);
        EXPECT_EQ(priceRulesLabel(c.type, c.platform), (UserText{.key = c.rules, .args = {}}));
    }
}

TEST(StoreProductWords, NoTwoKindsShareRulesWordsAndNeitherStoreBorrowsTheOthers)
{
    std::set<std::string> rules;
    for (const KindCase& c : kindCases()) {
        // insert's second element is false when a key is already present, so this fails on a
        // repeated rules key.
        EXPECT_TRUE(rules.insert(c.rules).second) << c.rules;
        // Ties the store to its rules key: a key contains "google" exactly when its row is a
        // Google row.
        const bool google = c.rules.find("google") != std::string::npos;
        EXPECT_EQ(google, c.platform == StorePlatform::google) << c.rules;
    }
    // A one-time product is never titled as a subscription, on either store.
    for (const StorePlatform platform : {StorePlatform::apple, StorePlatform::google}) {
        // The Apple case repeats a row of the table. The Google case checks that a Google in-app
        // purchase is not titled like a subscription.
        EXPECT_NE(productPricingTitleKey(EntityType::inAppPurchase, platform), "subscription_pricing");
    }
}

}  // namespace
}  // namespace ferrolin
