/*
 * Backs the settings tab. It takes the preferences, connections, update service and price-point
 * ladders from the scope once, forwards their change signals, and turns each setting into a call
 * on the preferences controller. Update snapshots become user texts by key, with any updater error
 * text reduced to a sanitised code. The update check and the clearing of local data are coroutines
 * holding a liveness token, so after an await they act only while the controller still exists.
 */
#include "state/settings/settings_controller.h"

#include "data/local_db/local_database_api.h"
#include "services/app_update_service.h"
#include "services/security/secure_token_store.h"
#include "services/support/key_value_store.h"
#include "services/support/safe_error_service.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/connections_controller.h"
#include "state/price_points/price_point_ladders_controller.h"

namespace ferrolin {

namespace {

UserText keyOnly(std::string key)
{
    return {.key = std::move(key), .args = {}};
}

// The service's own sentences, which the screen may show in its own words.
bool isNotConfiguredMessage(const std::string& message)
{
    return message == AppUpdateService::kFeedNotConfiguredMessage
        || message == AppUpdateService::kSigningKeyNotConfiguredMessage;
}

// Maps an updater message to a text key. The service's time-out sentence and either not-configured
// sentence get their own fixed keys. Any other message becomes the generic failure, whose error
// argument is only the code SafeErrorService::sanitizeText gives for it.
UserText updateErrorText(const std::string& message)
{
    if (message == AppUpdateService::kTimeoutMessage) {
        return keyOnly("feature_ux.settings_updates.timeout");
    }
    if (isNotConfiguredMessage(message)) {
        return keyOnly("feature_ux.settings_updates.unavailable");
    }
    return {.key = "feature_ux.settings_updates.failed",
            .args = {{"error", SafeErrorService::sanitizeText(message).code}}};
}

}  // namespace

// Each reference comes from the scope's provider, which builds the object on first use and keeps
// it, so the references stay valid while the scope outlives this controller.
SettingsController::SettingsController(AppScope& scope, QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , preferences_(scope.appPreferencesProvider())
    , connections_(scope.connectionsProvider())
    , updates_(scope.appUpdateServiceProvider())
    , pricePoints_(scope.pricePointLaddersProvider())
{
    connect(&preferences_, &Observable::changed, this, &Observable::changed);
    connect(&connections_, &Observable::changed, this, &Observable::changed);
    connect(&updates_, &AppUpdateService::snapshotChanged, this, &Observable::changed);
    // Kept off changed(): a running read reports at every territory, and only listeners of
    // pricePointsChanged() hear it.
    connect(&pricePoints_, &Observable::changed, this, &SettingsController::pricePointsChanged);
}

const AsyncValue<AppPreferences>& SettingsController::preferences() const
{
    return preferences_.state();
}

std::size_t SettingsController::connectionsCount() const
{
    // Zero while the connections load or have failed, when the state holds no data.
    const auto* loaded = connections_.state().dataOrNull();
    return loaded != nullptr ? loaded->size() : 0;
}

DefaultPlatformChoice SettingsController::defaultPlatformChoice() const
{
    const std::vector<AppConnection>* loaded = connections_.state().dataOrNull();
    const AppPreferences* preferences = preferences_.state().valueOrNull();
    // While either state has no value, an empty connection list or an empty stored platform goes
    // to the rule, so the choice follows whichever one is loaded.
    return ferrolin::defaultPlatformChoice(loaded != nullptr ? *loaded : std::vector<AppConnection>{},
                                           preferences != nullptr ? preferences->defaultPlatform : std::string());
}

const AppUpdateSnapshot& SettingsController::updateSnapshot() const
{
    return updates_.snapshot();
}

// Copies the current preferences and replaces one member through the pointer. For example,
// setDefaultStrategyKey("ppp") gives a copy whose defaultStrategyKey is "ppp", with every other
// field as it was. The value is moved into the lambda, so the update owns it.
template <typename Field>
QCoro::Task<> SettingsController::setField(Field AppPreferences::*field, Field value)
{
    // Handed on rather than awaited here: the change is held by the task it is given to.
    return preferences_.updatePreferences([field, value = std::move(value)](const AppPreferences& current) {
        AppPreferences next = current;
        next.*field = value;
        return next;
    });
}

QCoro::Task<> SettingsController::setThemeMode(ThemeMode mode)
{
    return preferences_.setThemeMode(mode);
}

QCoro::Task<> SettingsController::setTableDensity(TableDensity density)
{
    return preferences_.setTableDensity(density);
}

QCoro::Task<> SettingsController::setShowCountryFlags(bool value)
{
    return preferences_.setShowCountryFlags(value);
}

QCoro::Task<> SettingsController::setShowPriceChangePercent(bool value)
{
    return preferences_.setShowPriceChangePercent(value);
}

QCoro::Task<> SettingsController::resetAppearance()
{
    return preferences_.resetAppearance();
}

QCoro::Task<> SettingsController::setDefaultPlatform(std::string platform)
{
    return setField(&AppPreferences::defaultPlatform, std::move(platform));
}

QCoro::Task<> SettingsController::setDefaultBaseCountry(std::string country)
{
    return setField(&AppPreferences::defaultBaseCountry, std::move(country));
}

QCoro::Task<> SettingsController::setDefaultStrategyKey(std::string key)
{
    return setField(&AppPreferences::defaultStrategyKey, std::move(key));
}

QCoro::Task<> SettingsController::setDefaultSmoothingExponent(double exponent)
{
    return setField(&AppPreferences::defaultSmoothingExponent, exponent);
}

QCoro::Task<> SettingsController::setDefaultUseNearestRank(bool value)
{
    return setField(&AppPreferences::defaultUseNearestRank, value);
}

QCoro::Task<> SettingsController::resetPricingDefaults()
{
    return preferences_.resetPricingDefaults();
}

QCoro::Task<> SettingsController::setConfirmBeforeSync(bool value)
{
    return setField(&AppPreferences::confirmBeforeSync, value);
}

const PricePointLaddersStatus& SettingsController::pricePointsStatus() const
{
    return pricePoints_.status();
}

void SettingsController::readPricePointsNow()
{
    pricePoints_.readNow();
}

UserText SettingsController::versionLabel(const AppUpdateSnapshot& snapshot)
{
    const std::optional<std::string> version = snapshot.currentVersionLabel();
    if (!version) {
        return keyOnly("feature_ux.settings_updates.unknown_version");
    }
    return {.key = "feature_ux.settings_updates.current_version", .args = {{"version", *version}}};
}

UserText SettingsController::updateSubtitle(const AppUpdateSnapshot& snapshot)
{
    switch (snapshot.phase) {
    case AppUpdatePhase::unavailable:
        // On a supported updater the unavailable phase says updates are unavailable; on a build
        // without updater support the row shows just the version.
        return snapshot.isSupported ? keyOnly("feature_ux.settings_updates.unavailable") : versionLabel(snapshot);
    case AppUpdatePhase::ready:
        return versionLabel(snapshot);
    case AppUpdatePhase::checking:
        return keyOnly("feature_ux.settings_updates.checking");
    case AppUpdatePhase::updateAvailable:
        return {.key = "feature_ux.settings_updates.available",
                .args = {{"version", snapshot.availableVersion.value_or("?")}}};
    case AppUpdatePhase::upToDate:
        return keyOnly("feature_ux.settings_updates.up_to_date");
    case AppUpdatePhase::downloaded:
        return keyOnly("feature_ux.settings_updates.downloaded");
    case AppUpdatePhase::restarting:
        return keyOnly("feature_ux.settings_updates.restarting");
    case AppUpdatePhase::error:
        // An error with no message or an empty one shows the version rather than an empty failure
        // text.
        if (snapshot.errorMessage && !snapshot.errorMessage->empty()) {
            return updateErrorText(*snapshot.errorMessage);
        }
        return versionLabel(snapshot);
    }
    return versionLabel(snapshot);
}

bool SettingsController::isCheckingForUpdates() const
{
    // checking_ covers this controller's own check from its first moment; the phase covers a check
    // the service is running for another caller.
    return checking_ || updates_.snapshot().phase == AppUpdatePhase::checking;
}

QCoro::Task<std::optional<UserText>> SettingsController::checkForUpdates()
{
    if (isCheckingForUpdates()) {
        co_return std::nullopt;
    }
    const Liveness::Token alive = liveness_.token();
    checking_ = true;
    emit changed();
    const bool succeeded = co_await updates_.checkForUpdates();
    // If the controller was destroyed while the check ran, no member is touched and no message is
    // returned.
    if (!alive.alive()) {
        co_return std::nullopt;
    }
    checking_ = false;
    emit changed();
    if (succeeded) {
        co_return std::nullopt;
    }
    const AppUpdateSnapshot& snapshot = updates_.snapshot();
    // On failure the stored error text wins; without one, the subtitle of the current phase (for
    // example up to date) explains the outcome.
    if (snapshot.errorMessage) {
        co_return updateErrorText(*snapshot.errorMessage);
    }
    co_return updateSubtitle(snapshot);
}

QCoro::Task<> SettingsController::clearLocalData()
{
    const Liveness::Token alive = liveness_.token();
    // The preferences store is cleared first and synchronously. The wipe is awaited, and
    // alive.check() runs before the database step reaches scope_ through this controller.
    scope_.preferencesStoreProvider().clear();
    co_await scope_.secureStoreProvider().wipeAll();
    alive.check();
    scope_.databaseProvider().clearAll();
}

}  // namespace ferrolin
