#pragma once

#include <optional>
#include <string>

#include "models/pricing_enums.h"

namespace ferrolin {

// The display data of one store app. The catalogue sync fills the first five fields; the
// database keeps the first six (connectionLabel reads back absent).
struct AppMetadata {
    std::string appId{};  // the bundle id for Apple, the package name for Google
    std::string displayName{};
    std::string bundleId{};
    StorePlatform platform = StorePlatform::apple;
    std::optional<std::string> iconAsset{};  // the icon URL
    std::optional<std::string> connectionId{};
    std::optional<std::string> connectionLabel{};

    bool operator==(const AppMetadata&) const = default;
};

// "AppMetadata(appId: …, displayName: …, …)" naming every field in order.
[[nodiscard]] std::string describe(const AppMetadata& value);

}  // namespace ferrolin
