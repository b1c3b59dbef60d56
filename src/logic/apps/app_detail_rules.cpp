/*
 * Turns catalogue entries into what the app detail page shows, without any widget. findAppEntry
 * and listsAppEntry share entryOf, so they always agree on which entry a key opens.
 * buildProductGroups splits an entry's products into four fixed groups. visibleProductGroups then
 * narrows those groups by the selected type and by a case-folded search done through
 * matchesSearch. The filter options count the unfiltered groups, and the title and description
 * functions map types and price status to localization keys, with different wording for Google
 * Play.
 */
#include "logic/apps/app_detail_rules.h"

#include <algorithm>

#include "foundation/text.h"

namespace ferrolin {

namespace {

// An absent field never matches. The caller folds the query once, so each field only folds its own
// text.
bool containsFolded(const std::optional<std::string>& text, const std::string& foldedQuery)
{
    return text && toLowerAscii(*text).find(foldedQuery) != std::string::npos;
}

std::vector<AppCatalogEntry>::const_iterator entryOf(const std::vector<AppCatalogEntry>& entries,
                                                     const std::string& key)
{
    // The first entry matching by either key or app id wins, so an earlier entry matching only by
    // app id beats a later one matching by catalogue key.
    return std::find_if(entries.begin(), entries.end(), [&](const AppCatalogEntry& entry) {
        return entry.key() == key || entry.metadata.appId == key;
    });
}

}  // namespace

AppCatalogEntry findAppEntry(const std::vector<AppCatalogEntry>& entries, const std::string& key)
{
    const auto found = entryOf(entries, key);
    if (found != entries.end()) {
        return *found;
    }
    // Every metadata text is the key itself, so the page still has a name and bundle id to show
    // for an app the catalogue lacks.
    AppCatalogEntry standAlone;
    standAlone.metadata = {.appId = key,
                           .displayName = key,
                           .bundleId = key,
                           .platform = StorePlatform::apple,
                           .iconAsset = {},
                           .connectionId = {},
                           .connectionLabel = {}};
    standAlone.platform = StorePlatform::apple;
    return standAlone;
}

bool listsAppEntry(const std::vector<AppCatalogEntry>& entries, const std::string& key)
{
    return entryOf(entries, key) != entries.end();
}

std::string appIdOfCatalogKey(std::string_view key)
{
    const std::size_t separator = key.find("::");
    // Only the first "::" splits: "acct::com.x" gives "com.x", and "a::b::c" gives "b::c".
    return std::string(separator == std::string_view::npos ? key : key.substr(separator + 2));
}

std::vector<ProductGroup> buildProductGroups(const AppCatalogEntry& entry)
{
    // Always four groups in this order, even when empty; visibleProductGroups and
    // productFilterOptions drop the empty ones.
    return {
        {.type = ProductGroupType::subscriptions, .products = entry.subscriptions},
        {.type = ProductGroupType::nonRenewing, .products = entry.nonRenewingSubscriptions},
        {.type = ProductGroupType::inAppPurchases, .products = entry.inAppPurchases},
        {.type = ProductGroupType::appPrices, .products = entry.appPrices},
    };
}

bool matchesSearch(const PricingEntity& entity, std::string_view query)
{
    if (query.empty()) {
        return true;
    }
    // The query is folded but not trimmed here; visibleProductGroups trims it before calling.
    const std::string folded = toLowerAscii(query);
    return containsFolded(entity.name, folded) || containsFolded(entity.id, folded)
        || containsFolded(entity.storeProductId, folded) || containsFolded(entity.basePlanId, folded)
        || containsFolded(entity.purchaseOptionId, folded) || containsFolded(entity.purchaseOptionType, folded)
        || containsFolded(entity.purchaseOptionState, folded);
}

std::vector<ProductGroup> visibleProductGroups(const std::vector<ProductGroup>& groups, ProductGroupType selected,
                                               std::string_view query)
{
    const std::string trimmed = trim(query);
    std::vector<ProductGroup> visible;
    for (const ProductGroup& group : groups) {
        if (selected != ProductGroupType::all && group.type != selected) {
            continue;
        }
        // Only the type is copied; the products come from the filter below.
        ProductGroup kept{.type = group.type, .products = {}};
        std::copy_if(group.products.begin(), group.products.end(), std::back_inserter(kept.products),
                     [&](const PricingEntity& entity) { return matchesSearch(entity, trimmed); });
        if (!kept.products.empty()) {
            visible.push_back(std::move(kept));
        }
    }
    return visible;
}

std::size_t productCount(const std::vector<ProductGroup>& groups)
{
    std::size_t count = 0;
    for (const ProductGroup& group : groups) {
        count += group.products.size();
    }
    return count;
}

std::vector<ProductFilterOption> productFilterOptions(const std::vector<ProductGroup>& groups)
{
    // The "all" option always comes first and counts every product, giving a count of 0 when every
    // group is empty.
    std::vector<ProductFilterOption> options{{.type = ProductGroupType::all, .count = productCount(groups)}};
    for (const ProductGroup& group : groups) {
        if (!group.products.empty()) {
            options.push_back({.type = group.type, .count = group.products.size()});
        }
    }
    return options;
}

bool productFilterActive(ProductGroupType selected, std::string_view query)
{
    return selected != ProductGroupType::all || !trim(query).empty();
}

AppPriceStatus appPriceStatus(const PricingEntity& entity)
{
    // A missing flag means unknown; true gives free and false gives paid.
    if (!entity.isFreeApp) {
        return AppPriceStatus::unknown;
    }
    return *entity.isFreeApp ? AppPriceStatus::free : AppPriceStatus::paid;
}

std::string_view productGroupTitleKey(ProductGroupType type, StorePlatform platform)
{
    switch (type) {
    case ProductGroupType::subscriptions:
        return "subscriptions";
    case ProductGroupType::nonRenewing:
        return "non_renewing_subscriptions";
    case ProductGroupType::inAppPurchases:
        return platform == StorePlatform::google ? "in_app_products" : "in_app_purchases";
    case ProductGroupType::appPrices:
        return "app_prices";
    case ProductGroupType::all:
        // "all", and any value outside the listed cases, falls through to the all-products key.
        break;
    }
    return "app_detail.all_products";
}

std::string_view appPriceDescriptionKey(AppPriceStatus status, StorePlatform platform)
{
    const bool google = platform == StorePlatform::google;
    switch (status) {
    case AppPriceStatus::free:
        return google ? "app_detail.app_price.free_description_google" : "app_detail.app_price.free_description";
    case AppPriceStatus::paid:
        return google ? "app_detail.app_price.paid_description_google" : "app_detail.app_price.paid_description";
    case AppPriceStatus::unknown:
        // "unknown", and any value outside the cases, falls through to the unknown description.
        break;
    }
    return "app_detail.app_price.unknown_description";
}

}  // namespace ferrolin
