#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/security/secure_token_store.h"

namespace ferrolin {

// A credential store held in memory, for tests: no encryption, every read and write recorded.
class InMemorySecureTokenStore : public SecureTokenStore {
public:
    [[nodiscard]] QCoro::Task<std::optional<std::string>> readToken(std::string key) override;
    [[nodiscard]] QCoro::Task<> saveToken(std::string key, std::string value) override;
    [[nodiscard]] QCoro::Task<> deleteToken(std::string key) override;
    [[nodiscard]] QCoro::Task<> wipeAll() override;

    // Stores a value at once, without a task (test set-up).
    void put(const std::string& key, const std::string& value) { values_[key] = value; }
    [[nodiscard]] const std::map<std::string, std::string>& values() const { return values_; }
    [[nodiscard]] const std::vector<std::string>& readKeys() const { return readKeys_; }
    // The keys of every saveToken, in the order written.
    [[nodiscard]] const std::vector<std::string>& savedKeys() const { return savedKeys_; }
    [[nodiscard]] const std::vector<std::string>& deletedKeys() const { return deletedKeys_; }

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> readKeys_;
    std::vector<std::string> savedKeys_;
    std::vector<std::string> deletedKeys_;
};

}  // namespace ferrolin
