#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "models/app_connection.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// The one store with connected accounts, which the pages offering both stores (the apps list,
// the connections) open on: a user of one store is never shown the other first. None when
// neither store or both have one.
[[nodiscard]] std::optional<StorePlatform> onlyConnectedStore(const std::vector<AppConnection>& connections);

// The store such a page opens on: the only one with connected accounts, else the one the settings
// show first (`preferred`, a StorePlatform name; the App Store for a name that is neither).
[[nodiscard]] StorePlatform openingStore(const std::vector<AppConnection>& connections, std::string_view preferred);

}  // namespace ferrolin
