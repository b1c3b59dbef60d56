/*
 * Checks buildAppCatalog and decodeCatalogGroupKey. buildAppCatalog gathers pricing products and
 * app metadata into one entry per account and app. decodeCatalogGroupKey splits the
 * "connection::app" keys those entries carry. Small factories build products, apps and accounts
 * with fixed defaults, and summary flattens each entry into one line, so a whole catalogue
 * compares as a list of strings. The table test passes each case's platform, metadata, products
 * and optional account list to the builder and expects exactly those lines, in that order.
 */
#include "logic/app_catalog.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

constexpr auto apple = StorePlatform::apple;
constexpr auto google = StorePlatform::google;

// The name is the text after the last '|'. With no '|', rfind gives npos, npos + 1 wraps to 0, and
// the whole id becomes the name. So "x" is named "x", and "com.foo|subscription|yearly" is named
// "yearly".
PricingEntity product(const std::string& id, EntityType type, std::optional<std::string> connectionId,
                      std::optional<std::string> label = std::nullopt, StorePlatform platform = apple)
{
    PricingEntity value;
    value.id = id;
    value.name = id.substr(id.rfind('|') + 1);
    value.type = type;
    value.platform = platform;
    value.connectionId = std::move(connectionId);
    value.connectionLabel = std::move(label);
    return value;
}

AppMetadata app(const std::string& appId, const std::string& name, std::optional<std::string> connectionId,
                StorePlatform platform = apple, const std::string& bundleId = "")
{
    // The bundle id falls back to the app id, so only the bundle-id case needs to pass one.
    return {.appId = appId,
            .displayName = name,
            .bundleId = bundleId.empty() ? appId : bundleId,
            .platform = platform,
            .iconAsset = std::nullopt,
            .connectionId = std::move(connectionId),
            .connectionLabel = std::nullopt};
}

AppConnection account(const std::string& id, const std::string& label, StorePlatform platform = apple,
                      bool connected = true)
{
    // Accounts default to connected and not primary. The creation date is fixed, so no case
    // depends on the clock.
    return {.id = id,
            .platform = platform,
            .label = label,
            .createdAt = DateTime::utc(2025, 1, 1),
            .connected = connected,
            .accountIdentifier = std::nullopt,
            .isPrimary = false};
}

