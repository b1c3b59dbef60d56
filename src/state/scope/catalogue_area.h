#pragma once

#include <vector>

#include "models/pricing_enums.h"
#include "state/scope/scope_area.h"

namespace ferrolin {

struct AppCatalogEntry;
class AppMetadataNotifier;
class ConnectionSyncStatusesController;
class ConnectionsController;
class PricePointLaddersController;
class PricingEntitiesController;
template <typename T>
class Computed;
template <typename T>
class StateCell;

// The store accounts, the apps and products synced from them, and the apps list built from
// those. Needs the database.
class CatalogueArea : protected ScopeArea {
public:
    CatalogueArea(AppScope& scope, ScopeStore& store);

    [[nodiscard]] ConnectionsController& connectionsProvider();
    [[nodiscard]] AppMetadataNotifier& appMetadataProvider();
    [[nodiscard]] PricingEntitiesController& pricingEntitiesProvider();
    // The store tab of the apps list and bulk pricing; apple at first.
    [[nodiscard]] StateCell<StorePlatform>& selectedPlatformProvider();
    // The apps of the selected store; loading or in error exactly when the catalogue is.
    [[nodiscard]] Computed<std::vector<AppCatalogEntry>>& appCatalogProvider();
    [[nodiscard]] ConnectionSyncStatusesController& connectionSyncStatusesProvider();
    [[nodiscard]] const Clock& pricingNowProvider();
    // The App Store price points in use and their read from the primary App Store account.
    [[nodiscard]] PricePointLaddersController& pricePointLaddersProvider();

private:
    ConnectionsController* connections_ = nullptr;
    AppMetadataNotifier* appMetadata_ = nullptr;
    PricingEntitiesController* pricingEntities_ = nullptr;
    StateCell<StorePlatform>* selectedPlatform_ = nullptr;
    Computed<std::vector<AppCatalogEntry>>* appCatalog_ = nullptr;
    ConnectionSyncStatusesController* connectionSyncStatuses_ = nullptr;
    const Clock* pricingNow_ = nullptr;
    PricePointLaddersController* pricePointLadders_ = nullptr;
};

}  // namespace ferrolin
