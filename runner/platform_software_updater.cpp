#include "runner/platform_software_updater.h"

#include "services/software_updater.h"

// Every runner source is built on every platform; Apple builds take the update framework's
// version from platform_software_updater_mac.mm instead.
#if !defined(__APPLE__)

namespace ferrolin {

std::unique_ptr<SoftwareUpdater> createPlatformSoftwareUpdater()
{
    return std::make_unique<UnavailableSoftwareUpdater>();
}

}  // namespace ferrolin

#endif
