#pragma once

#include <optional>
#include <vector>

#include "models/app_connection.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// The one store with connected accounts, which the pages offering both stores (the apps list,
// the connections) open on: a user of one store is never shown the other first. None when
// neither store or both have one.
[[nodiscard]] std::optional<StorePlatform> onlyConnectedStore(const std::vector<AppConnection>& connections);

}  // namespace ferrolin
