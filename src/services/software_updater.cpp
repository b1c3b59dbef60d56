/*
 * Keeps an updater's listeners as non-owned pointers and tells them of events, and makes the
 * unavailable updater's check throw.
 */
#include "services/software_updater.h"

#include <algorithm>

#include "foundation/errors.h"

namespace ferrolin {

void SoftwareUpdaterListeners::remove(SoftwareUpdaterListener& listener)
{
    // std::erase drops every copy of the pointer, so one call removes a listener that was added
    // twice.
    std::erase(listeners_, &listener);
}

void SoftwareUpdaterListeners::notify(const std::function<void(SoftwareUpdaterListener&)>& event) const
{
    // Iterating over a copy keeps the loop valid while handlers add or remove listeners; the
    // live-list check skips any listener removed meanwhile.
    const std::vector<SoftwareUpdaterListener*> listeners = listeners_;
    for (SoftwareUpdaterListener* listener : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
            event(*listener);
        }
    }
}

void UnavailableSoftwareUpdater::checkForUpdates()
{
    throw StateError("In-app updates are not available on this platform.");
}

}  // namespace ferrolin
