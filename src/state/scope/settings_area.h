#pragma once

#include "state/scope/scope_area.h"

namespace ferrolin {

class AppPreferencesController;

// The user's preferences and the in-app updates. Needs the preferences service.
class SettingsArea : protected ScopeArea {
public:
    SettingsArea(AppScope& scope, ScopeStore& store);

    [[nodiscard]] PreferencesService& preferencesServiceProvider();
    [[nodiscard]] AppPreferencesController& appPreferencesProvider();
    // The state of the in-app updates and the user's checks, for the settings screen.
    [[nodiscard]] AppUpdateService& appUpdateServiceProvider();

private:
    PreferencesService* preferencesService_ = nullptr;
    AppPreferencesController* appPreferences_ = nullptr;
    AppUpdateService* appUpdateService_ = nullptr;
};

}  // namespace ferrolin
