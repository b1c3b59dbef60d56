/*
 * Answers whether an app entry holds any product and builds its catalogue key from its connection
 * id and app id.
 */
#include "models/app_catalog_entry.h"

#include "foundation/text.h"

namespace ferrolin {

bool AppCatalogEntry::hasAnyProducts() const
{
    return !inAppPurchases.empty() || !subscriptions.empty() || !nonRenewingSubscriptions.empty() || !appPrices.empty();
}

std::string AppCatalogEntry::key() const
{
    // A connection id of only blanks trims to empty, so such an entry keys by its appId alone; for
    // example "  " with "com.x" gives "com.x", while "c1" gives "c1::com.x".
    const std::string connection = connectionId ? trim(*connectionId) : std::string();
    return connection.empty() ? metadata.appId : connection + "::" + metadata.appId;
}

}  // namespace ferrolin
