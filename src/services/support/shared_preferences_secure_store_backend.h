#pragma once

#include "services/support/secure_store_backend.h"

namespace ferrolin {

class KeyValueStore;

// The credential store's storage over the application's preferences. Each operation reaches the
// preferences before its task first suspends, so operations reach the store in the order they
// are called.
class SharedPreferencesSecureStoreBackend : public SecureStoreBackend {
public:
    // The preferences are not owned and must outlive the backend.
    explicit SharedPreferencesSecureStoreBackend(KeyValueStore& preferences)
        : preferences_(preferences)
    { }

    [[nodiscard]] QCoro::Task<std::optional<std::string>> readString(std::string key) override;
    [[nodiscard]] QCoro::Task<> writeString(std::string key, std::string value) override;
    [[nodiscard]] QCoro::Task<> remove(std::string key) override;
    [[nodiscard]] QCoro::Task<std::set<std::string>> getKeys() override;

private:
    KeyValueStore& preferences_;
};

}  // namespace ferrolin
