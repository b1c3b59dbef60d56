#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/app_catalog_entry.h"
#include "models/pricing_entity.h"

// The app detail's decisions that need no widget: which entry a key opens, the product groups,
// the product search and the group filter, and the status of an app's own price.

namespace ferrolin {

// In the order the page shows them.
enum class ProductGroupType { all, subscriptions, nonRenewing, inAppPurchases, appPrices };

struct ProductGroup {
    ProductGroupType type = ProductGroupType::all;
    std::vector<PricingEntity> products;

    bool operator==(const ProductGroup&) const = default;
};

// The entry whose catalogue key, or else whose app id, equals `key`; without one, a stand-alone
// Apple entry named after the key, with no account and no products.
[[nodiscard]] AppCatalogEntry findAppEntry(const std::vector<AppCatalogEntry>& entries, const std::string& key);
// Whether findAppEntry finds an entry of the list for `key` rather than making a stand-alone one.
[[nodiscard]] bool listsAppEntry(const std::vector<AppCatalogEntry>& entries, const std::string& key);
// The store's id of the app a catalogue key names: what follows the account's "::", or the whole
// key when it names no account.
[[nodiscard]] std::string appIdOfCatalogKey(std::string_view key);

// The entry's four groups, subscriptions, non-renewing subscriptions, in-app purchases and app
// prices, each with the entry's products in their order (empty groups included).
[[nodiscard]] std::vector<ProductGroup> buildProductGroups(const AppCatalogEntry& entry);

// Whether the product's name, id, store product id, base plan id, purchase option id, type or
// state contains the query, ignoring case; an empty query matches every product.
[[nodiscard]] bool matchesSearch(const PricingEntity& entity, std::string_view query);

// The groups of the selected type (all: every group) with only the products matching the
// trimmed query; groups left empty are dropped.
[[nodiscard]] std::vector<ProductGroup> visibleProductGroups(const std::vector<ProductGroup>& groups,
                                                             ProductGroupType selected, std::string_view query);

[[nodiscard]] std::size_t productCount(const std::vector<ProductGroup>& groups);

struct ProductFilterOption {
    ProductGroupType type = ProductGroupType::all;
    std::size_t count = 0;

    bool operator==(const ProductFilterOption&) const = default;
};

// "All" with every product, then each group that has products; the counts ignore any search.
[[nodiscard]] std::vector<ProductFilterOption> productFilterOptions(const std::vector<ProductGroup>& groups);

// The group's title as the app's store names it (Google Play's in-app products are the App Store's
// in-app purchases), as a dotted localization key; "All products" for all.
[[nodiscard]] std::string_view productGroupTitleKey(ProductGroupType type, StorePlatform platform);

// Filtering is active when a group is selected or the trimmed query is not empty.
[[nodiscard]] bool productFilterActive(ProductGroupType selected, std::string_view query);

// An app's own price as the store lists it, from the entity's free-app flag.
enum class AppPriceStatus { free, paid, unknown };

[[nodiscard]] AppPriceStatus appPriceStatus(const PricingEntity& entity);

// What the page of an app's own price says of the status, in the words of the app's store (its
// in-app products on Google Play), as a dotted localization key.
[[nodiscard]] std::string_view appPriceDescriptionKey(AppPriceStatus status, StorePlatform platform);

}  // namespace ferrolin
