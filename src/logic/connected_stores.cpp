#include "logic/connected_stores.h"

namespace ferrolin {

std::optional<StorePlatform> onlyConnectedStore(const std::vector<AppConnection>& connections)
{
    std::optional<StorePlatform> only;
    for (const AppConnection& connection : connections) {
        if (!connection.connected) {
            continue;
        }
        if (only && *only != connection.platform) {
            return std::nullopt;
        }
        only = connection.platform;
    }
    return only;
}

}  // namespace ferrolin
