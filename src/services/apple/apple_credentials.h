#pragma once

#include <string>

namespace ferrolin {

// The App Store Connect API key of one connection; each value non-empty and trimmed.
struct AppleCredentials {
    std::string keyId;
    std::string issuerId;
    std::string privateKey;

    bool operator==(const AppleCredentials&) const = default;
};

}  // namespace ferrolin
