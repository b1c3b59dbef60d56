#pragma once

#include "state/scope/automation_area.h"
#include "state/scope/catalogue_area.h"
#include "state/scope/competitors_area.h"
#include "state/scope/history_area.h"
#include "state/scope/platform_area.h"
#include "state/scope/pricing_area.h"
#include "state/scope/scope_area.h"
#include "state/scope/settings_area.h"

namespace ferrolin {

// The one container of the process's long-lived objects and root state. Each provider has one
// accessor, named as the system names the provider; the object is created the first time
// something reads it and then lives as long as the scope. The scope destroys what it created in
// reverse order of creation, whatever area made it, so nothing outlives what it was built from
// (controllers go before the database). Everything runs on the event thread.
//
// Screens and later state take the scope (by reference) and ask it for what they need:
//
//     ConnectionsController& connections = scope.connectionsProvider();
//     watch(connections, this, [this, &connections] { show(connections.state()); });
//
// The providers live in areas, one small pair of files each under src/state/scope/: platform,
// catalogue, pricing, competitors, history, automation, settings. A new provider is a slot, an
// accessor and its factory in its area; the objects it reads are created inside its factory,
// before it, and so are destroyed after it.
//
// Tests build the scope with Overrides (an in-memory database, fake store clients, fixed clocks,
// a virtual sleeper). An area that cannot work without an override (the database, the
// preferences service) refuses to build its first provider without it, with a StateError naming
// the area and the override ("AppScope's catalogue area has no database."); what only some
// providers need (the credential store, the remote configuration, the error logger, the usage
// events, the in-app update service) fails the same way when first read. The rest has a default.
class AppScope
    : private ScopeStore
    , public PlatformArea
    , public CatalogueArea
    , public PricingArea
    , public CompetitorsArea
    , public HistoryArea
    , public AutomationArea
    , public SettingsArea {
public:
    using Overrides = ScopeOverrides;

    explicit AppScope(Overrides overrides = {});
    ~AppScope();
    AppScope(const AppScope&) = delete;
    AppScope& operator=(const AppScope&) = delete;
};

}  // namespace ferrolin
