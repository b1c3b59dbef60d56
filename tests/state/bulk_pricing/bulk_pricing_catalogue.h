/*
 * Builds a fixed App Store catalogue and writes it into a local database for tests. product,
 * account and metadata each build one record with only the fields the tests read, and seed
 * combines them. seed writes the accounts, then the app metadata, then the pricing entities.
 * Entity ids join the app id, the type name and the product id with "|", so a test can remove one
 * app's entities by id prefix.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/local_db/local_database_api.h"
#include "foundation/date_time.h"
#include "models/app_connection.h"
#include "models/app_metadata.h"
#include "models/pricing_entity.h"
#include "support/offline_pricing.h"

namespace ferrolin::test {

// A synced App Store catalogue of two accounts and three apps, stored as the catalogue sync
// stores it: "Zeta Studio" (Habits: two subscriptions, a season pass, coins) and "Acme"
// (Notes: a subscription; Journal: an in-app purchase; Paid: an app price only).
struct BulkPricingCatalogue {
    static PricingEntity product(const std::string& appId, const std::string& connectionId, EntityType type,
                                 const std::string& productId, const std::string& name, double usPrice)
    {
        PricingEntity entity;
        // The id is appId, ferrolin::name(type) and productId joined by "|", so every Journal
        // entity starts with "com.journal|", which is the prefix the controller test filters on to
        // delete that app.
        entity.id = appId + "|" + std::string(ferrolin::name(type)) + "|" + productId;
        entity.name = name;
        entity.type = type;
        entity.platform = StorePlatform::apple;
        entity.storeProductId = productId;
        entity.connectionId = connectionId;
        // Only a US price is recorded, under the key "USA".
        entity.historicalPrices = std::map<std::string, double>{{"USA", usPrice}};
        return entity;
    }

    static AppConnection account(const std::string& id, const std::string& label)
    {
        AppConnection connection;
        connection.id = id;
        connection.platform = StorePlatform::apple;
        connection.label = label;
        // A fixed creation time gives every account the same timestamp.
        connection.createdAt = DateTime::utc(2025, 1, 1);
        return connection;
    }

    static AppMetadata metadata(const std::string& appId, const std::string& displayName,
                                const std::string& connectionId)
    {
        // The bundle id reuses the app id, so each app in the fixture has the same value in both
        // fields.
        return {.appId = appId,
                .displayName = displayName,
                .bundleId = appId,
                .platform = StorePlatform::apple,
                .connectionId = connectionId};
    }

    static void seed(LocalDatabaseApi& database)
    {
        // Accounts are written first; the metadata and the entities below refer to them only by
        // connectionId.
        database.upsertConnections({account("c-zeta", "Zeta Studio"), account("c-acme", "Acme")});
        // Metadata keys are "connectionId::appId". The controller tests use these same strings as
        // app keys, e.g. "c-acme::com.notes".
        database.replaceAppMetadataForPlatform(
            {
                {"c-zeta::com.habits", metadata("com.habits", "Habits", "c-zeta")},
                {"c-acme::com.notes", metadata("com.notes", "Notes", "c-acme")},
                {"c-acme::com.journal", metadata("com.journal", "Journal", "c-acme")},
                {"c-acme::com.paid", metadata("com.paid", "Paid", "c-acme")},
            },
            StorePlatform::apple);
        // Paid's only entity is an app price whose product id is the app id itself, and the
        // controller tests expect that app not to be offered.
        database.cachePricingEntities(
            {
                product("com.habits", "c-zeta", EntityType::subscription, "pro.monthly", "Pro Monthly", 4.99),
                product("com.habits", "c-zeta", EntityType::subscription, "pro.yearly", "Pro Yearly", 39.99),
                product("com.habits", "c-zeta", EntityType::nonRenewingSubscription, "season", "Season Pass", 9.99),
                product("com.habits", "c-zeta", EntityType::inAppPurchase, "coins", "Coins", 0.99),
                product("com.notes", "c-acme", EntityType::subscription, "notes.plus", "Notes Plus", 2.99),
                product("com.journal", "c-acme", EntityType::inAppPurchase, "themes", "Themes", 1.99),
                product("com.paid", "c-acme", EntityType::appPrice, "com.paid", "Paid", 5.99),
            },
            StorePlatform::apple);
    }
};

}  // namespace ferrolin::test