// "label / name / key / iap,sub,nonRenewing,appPrice names" of each entry.
std::vector<std::string> summary(const std::vector<AppCatalogEntry>& entries)
{
    std::vector<std::string> lines;
    for (const AppCatalogEntry& entry : entries) {
        std::string line
            = entry.connectionLabel.value_or("-") + " / " + entry.metadata.displayName + " / " + entry.key() + " /";
        // Each entry yields four bracketed lists in this fixed order. So "[gems] [monthly,yearly]
        // [] []" reads as in-app purchases, subscriptions, non-renewing subscriptions, then app
        // prices.
        for (const auto* list :
             {&entry.inAppPurchases, &entry.subscriptions, &entry.nonRenewingSubscriptions, &entry.appPrices}) {
            line += " [";
            for (const PricingEntity& item : *list) {
                // A comma is added only when the last character isn't the opening bracket, so the
                // first name follows "[" directly.
                line += (line.back() == '[' ? "" : ",") + item.name;
            }
            line += "]";
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(AppCatalog, GroupsProductsUnderTheirAppsAndAccounts)
{
    using Metadata = InsertionOrderedMap<std::string, AppMetadata>;
    // c1 is a connected account labelled "Studio", and g1 is a connected Google account labelled
    // "Play". c9, used by one product, is in neither, so that product keeps the label stamped on
    // it.
    const std::vector<AppConnection> accounts{account("c1", "Studio"), account("g1", "Play", google)};
    // The platform picks which store's products and metadata are kept. In the case whose only
    // account is disconnected and whose only product belongs to Google, no entry is expected at
    // all, not even for the metadata.
    struct Case {
        std::string name;
        StorePlatform platform;
        Metadata metadata;
        std::vector<PricingEntity> products;
        // Left empty to model account data that isn't loaded yet; the builder then receives a null
        // pointer rather than an empty list.
        std::optional<std::vector<AppConnection>> connections;
        std::vector<std::string> expected;
    };
    // The expected lines show these rules. A product goes under the app whose id or bundle id
    // equals its first '|' part, ignoring case, and the key keeps the metadata's spelling. Lists
    // are not in input order: yearly, given first, still follows monthly. A listed account's label
    // beats the label stamped on a product. An entry without a connection has the bare app id as
    // key and "-" as label, and it sorts first. Entries sort by label, then by name, ignoring
    // case. Google names lose HTML escapes and the store suffix.
    const std::vector<Case> cases{
        {"an id without parts belongs to unknown-app",
         apple,
         {},
         {product("x", EntityType::inAppPurchase, "c1")},
         accounts,
         {"Studio / unknown-app / c1::unknown-app / [x] [] [] []"}},
        {"metadata finds its products whatever the letter case of the app id",
         apple,
         {{"c1::com.Foo", app("com.Foo", "Foo", "c1")}},
         {product("com.foo|subscription|yearly", EntityType::subscription, "c1"),
          product("com.foo|subscription|monthly", EntityType::subscription, "c1"),
          product("com.foo|inAppPurchase|gems", EntityType::inAppPurchase, "c1")},
         accounts,
         {"Studio / Foo / c1::com.Foo / [gems] [monthly,yearly] [] []"}},
        {"metadata finds its products by bundle id",
         apple,
         {{"c1::123", app("123", "Bar", "c1", apple, "com.bar")}},
         {product("com.bar|appPrice|app", EntityType::appPrice, "c1")},
         accounts,
         {"Studio / Bar / c1::123 / [] [] [] [app]"}},
        {"an app without products has four empty lists",
         apple,
         {{"c1::com.empty", app("com.empty", "Empty", "c1")}},
         {},
         accounts,
         {"Studio / Empty / c1::com.empty / [] [] [] []"}},
        {"products without metadata: label from the product, the account, or the default",
         apple,
         {},
         {product("com.a|inAppPurchase|1", EntityType::inAppPurchase, "c9", "Own label"),
          product("com.b|inAppPurchase|2", EntityType::inAppPurchase, "c1"),
          product("com.c|inAppPurchase|3", EntityType::inAppPurchase, std::nullopt)},
         accounts,
         {"- / com.c / com.c / [3] [] [] []", "Own label / com.a / c9::com.a / [1] [] [] []",
          "Studio / com.b / c1::com.b / [2] [] [] []"}},
        {"the account's name now wins over the one stamped on its products at the last sync",
         apple,
         {},
         {product("com.d|inAppPurchase|4", EntityType::inAppPurchase, "c1", "Old name")},
         accounts,
         {"Studio / com.d / c1::com.d / [4] [] [] []"}},
        {"no connected account and no products: empty despite metadata",
         apple,
         {{"c1::com.foo", app("com.foo", "Foo", "c1")}},
         {product("com.g|subscription|s|p", EntityType::subscription, "g1", std::nullopt, google)},
         std::vector<AppConnection>{account("c1", "Studio", apple, false)},
         {}},
        {"no accounts loaded yet but cached products: listed",
         apple,
         {},
         {product("com.a|inAppPurchase|1", EntityType::inAppPurchase, "c1")},
         std::nullopt,
         {"- / com.a / c1::com.a / [1] [] [] []"}},
        {"Google names lose escapes and the store suffix",
         google,
         {{"g1::com.g", app("com.g", "Foo &amp; Bar - Apps on Google Play", "g1", google)},
          {"c1::com.foo", app("com.foo", "Apple app", "c1")}},
         {},
         accounts,
         {"Play / Foo & Bar / g1::com.g / [] [] [] []"}},
        {"every app of the label sorting first comes first, ignoring case",
         apple,
         {{"c2::com.a", app("com.a", "alpha", "c2")},
          {"c1::com.z", app("com.z", "Zeta", "c1")},
          {"c1::com.b", app("com.b", "beta", "c1")}},
         {},
         std::vector<AppConnection>{account("c1", "a studio"), account("c2", "B Studio")},
         {"a studio / beta / c1::com.b / [] [] [] []", "a studio / Zeta / c1::com.z / [] [] [] []",
          "B Studio / alpha / c2::com.a / [] [] [] []"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<AppCatalogEntry> catalog
            = buildAppCatalog(c.platform, c.metadata, c.products, c.connections ? &*c.connections : nullptr);
        EXPECT_EQ(summary(catalog), c.expected);
    }
}

TEST(AppCatalog, EachGroupIsListedOnce)
{
    // Two apps whose ids differ only in case: the first takes the group, the second finds none.
    const InsertionOrderedMap<std::string, AppMetadata> metadata{{"com.foo", app("com.foo", "One", std::nullopt)},
                                                                 {"COM.FOO", app("COM.FOO", "Two", std::nullopt)}};
    // With no connection, the group key is the bare app id. The product matches both spellings
    // when case is ignored, but it goes only to "One", the first entry inserted. "Two" is still
    // listed, with four empty lists.
    const std::vector<AppCatalogEntry> catalog = buildAppCatalog(
        apple, metadata, {product("com.foo|inAppPurchase|1", EntityType::inAppPurchase, std::nullopt)}, nullptr);

    EXPECT_EQ(summary(catalog),
              (std::vector<std::string>{"- / One / com.foo / [1] [] [] []", "- / Two / COM.FOO / [] [] [] []"}));
}

TEST(AppCatalog, DecodesGroupKeys)
{
    struct Case {
        std::string key;
        CatalogGroupKey decoded;
    };
    // The key is split at the first "::" and both parts are trimmed, so "c1::a::b" gives the app
    // "a::b". When either part is empty or blank, the whole key is kept unchanged as the app id,
    // spaces included, with no connection, as "c1:: " shows.
    for (const Case& c : std::vector<Case>{{"c1::com.a", {"com.a", "c1"}},
                                           {" c1 :: com.a ", {"com.a", "c1"}},
                                           {"::com.a", {"::com.a", std::nullopt}},
                                           {"c1::", {"c1::", std::nullopt}},
                                           {"c1:: ", {"c1:: ", std::nullopt}},
                                           {"com.a", {"com.a", std::nullopt}},
                                           {"c1::a::b", {"a::b", "c1"}}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(decodeCatalogGroupKey(c.key), c.decoded);
    }
}

}  // namespace
}  // namespace ferrolin
