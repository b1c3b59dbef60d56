#pragma once

#include <string>

#include "services/security/seed_vault.h"

namespace ferrolin {

// The seed in the operating system's keychain through QtKeychain: the Keychain on macOS, the
// Secret Service on Linux. Never falls back to storing the seed in a file.
class QtKeychainSeedVault : public SeedVault {
public:
    // The keychain item is named by service and key; tests use names of their own so that they
    // never touch the application's item.
    QtKeychainSeedVault(std::string service = "Ferrolin", std::string key = "secure_store.seed");

    [[nodiscard]] QCoro::Task<std::optional<std::string>> readSeed() override;
    [[nodiscard]] QCoro::Task<> writeSeed(std::string seed) override;
    [[nodiscard]] QCoro::Task<> removeSeed() override;
    [[nodiscard]] std::string serviceName() const override { return keychainServiceName(); }

    // What the platform calls its keychain, as error texts name it.
    [[nodiscard]] static std::string keychainServiceName();

private:
    std::string service_;
    std::string key_;
};

}  // namespace ferrolin
