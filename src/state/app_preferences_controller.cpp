/*
 * Holds the user's settings as async state and applies changes one at a time through a turn queue.
 * Each change waits its turn and checks that the controller still lives. It then shows the new
 * settings, persists them, and restores the old ones if persisting throws. The resets and setters
 * all build a Change and go through updatePreferences.
 */
#include "state/app_preferences_controller.h"

#include "services/preferences_service.h"

namespace ferrolin {

namespace {

using Preferences = AsyncValue<AppPreferences>;

}  // namespace

AppPreferencesController::AppPreferencesController(PreferencesService& service, QObject* parent)
    : AsyncStateController("AppPreferencesController", parent)
    , service_(service)
{ }

QCoro::Task<> AppPreferencesController::load()
{
    // Takes no turn: it only sets loading and hands the read to publishRead.
    setState(Preferences::loading());
    publishRead([this] { return service_.load(); });
    co_return;
}

QCoro::Task<> AppPreferencesController::reload()
{
    const Liveness::Token alive = liveness().token();
    // The turn is taken before the first suspension, so reloads and changes keep the order they
    // were called in. It ends when this coroutine finishes or is destroyed, which lets the next
    // one run.
    const TurnQueue::Turn turn = turns_.take();
    co_await turn.ready();
    // Waiting can outlast the controller, so the token is checked before any member is touched.
    alive.check();
    setState(Preferences::reloading(state()));
    publishRead([this] { return service_.load(); });
}

QCoro::Task<> AppPreferencesController::updatePreferences(Change change)
{
    const Liveness::Token alive = liveness().token();
    const TurnQueue::Turn turn = turns_.take();
    co_await turn.ready();
    alive.check();
    update(change);
}

void AppPreferencesController::update(const Change& change)
{
    // While the settings are loading or failed, the change is dropped without an error.
    const AppPreferences* current = state().dataOrNull();
    if (current == nullptr) {
        return;
    }
    // Copied before setState, so the rollback still has the old settings whatever `current`
    // pointed into.
    const AppPreferences previous = *current;
    setState(Preferences::data(change(previous)));
    try {
        // Persists the value just shown rather than calling the change again, so the store and the
        // state hold the same settings.
        service_.persist(*state().dataOrNull());
    } catch (...) {
        // Example: a change from system to dark theme that fails to persist shows system again,
        // and the error reaches the awaiting caller.
        setState(Preferences::data(previous));
        throw;
    }
}

QCoro::Task<> AppPreferencesController::resetPricingDefaults()
{
    return updatePreferences([](const AppPreferences& current) {
        AppPreferences next = current;
        next.defaultBaseCountry = "US";
        next.defaultStrategyKey = "ppp";
        next.defaultSmoothingExponent = 1.0;
        next.defaultUseNearestRank = false;
        next.defaultPlatform = "apple";
        return next;
    });
}

QCoro::Task<> AppPreferencesController::resetAppearance()
{
    return updatePreferences([](const AppPreferences& current) {
        AppPreferences next = current;
        next.themeMode = ThemeMode::system;
        next.showPriceChangePercent = true;
        next.tableDensity = TableDensity::standard;
        next.showCountryFlags = true;
        return next;
    });
}

template <typename Field>
QCoro::Task<> AppPreferencesController::setField(Field AppPreferences::*field, Field value)
{
    // The member pointer and the value are captured by copy, so the change stays valid until its
    // turn runs.
    return updatePreferences([field, value](const AppPreferences& current) {
        AppPreferences next = current;
        next.*field = value;
        return next;
    });
}

QCoro::Task<> AppPreferencesController::setShowPriceChangePercent(bool value)
{
    return setField(&AppPreferences::showPriceChangePercent, value);
}

QCoro::Task<> AppPreferencesController::setShowCountryFlags(bool value)
{
    return setField(&AppPreferences::showCountryFlags, value);
}

QCoro::Task<> AppPreferencesController::setTableDensity(TableDensity density)
{
    return setField(&AppPreferences::tableDensity, density);
}

QCoro::Task<> AppPreferencesController::setThemeMode(ThemeMode mode)
{
    return setField(&AppPreferences::themeMode, mode);
}

}  // namespace ferrolin
