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

StorePlatform openingStore(const std::vector<AppConnection>& connections, std::string_view preferred)
{
    if (const std::optional<StorePlatform> only = onlyConnectedStore(connections)) {
        return *only;
    }
    return preferred == name(StorePlatform::google) ? StorePlatform::google : StorePlatform::apple;
}

}  // namespace ferrolin
