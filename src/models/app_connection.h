#pragma once

#include <optional>
#include <string>

#include "foundation/date_time.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// One store account without its secrets; the credential store keeps those under `id`.
struct AppConnection {
    std::string id;  // UUID v4 made when the account is added
    StorePlatform platform = StorePlatform::apple;
    std::string label;
    DateTime createdAt;  // local time as taken from the clock
    bool connected = true;
    // The key id of an App Store Connect key, the client e-mail of a Google service account.
    std::optional<std::string> accountIdentifier;
    // The platform's primary account; the connections controller keeps at most one.
    bool isPrimary = false;

    bool operator==(const AppConnection&) const = default;
};

[[nodiscard]] std::string describe(const AppConnection& value);

}  // namespace ferrolin
