/*
 * Provides the settings area's objects: the given preferences service, a preferences controller
 * built over it on first use, and the given in-app update service. A missing preferences service
 * fails whichever provider is called first.
 */
#include "state/scope/settings_area.h"

#include "services/app_update_service.h"
#include "services/preferences_service.h"
#include "state/app_preferences_controller.h"

namespace ferrolin {

SettingsArea::SettingsArea(AppScope& scope, ScopeStore& store)
    : ScopeArea(scope, store, "settings")
{
    require("preferences service", given().preferencesService != nullptr);
}

PreferencesService& SettingsArea::preferencesServiceProvider()
{
    return provideGiven(preferencesService_, given().preferencesService, "preferences service");
}

AppPreferencesController& SettingsArea::appPreferencesProvider()
{
    // The preferences service is reached through its provider inside the factory, so it is kept
    // before the controller and released after it.
    return provide(appPreferences_,
                   [this] { return std::make_shared<AppPreferencesController>(preferencesServiceProvider()); });
}

AppUpdateService& SettingsArea::appUpdateServiceProvider()
{
    return provideGiven(appUpdateService_, given().appUpdateService, "in-app update service");
}

}  // namespace ferrolin
