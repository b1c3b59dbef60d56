#pragma once

#include <chrono>

#include "services/security/keychain_entry_probe.h"

namespace ferrolin {

// Asks the Secret Service (org.freedesktop.secrets) of the session bus directly: SearchItems
// over every collection for the attributes QtKeychain gives its items ("user" is the key,
// "server" the service), then the Locked property of each collection. Built on Linux and the
// BSDs only.
class SecretServiceEntryProbe : public KeychainEntryProbe {
public:
    // The longest one D-Bus call may take; a few of them fit the credential store's own limit.
    static constexpr std::chrono::milliseconds kCallTimeout{5000};

    [[nodiscard]] QCoro::Task<Presence> presence(std::string service, std::string key) override;
};

}  // namespace ferrolin
