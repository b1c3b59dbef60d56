#pragma once

#include <memory>
#include <string>

#include "services/security/seed_vault.h"

namespace ferrolin {

class KeychainEntryProbe;

// The seed in the operating system's keychain through QtKeychain: the Keychain on macOS, the
// Secret Service on Linux. Never falls back to storing the seed in a file. A read that finds no
// seed gives none only once the probe confirms that no collection, locked ones included, may
// hold it; QtKeychain alone answers "no such entry" for a seed in a locked collection.
class QtKeychainSeedVault : public SeedVault {
public:
    // The keychain item is named by service and key; tests use names of their own so that they
    // never touch the application's item. Without a probe the keychain's read is taken as it is
    // (the macOS Keychain and the Windows Credential Manager have no locked collections to miss).
    QtKeychainSeedVault(std::string service = "Ferrolin", std::string key = "secure_store.seed",
                        std::shared_ptr<KeychainEntryProbe> probe = platformProbe());

    [[nodiscard]] QCoro::Task<std::optional<std::string>> readSeed() override;
    [[nodiscard]] QCoro::Task<> writeSeed(std::string seed) override;
    [[nodiscard]] QCoro::Task<> removeSeed() override;
    [[nodiscard]] std::string serviceName() const override { return keychainServiceName(); }

    // What the platform calls its keychain, as error texts name it.
    [[nodiscard]] static std::string keychainServiceName();
    // The Secret Service probe on Linux and the BSDs; none elsewhere.
    [[nodiscard]] static std::shared_ptr<KeychainEntryProbe> platformProbe();

private:
    std::string service_;
    std::string key_;
    std::shared_ptr<KeychainEntryProbe> probe_;
};

}  // namespace ferrolin
