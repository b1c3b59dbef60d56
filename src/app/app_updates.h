#pragma once

#include <memory>

#include "services/app_update_service.h"

namespace ferrolin {

class AppHost;
class Clock;
class GlobalErrorHandler;
class Sleeper;

// The application's in-app update service over the host program's updater, initialised; the
// returned pointer keeps the updater too, and lets it go only after the service. Builds without
// in-app updates (every store build, every program but the macOS one) get a service that shows
// updates as unsupported and never calls the updater, starts a timer or contacts anything.
//
// The host is asked for its updater once. The references must outlive the service.
[[nodiscard]] std::shared_ptr<AppUpdateService> startAppUpdates(AppHost& host, GlobalErrorHandler& errorHandler,
                                                                const Clock& clock, Sleeper& sleeper,
                                                                AppUpdateEnvironment environment);

}  // namespace ferrolin
