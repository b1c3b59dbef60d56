/*
 * Maps a product kind and store to the dotted localization keys of its pricing page title, its
 * kind name and its price-rules summary. Each function is a pure lookup with no shared state, and
 * Google Play gets its own key only where its words differ.
 */
#include "logic/pricing_strategies/store_product_words.h"

#include "logic/code_texts.h"

namespace ferrolin {

std::string_view productPricingTitleKey(EntityType type, StorePlatform platform)
{
    // Each named kind returns inside the switch; appPrice breaks out to the fallback below, which
    // also catches any value outside the enum.
    switch (type) {
    case EntityType::subscription:
        return "subscription_pricing";
    case EntityType::nonRenewingSubscription:
        return "product_pricing_titles.non_renewing_subscription";
    case EntityType::inAppPurchase:
        return platform == StorePlatform::google ? "product_pricing_titles.one_time_product"
                                                 : "product_pricing_titles.in_app_purchase";
    case EntityType::appPrice:
        break;
    }
    return "product_pricing_titles.app_price";
}

std::string_view productKindLabelKey(EntityType type, StorePlatform platform)
{
    // Only Google Play's in-app purchase is renamed; every other kind and store pair takes
    // entityTypeLabelKey's key.
    if (type == EntityType::inAppPurchase && platform == StorePlatform::google) {
        return "entity_types.in_app_product";
    }
    return entityTypeLabelKey(type);
}

UserText priceRulesLabel(EntityType type, StorePlatform platform)
{
    if (platform == StorePlatform::google) {
        // Google Play has no apps priced here and calls its other products one-time products.
        return {.key = type == EntityType::subscription ? "price_rules.google_subscription"
                                                        : "price_rules.google_one_time_product",
                .args = {}};
    }
    // On the App Store each kind has its own price-points key, and appPrice falls through to the
    // key after the switch.
    switch (type) {
    case EntityType::subscription:
        return {.key = "price_rules.app_store_subscription", .args = {}};
    case EntityType::nonRenewingSubscription:
        return {.key = "price_rules.app_store_non_renewing_subscription", .args = {}};
    case EntityType::inAppPurchase:
        return {.key = "price_rules.app_store_in_app_purchase", .args = {}};
    case EntityType::appPrice:
        break;
    }
    return {.key = "price_rules.app_store_app_price", .args = {}};
}

}  // namespace ferrolin
