/*
 * Builds the in-app update service over the host's updater and hands it out as a shared pointer
 * that owns the updater and the service together.
 */
#include "app/app_updates.h"

#include <utility>

#include "app/app_host.h"
#include "services/software_updater.h"

namespace ferrolin {
namespace {

// The service before the updater it listens to goes.
struct UpdaterAndService {
    UpdaterAndService(std::unique_ptr<SoftwareUpdater> platformUpdater, GlobalErrorHandler& errorHandler,
                      const Clock& clock, Sleeper& sleeper, AppUpdateEnvironment environment)
        : updater(std::move(platformUpdater))
        , service(*updater, errorHandler, clock, sleeper, std::move(environment))
    { }

    // Declared before service: members are built in declaration order and destroyed in reverse, so
    // the updater exists before the service takes *updater and outlasts it.
    std::unique_ptr<SoftwareUpdater> updater;
    AppUpdateService service;
};

}  // namespace

std::shared_ptr<AppUpdateService> startAppUpdates(AppHost& host, GlobalErrorHandler& errorHandler, const Clock& clock,
                                                  Sleeper& sleeper, AppUpdateEnvironment environment)
{
    auto parts = std::make_shared<UpdaterAndService>(host.createSoftwareUpdater(), errorHandler, clock, sleeper,
                                                     std::move(environment));
    // The aliasing constructor points at the service but shares ownership of the whole pair.
    std::shared_ptr<AppUpdateService> service(parts, &parts->service);
    service->initialize();
    return service;
}

}  // namespace ferrolin
