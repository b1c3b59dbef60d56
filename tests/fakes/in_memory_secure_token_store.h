#pragma once

#include <exception>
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

    // Scripted failures, as a damaged keychain gives them: after `succeeding` more calls, every
    // later save (delete) throws `failure` and changes nothing; an empty pointer ends it.
    void failSaves(std::exception_ptr failure, int succeeding = 0) { saveFailure_ = {std::move(failure), succeeding}; }
    void failDeletes(std::exception_ptr failure, int succeeding = 0)
    {
        deleteFailure_ = {std::move(failure), succeeding};
    }
    // Every later read throws `failure`, as a damaged value does; an empty pointer ends it.
    void failReads(std::exception_ptr failure) { readFailure_ = std::move(failure); }
    // Every later wipe throws `failure` and keeps the values; an empty pointer ends it.
    void failWipes(std::exception_ptr failure) { wipeFailure_ = std::move(failure); }

private:
    struct ScriptedFailure {
        std::exception_ptr failure;
        int succeeding = 0;

        // Throws when this call is one of the failing ones.
        void onCall();
    };

    std::map<std::string, std::string> values_;
    std::vector<std::string> readKeys_;
    std::vector<std::string> savedKeys_;
    std::vector<std::string> deletedKeys_;
    ScriptedFailure saveFailure_;
    ScriptedFailure deleteFailure_;
    std::exception_ptr wipeFailure_;
    std::exception_ptr readFailure_;
};

}  // namespace ferrolin
