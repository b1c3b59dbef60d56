/*
 * Builds the catalogue part of the app scope on request through provide: store connections,
 * price-point ladders, app metadata, the products, the store shown first, the apps list and the
 * connections' sync statuses. Each takes its dependencies from this area or, through the scope,
 * from others. The selected store follows the settings and the connections by watching both. The
 * apps list is a Computed over the selected store, the metadata, the products and the connections.
 */
#include "state/scope/catalogue_area.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/app_catalog.h"
#include "logic/connected_stores.h"
#include "models/app_preferences.h"
#include "state/app_metadata_notifier.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/dashboard_state.h"
#include "state/price_points/price_point_ladders_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/state_cell.h"
#include "state/watch.h"

namespace ferrolin {

namespace {

using CatalogState = AsyncValue<std::vector<AppCatalogEntry>>;

// The apps list follows the catalogue's loading and error; the list itself is built by the
// core's rules.
CatalogState appCatalogState(StorePlatform platform, const AppMetadataNotifier& metadata,
                             const PricingEntitiesController& products, const ConnectionsController& connections)
{
    // Only the products' state decides loading and error; the connections may still be unread.
    const AsyncValue<std::vector<PricingEntity>>& catalogue = products.state();
    // The error is checked before the data, so a catalogue with an error shows it rather than a
    // list.
    if (catalogue.hasError()) {
        return CatalogState::error(catalogue.error());
    }
    if (!catalogue.hasData()) {
        return CatalogState::loading();
    }
    // The connections pass as null while not yet read, leaving buildAppCatalog to build without
    // them.
    return CatalogState::data(
        buildAppCatalog(platform, metadata.get(), *catalogue.dataOrNull(), connections.state().dataOrNull()));
}

}  // namespace

CatalogueArea::CatalogueArea(AppScope& scope, ScopeStore& store)
    : ScopeArea(scope, store, "catalogue")
{
    // Connections, products and sync statuses all read the database.
    require("database", given().database != nullptr);
}

ConnectionsController& CatalogueArea::connectionsProvider()
{
    return provide(connections_, [this] {
        return std::make_shared<ConnectionsController>(scope().databaseProvider(), scope().messageTranslatorProvider());
    });
}

PricePointLaddersController& CatalogueArea::pricePointLaddersProvider()
{
    return provide(pricePointLadders_, [this] {
        // The Apple client is reached through a function, so it is fetched from the scope only
        // when the ladders call it, not when they are built.
        PricePointLaddersController::Dependencies dependencies{
            .apple = [this]() -> AppleClient& { return scope().appleClientProvider(); },
            .assets = scope().assetRepositoryProvider(),
            .bundle = scope().assets(),
            .connections = connectionsProvider(),
            .progress = scope().progressServiceProvider(),
            .clock = scope().clock(),
            .revision = scope().ladderRevisionProvider(),
            .translate = scope().messageTranslatorProvider()};
        return std::make_shared<PricePointLaddersController>(std::move(dependencies));
    });
}

AppMetadataNotifier& CatalogueArea::appMetadataProvider()
{
    return provide(appMetadata_, [] { return std::make_shared<AppMetadataNotifier>(); });
}

PricingEntitiesController& CatalogueArea::pricingEntitiesProvider()
{
    return provide(pricingEntities_, [this] {
        // Products use this area's pricing clock and its own connections and metadata providers,
        // so every product list shares one instance of each.
        PricingEntitiesController::Sources sources{
            .database = scope().databaseProvider(),
            .connections = connectionsProvider(),
            .metadata = appMetadataProvider(),
            .apple = scope().appleCatalogueProvider(),
            .google = scope().googleClientProvider(),
            .sleeper = scope().sleeper(),
            .now = pricingNowProvider(),
        };
        return std::make_shared<PricingEntitiesController>(sources);
    });
}

StateCell<StorePlatform>& CatalogueArea::selectedPlatformProvider()
{
    return provide(selectedPlatform_, [this] {
        // Starts on the App Store; with settings present, follow() below may replace it at once.
        auto cell = std::make_shared<StateCell<StorePlatform>>(StorePlatform::apple);
        if (!given().preferencesService) {
            return cell;  // a scope without settings (a test's) shows the App Store first
        }
        // The store shown first is the one the settings name, from when they are read and each
        // time the user names another there; a user of one store still sees that store.
        AppPreferencesController* preferences = &scope().appPreferencesProvider();
        ConnectionsController* connections = &connectionsProvider();
        StateCell<StorePlatform>* selected = cell.get();
        struct Followed {
            std::optional<std::string> named;
            bool knewAccounts = false;
        };
        // Shared so that every call of follow, from either watch or the first call, sees what was
        // applied last.
        auto followed = std::make_shared<Followed>();
        // Once per setting, and once more when the accounts it was applied without are read.
        auto follow = [selected, preferences, connections, followed] {
            const AppPreferences* settings = preferences->state().dataOrNull();
            const std::vector<AppConnection>* accounts = connections->state().dataOrNull();
            // Nothing is done before the settings are read, or when the named store was already
            // applied and the accounts were either known then or still are not. Example: the
            // setting names Google Play while the accounts are unread; the store is set once. When
            // the accounts arrive, knewAccounts is false and accounts is set, so it is set again
            // with them; later calls with the same setting return here.
            if (settings == nullptr
                || (followed->named == settings->defaultPlatform && (followed->knewAccounts || accounts == nullptr))) {
                return;
            }
            followed->named = settings->defaultPlatform;
            followed->knewAccounts = accounts != nullptr;
            // An empty list stands in for accounts not yet read; openingStore chooses from the
            // accounts and the named store.
            selected->set(openingStore(accounts != nullptr ? *accounts : std::vector<AppConnection>{},
                                       settings->defaultPlatform));
        };
        // Each watch is tied to the selected cell, so the call runs on any change of the settings
        // or of the connections.
        watch(*preferences, selected, follow);
        watch(*connections, selected, follow);
        // Applies the settings and accounts already there, since the watches only hear later
        // changes.
        follow();
        return cell;
    });
}

Computed<std::vector<AppCatalogEntry>>& CatalogueArea::appCatalogProvider()
{
    return provide(appCatalog_, [this] {
        StateCell<StorePlatform>* platform = &selectedPlatformProvider();
        AppMetadataNotifier* metadata = &appMetadataProvider();
        PricingEntitiesController* products = &pricingEntitiesProvider();
        ConnectionsController* connections = &connectionsProvider();
        // makeSync recomputes the list from the four sources it lists; the captured pointers are
        // the providers' own instances.
        return std::shared_ptr<Computed<std::vector<AppCatalogEntry>>>(Computed<std::vector<AppCatalogEntry>>::makeSync(
            {platform, metadata, products, connections}, [platform, metadata, products, connections] {
                return appCatalogState(platform->get(), *metadata, *products, *connections);
            }));
    });
}

ConnectionSyncStatusesController& CatalogueArea::connectionSyncStatusesProvider()
{
    return provide(connectionSyncStatuses_, [this] {
        // Statuses are read from the database for the products of the shared products controller.
        return std::make_shared<ConnectionSyncStatusesController>(scope().databaseProvider(),
                                                                  pricingEntitiesProvider());
    });
}

const Clock& CatalogueArea::pricingNowProvider()
{
    // The clock the scope was given for pricing, used by the products controller above.
    return provideClock(pricingNow_, given().pricingNow);
}

}  // namespace ferrolin
