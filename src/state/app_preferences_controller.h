#pragma once

#include <functional>

#include "models/app_preferences.h"
#include "services/support/turn_queue.h"
#include "state/async_state_controller.h"

namespace ferrolin {

class PreferencesService;

// The user's settings as the screens see them. A change shows at once and is taken back when
// it cannot be stored. Changes run one at a time: each starts from the settings left by the one
// before, once that one is stored or taken back, so the store and the state never disagree.
// Changes still waiting for their turn when the controller goes are dropped (it lives as long
// as the process).
//
//     AppPreferencesController& preferences = scope.appPreferencesProvider();
//     co_await preferences.setThemeMode(ThemeMode::dark);
class AppPreferencesController : public AsyncStateController<AppPreferences> {
public:
    using Change = std::function<AppPreferences(const AppPreferences&)>;

    // The service is not owned and must outlive the controller.
    explicit AppPreferencesController(PreferencesService& service, QObject* parent = nullptr);

    // Loading, then the stored settings, or the read's error.
    [[nodiscard]] QCoro::Task<> load() override;
    // Reads the settings from the store again, after the changes already started; for when the
    // store was changed behind the controller (local data cleared). The settings stay shown
    // while they are read.
    [[nodiscard]] QCoro::Task<> reload();

    // Shows `change` of the current settings and stores it; on a failed store shows the settings
    // from before again and rethrows. Does nothing while no settings are loaded.
    [[nodiscard]] QCoro::Task<> updatePreferences(Change change);

    // Base country "US", strategy "ppp", smoothing 1, no nearest rank, platform "apple".
    [[nodiscard]] QCoro::Task<> resetPricingDefaults();
    // System theme, price-change percentages and country flags shown, standard density.
    [[nodiscard]] QCoro::Task<> resetAppearance();
    [[nodiscard]] QCoro::Task<> setShowPriceChangePercent(bool value);
    [[nodiscard]] QCoro::Task<> setShowCountryFlags(bool value);
    [[nodiscard]] QCoro::Task<> setTableDensity(TableDensity density);
    [[nodiscard]] QCoro::Task<> setThemeMode(ThemeMode mode);

private:
    // One change within its turn.
    void update(const Change& change);
    template <typename Field>
    [[nodiscard]] QCoro::Task<> setField(Field AppPreferences::*field, Field value);

    PreferencesService& service_;
    // Changes and reloads run one at a time, in the order they were asked for.
    TurnQueue turns_;
};

}  // namespace ferrolin
