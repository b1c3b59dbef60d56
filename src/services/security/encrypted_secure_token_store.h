#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "services/security/secure_token_store.h"
#include "services/support/task_helpers.h"
#include "services/support/turn_queue.h"

namespace ferrolin {

class SecureStoreBackend;
class SeedVault;
class Sleeper;

// "SharedPreferences decrypt timed out for key: <logical key>"
class SecureStoreTimeoutError : public MessageError {
public:
    explicit SecureStoreTimeoutError(const std::string& key)
        : MessageError("SharedPreferences decrypt timed out for key: " + key)
    { }
};

// The credential store: each value sealed with AES-256-GCM under "secure_store.<logical key>" of
// the backend, the key derived from a seed that only the keychain (SeedVault) holds. A plaintext
// cache and a set of keys known to be absent answer repeated reads.
//
// Calls come from the event thread and interleave at their suspension points. The cache is
// updated when a save or delete starts, so later reads see it at once; backend writes and
// deletes run one at a time in the order their calls started, so the stored state never ends
// older than the cache. A task still running when the store is destroyed ends with
// OwnerDestroyedError without touching it.
class EncryptedSecureTokenStore : public SecureTokenStore {
public:
    // Gives that many cryptographically strong random bytes (nonces and new seeds).
    using RandomSource = std::function<std::string(std::size_t)>;

    static constexpr std::chrono::seconds kDecryptTimeout{10};
    // The longest any one keychain call may take. Longer than kDecryptTimeout, so that a person
    // has time to answer an unlock prompt and a read still ends with its own time-out.
    static constexpr std::chrono::seconds kKeychainTimeout{30};
    static constexpr std::string_view kStoragePrefix = "secure_store.";
    // Where earlier versions kept the seed in the clear; read only to move it into the keychain.
    static constexpr std::string_view kLegacySeedKey = "secure_store.seed";

    // None of the references is owned; all must outlive the store.
    EncryptedSecureTokenStore(SecureStoreBackend& backend, SeedVault& vault, Sleeper& sleeper,
                              RandomSource random = defaultRandomSource());

    // Fails on a record that cannot be read or authenticated (FormatError), a key that cannot be
    // loaded (KeychainError) or when decrypting, key load included, takes longer than
    // kDecryptTimeout (SecureStoreTimeoutError); the cache and the stored text are then
    // unchanged. A plain value of an earlier version (isLegacyPlainValue) is returned as stored
    // and re-encrypted in place; if that fails, one log line says so and the read still succeeds.
    [[nodiscard]] QCoro::Task<std::optional<std::string>> readToken(std::string key) override;
    // Fails without a keychain: no value is stored unencrypted and no seed outside the keychain.
    // A keychain call that outlasts kKeychainTimeout fails it with KeychainTimeoutError.
    [[nodiscard]] QCoro::Task<> saveToken(std::string key, std::string value) override;
    [[nodiscard]] QCoro::Task<> deleteToken(std::string key) override;
    // Removes every "secure_store." preference, then the keychain's seed; other preferences stay.
    [[nodiscard]] QCoro::Task<> wipeAll() override;

private:
    static RandomSource defaultRandomSource();

    // One load of the key, told apart from later ones so that only its own awaiters forget it.
    struct KeyLoad {
        SharedTask<std::string> task;
        std::uint64_t number;
    };

    // The memoised key: loaded once, shared by concurrent first uses; a failed load of any kind
    // (a locked keychain, a refusal, a time-out) is forgotten, and the next use loads again.
    [[nodiscard]] QCoro::Task<std::string> encryptionKey();
    [[nodiscard]] QCoro::Task<std::string> loadKey();
    [[nodiscard]] QCoro::Task<std::optional<std::string>> takeLegacySeed();
    [[nodiscard]] QCoro::Task<std::optional<std::string>> readSeed();
    [[nodiscard]] QCoro::Task<> writeSeed(std::string seed);
    [[nodiscard]] QCoro::Task<> removeSeed();
    [[nodiscard]] QCoro::Task<std::string> encrypt(std::string plaintext);
    [[nodiscard]] QCoro::Task<std::string> decrypt(std::string storedText);
    [[nodiscard]] QCoro::Task<std::string> decryptWithinLimit(std::string key, std::string storedText);
    [[nodiscard]] QCoro::Task<bool> reencryptLegacyValue(std::string key, std::string plainText);
    [[nodiscard]] QCoro::Task<> reencryptOrLog(std::string key, std::string plainText);
    void rollBack(const std::string& key, const std::optional<std::string>& cached, bool wasAbsent);

    SecureStoreBackend& backend_;
    std::map<std::string, std::string> cache_;
    std::set<std::string> knownAbsent_;
    std::optional<KeyLoad> key_;
    std::uint64_t keyLoads_ = 0;
    // A new seed whose keychain write timed out may still land later; writing the same seed
    // again on the next load keeps whichever write lands last from replacing the key in use.
    std::optional<std::string> unconfirmedSeed_;
    SeedVault& vault_;
    Sleeper& sleeper_;
    RandomSource random_;
    TurnQueue writes_;
    // Counts saves, deletes and wipes as they start, so that a read that overlapped one does not
    // put its older answer into the cache.
    std::uint64_t mutations_ = 0;
    Liveness liveness_{"EncryptedSecureTokenStore"};  // last, so that it dies first
};

}  // namespace ferrolin
