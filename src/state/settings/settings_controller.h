#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "logic/settings/settings_rules.h"
#include "models/app_preferences.h"
#include "models/price_point_ladders_status.h"
#include "models/user_text.h"
#include "services/app_update_snapshot.h"
#include "services/support/task_helpers.h"
#include "state/async_value.h"
#include "state/observable.h"

namespace ferrolin {

class AppPreferencesController;
class AppScope;
class AppUpdateService;
class ConnectionsController;
class PricePointLaddersController;

// What the settings tab shows and does: the user's preferences (shown as stored, changed through
// AppPreferencesController), the number of store connections, the in-app update state and the
// user's checks, where the App Store price points come from and their reading, and the clearing
// of all local data. Says changed() when any of them but the price points changes, and
// pricePointsChanged() for those: a running read changes them at every territory.
class SettingsController : public Observable {
    Q_OBJECT
public:
    // The scope must outlive the controller.
    explicit SettingsController(AppScope& scope, QObject* parent = nullptr);

    [[nodiscard]] const AsyncValue<AppPreferences>& preferences() const;
    [[nodiscard]] std::size_t connectionsCount() const;
    // The default platform as the settings offer it, from the stored choice and the connected
    // accounts (none while they load); it follows both.
    [[nodiscard]] DefaultPlatformChoice defaultPlatformChoice() const;
    [[nodiscard]] const AppUpdateSnapshot& updateSnapshot() const;

    // Each change goes through the preferences controller, which takes it back when it cannot be
    // stored and rethrows.
    [[nodiscard]] QCoro::Task<> setThemeMode(ThemeMode mode);
    [[nodiscard]] QCoro::Task<> setTableDensity(TableDensity density);
    [[nodiscard]] QCoro::Task<> setShowCountryFlags(bool value);
    [[nodiscard]] QCoro::Task<> setShowPriceChangePercent(bool value);
    [[nodiscard]] QCoro::Task<> resetAppearance();
    [[nodiscard]] QCoro::Task<> setDefaultPlatform(std::string platform);
    [[nodiscard]] QCoro::Task<> setDefaultBaseCountry(std::string country);
    [[nodiscard]] QCoro::Task<> setDefaultStrategyKey(std::string key);
    [[nodiscard]] QCoro::Task<> setDefaultSmoothingExponent(double exponent);
    [[nodiscard]] QCoro::Task<> setDefaultUseNearestRank(bool value);
    [[nodiscard]] QCoro::Task<> resetPricingDefaults();
    [[nodiscard]] QCoro::Task<> setConfirmBeforeSync(bool value);

    [[nodiscard]] const PricePointLaddersStatus& pricePointsStatus() const;
    // Reads the price points of every territory from the App Store account now; nothing while a
    // read runs or when none can.
    void readPricePointsNow();

    // "Version 2.3.0 (41)", or the unknown version without one.
    [[nodiscard]] static UserText versionLabel(const AppUpdateSnapshot& snapshot);
    // The update row's subtitle for a snapshot. An updater's error text is shown only where it is
    // the service's own sentence (the time-out, a build without a feed or signing key); any
    // other error shows its sanitised code, never the updater's raw text.
    [[nodiscard]] static UserText updateSubtitle(const AppUpdateSnapshot& snapshot);
    [[nodiscard]] bool isCheckingForUpdates() const;
    // Runs the user's check. None when it succeeded or a check is already running (a tap while
    // checking is ignored); otherwise the message to show.
    [[nodiscard]] QCoro::Task<std::optional<UserText>> checkForUpdates();

    // Empties the preferences store (settings, the onboarding flag, the user id and the
    // credential store's records), wipes the credential store and empties the database, in that
    // order. A failing step throws and the later ones do not run. Afterwards the scope's state
    // is stale: the application starts over with a fresh scope.
    [[nodiscard]] QCoro::Task<> clearLocalData();

signals:
    void pricePointsChanged();

private:
    template <typename Field>
    [[nodiscard]] QCoro::Task<> setField(Field AppPreferences::*field, Field value);

    AppScope& scope_;
    AppPreferencesController& preferences_;
    ConnectionsController& connections_;
    AppUpdateService& updates_;
    PricePointLaddersController& pricePoints_;
    bool checking_ = false;
    Liveness liveness_{"SettingsController"};
};

}  // namespace ferrolin
