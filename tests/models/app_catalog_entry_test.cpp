/*
 * Checks two AppCatalogEntry behaviours. hasAnyProducts turns true once any one of its four
 * product lists holds an item. key() joins a trimmed connection id to the app id with "::", and
 * falls back to the bare app id when the connection id is absent or blank.
 */
#include "models/app_catalog_entry.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(AppCatalogEntry, HasAnyProductsWhenOneListIsFilled)
{
    const PricingEntity product{.id = "com.x|appPrice|1", .name = "X"};
    const AppCatalogEntry empty{.metadata = {.appId = "com.x"}};
    EXPECT_FALSE(empty.hasAnyProducts());
    // Pointers to members let one loop fill each list in turn, each on a fresh copy of the empty
    // entry, so every list is tested on its own.
    for (auto list : {&AppCatalogEntry::inAppPurchases, &AppCatalogEntry::subscriptions,
                      &AppCatalogEntry::nonRenewingSubscriptions, &AppCatalogEntry::appPrices}) {
        AppCatalogEntry entry = empty;
        (entry.*list).push_back(product);
        EXPECT_TRUE(entry.hasAnyProducts());
    }
}

TEST(AppCatalogEntry, KeyJoinsTrimmedConnectionAndAppId)
{
    struct Case {
        std::optional<std::string> connectionId;
        std::string key;
    };
    for (const auto& c : {Case{"conn-1", "conn-1::com.x"}, Case{"  conn-1 \t", "conn-1::com.x"},
                          Case{std::nullopt, "com.x"}, Case{"", "com.x"}, Case{"   ", "com.x"}}) {
        SCOPED_TRACE(c.key);
        // The metadata carries its own connection id, but the expected keys show that only the
        // entry's own connectionId feeds the key.
        const AppCatalogEntry entry{.metadata = {.appId = "com.x", .connectionId = "ignored"},
                                    .connectionId = c.connectionId};
        EXPECT_EQ(entry.key(), c.key);
    }
}

}  // namespace
}  // namespace ferrolin
