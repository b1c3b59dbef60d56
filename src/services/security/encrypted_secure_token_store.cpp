/*
 * Keeps credentials encrypted in a preferences backend, with the encryption key derived from a
 * seed held in the keychain. Reads answer from the plaintext cache and the known-absent set first,
 * then decrypt the stored record; saves, deletes and wipes update the cache at once, then queue
 * their backend work on writes_ so it runs in start order, and roll the cache back when that work
 * fails. The key is loaded once through a shared task, forgotten on failure, and its seed is taken
 * from the keychain, moved from the legacy preference, or newly generated. Keychain calls are
 * bounded by kKeychainTimeout, decryption by kDecryptTimeout.
 */
#include "services/security/encrypted_secure_token_store.h"

#include "foundation/aes_gcm.h"
#include "foundation/base64.h"
#include "foundation/crypto.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "services/security/secure_record.h"
#include "services/security/seed_vault.h"
#include "services/support/deadline.h"
#include "services/support/secure_store_backend.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLogName = "SecureTokenStore";
constexpr std::size_t kSeedBytes = 32;

// A logical key "token" is stored under "secure_store.token".
std::string storageKey(const std::string& key)
{
    return std::string(EncryptedSecureTokenStore::kStoragePrefix) + key;
}

std::optional<std::string> cachedValue(const std::map<std::string, std::string>& cache, const std::string& key)
{
    const auto found = cache.find(key);
    return found == cache.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// withinDeadline gives none when the call outlasts the limit; that none becomes a
// KeychainTimeoutError naming the service.
template <typename T>
QCoro::Task<T> withinKeychainLimit(QCoro::Task<T> call, Sleeper& sleeper, std::string service)
{
    std::optional<T> answer
        = co_await withinDeadline(std::move(call), sleeper, EncryptedSecureTokenStore::kKeychainTimeout);
    if (!answer) {
        throw KeychainTimeoutError(service, EncryptedSecureTokenStore::kKeychainTimeout);
    }
    co_return std::move(*answer);
}

// Turns a task without a result into one that yields true, so that withinKeychainLimit has a value
// to wrap in its optional.
QCoro::Task<bool> completion(QCoro::Task<> call)
{
    co_await call;
    co_return true;
}

}  // namespace

EncryptedSecureTokenStore::EncryptedSecureTokenStore(SecureStoreBackend& backend, SeedVault& vault, Sleeper& sleeper,
                                                     RandomSource random)
    : backend_(backend)
    , vault_(vault)
    , sleeper_(sleeper)
    , random_(std::move(random))
{ }

EncryptedSecureTokenStore::RandomSource EncryptedSecureTokenStore::defaultRandomSource()
{
    return [](std::size_t count) { return randomBytes(count); };
}

QCoro::Task<std::optional<std::string>> EncryptedSecureTokenStore::readToken(std::string key)
{
    if (std::optional<std::string> cached = cachedValue(cache_, key)) {
        co_return cached;
    }
    // A key already known to be missing costs no backend read.
    if (knownAbsent_.contains(key)) {
        co_return std::nullopt;
    }
    const Liveness::Token alive = liveness_.token();
    // Remembered so that the answer is cached only if no save, delete or wipe started while this
    // read was suspended.
    const std::uint64_t mutationsAtStart = mutations_;
    const std::optional<std::string> stored = co_await backend_.readString(storageKey(key));
    alive.check();
    if (!stored) {
        // For example, a read starts with mutations_ at 4 and a save of the same key raises it to
        // 5 before the backend answers; the read's older "absent" is then returned but not
        // recorded.
        if (mutations_ == mutationsAtStart) {
            knownAbsent_.insert(key);
            cache_.erase(key);
        }
        co_return std::nullopt;
    }
    std::string value;
    // A legacy plain value is returned as stored; the re-encryption is awaited, but its failure is
    // only logged.
    if (isLegacyPlainValue(*stored)) {
        value = *stored;
        co_await reencryptOrLog(key, *stored);
    } else {
        value = co_await decryptWithinLimit(key, *stored);
    }
    alive.check();
    if (mutations_ == mutationsAtStart) {
        cache_[key] = value;
        knownAbsent_.erase(key);
    }
    co_return std::optional<std::string>(std::move(value));
}

QCoro::Task<> EncryptedSecureTokenStore::saveToken(std::string key, std::string value)
{
    // The previous cache state is kept so that a failed backend write can restore it.
    const std::optional<std::string> cached = cachedValue(cache_, key);
    const bool wasAbsent = knownAbsent_.contains(key);
    cache_[key] = value;
    knownAbsent_.erase(key);
    ++mutations_;
    const Liveness::Token alive = liveness_.token();
    // The turn is taken before the first suspension, so backend writes keep the order in which
    // saves and deletes were called.
    const TurnQueue::Turn turn = writes_.take();
    try {
        co_await turn.ready();
        alive.check();
        std::string record = co_await encrypt(std::move(value));
        alive.check();
        co_await backend_.writeString(storageKey(key), std::move(record));
    } catch (...) {
        // If the store was destroyed, this throws and nothing below touches the members.
        alive.check();
        rollBack(key, cached, wasAbsent);
        throw;
    }
}

QCoro::Task<> EncryptedSecureTokenStore::deleteToken(std::string key)
{
    const std::optional<std::string> cached = cachedValue(cache_, key);
    const bool wasAbsent = knownAbsent_.contains(key);
    cache_.erase(key);
    knownAbsent_.insert(key);
    ++mutations_;
    const Liveness::Token alive = liveness_.token();
    const TurnQueue::Turn turn = writes_.take();
    try {
        co_await turn.ready();
        alive.check();
        co_await backend_.remove(storageKey(key));
    } catch (...) {
        alive.check();
        rollBack(key, cached, wasAbsent);
        throw;
    }
}

void EncryptedSecureTokenStore::rollBack(const std::string& key, const std::optional<std::string>& cached,
                                         bool wasAbsent)
{
    if (cached) {
        cache_[key] = *cached;
    } else {
        cache_.erase(key);
    }
    if (wasAbsent) {
        knownAbsent_.insert(key);
    } else {
        knownAbsent_.erase(key);
    }
}

QCoro::Task<> EncryptedSecureTokenStore::wipeAll()
{
    // Everything is cleared first so that reads during the wipe see an empty store; the catch
    // below puts the old state back on failure.
    const std::map<std::string, std::string> cache = std::exchange(cache_, {});
    const std::set<std::string> knownAbsent = std::exchange(knownAbsent_, {});
    const std::optional<KeyLoad> key = std::exchange(key_, std::nullopt);
    ++mutations_;
    const Liveness::Token alive = liveness_.token();
    const TurnQueue::Turn turn = writes_.take();
    try {
        co_await turn.ready();
        alive.check();
        const std::set<std::string> storedKeys = co_await backend_.getKeys();
        alive.check();
        for (const std::string& stored : storedKeys) {
            // The legacy seed key also starts with the prefix, so a leftover plaintext seed is
            // removed with the values.
            if (startsWith(stored, kStoragePrefix)) {
                co_await backend_.remove(stored);
                alive.check();
            }
        }
        co_await removeSeed();
        alive.check();
    } catch (...) {
        alive.check();
        cache_ = cache;
        knownAbsent_ = knownAbsent;
        key_ = key;
        throw;
    }
    // A read during the wipe may have loaded the seed that is gone now; the next use makes a new one.
    key_.reset();
    unconfirmedSeed_.reset();
}

QCoro::Task<std::string> EncryptedSecureTokenStore::encryptionKey()
{
    if (!key_) {
        // Each load gets the next number, the first being 1, so a failing awaiter can tell whether
        // key_ still holds its own load.
        key_.emplace(KeyLoad{SharedTask<std::string>(loadKey()), ++keyLoads_});
    }
    // The call works on its own KeyLoad, so a wipe or reset of key_ while it waits does not change
    // which load it awaits.
    const KeyLoad load = *key_;
    const Liveness::Token alive = liveness_.token();
    try {
        co_return co_await load.task.get();
    } catch (...) {
        // A keychain that was locked, refused or slow at first use may answer once the user
        // unlocks it: the next use loads again rather than repeat this failure for the whole run.
        alive.check();
        // Only the failed load is forgotten; a newer load that a wipe or another use started in
        // the meantime is left in place.
        if (key_ && key_->number == load.number) {
            key_.reset();
        }
        throw;
    }
}

QCoro::Task<std::string> EncryptedSecureTokenStore::loadKey()
{
    // Only the keychain's "no such entry" gives none here; any other answer throws, because a new
    // seed would make every stored value unreadable.
    const Liveness::Token alive = liveness_.token();
    std::optional<std::string> seed = co_await readSeed();
    alive.check();
    // An empty seed counts as none, both in the keychain and in the legacy preference.
    if (!seed || seed->empty()) {
        seed = co_await takeLegacySeed();
        alive.check();
    }
    if (!seed || seed->empty()) {
        // For example, a first load generates seed A and its keychain write times out:
        // unconfirmedSeed_ stays A, so the next load writes A again instead of a second random
        // seed.
        seed = unconfirmedSeed_ ? *unconfirmedSeed_ : base64Encode(random_(kSeedBytes));
        unconfirmedSeed_ = seed;
        co_await writeSeed(*seed);
        alive.check();
        // Cleared only after the keychain write succeeded.
        unconfirmedSeed_.reset();
    }
    // The key is derived from the seed text each time a load succeeds.
    co_return secureStoreKeyFromSeed(*seed);
}

QCoro::Task<std::optional<std::string>> EncryptedSecureTokenStore::takeLegacySeed()
{
    const Liveness::Token alive = liveness_.token();
    std::optional<std::string> seed = co_await backend_.readString(std::string(kLegacySeedKey));
    alive.check();
    if (!seed || seed->empty()) {
        co_return std::nullopt;
    }
    // The preference goes only once the keychain holds the seed.
    co_await writeSeed(*seed);
    alive.check();
    // Removed after the keychain write succeeded, so a failed write leaves the legacy seed for the
    // next try.
    co_await backend_.remove(std::string(kLegacySeedKey));
    co_return seed;
}

QCoro::Task<std::optional<std::string>> EncryptedSecureTokenStore::readSeed()
{
    return withinKeychainLimit(vault_.readSeed(), sleeper_, vault_.serviceName());
}

QCoro::Task<> EncryptedSecureTokenStore::writeSeed(std::string seed)
{
    co_await withinKeychainLimit(completion(vault_.writeSeed(std::move(seed))), sleeper_, vault_.serviceName());
}

QCoro::Task<> EncryptedSecureTokenStore::removeSeed()
{
    co_await withinKeychainLimit(completion(vault_.removeSeed()), sleeper_, vault_.serviceName());
}

QCoro::Task<std::string> EncryptedSecureTokenStore::encrypt(std::string plaintext)
{
    const Liveness::Token alive = liveness_.token();
    const std::string key = co_await encryptionKey();
    alive.check();
    // Each record gets its own random nonce, so sealing the same value twice gives different
    // texts.
    const std::string nonce = random_(kAesGcmNonceSize);
    co_return sealSecureRecord(key, nonce, plaintext);
}

QCoro::Task<std::string> EncryptedSecureTokenStore::decrypt(std::string storedText)
{
    // The record is parsed before the key is loaded, so a malformed record fails without a
    // keychain call.
    const SecureRecord record = parseSecureRecord(storedText);
    const std::string key = co_await encryptionKey();
    co_return openSecureRecord(key, record);
}

QCoro::Task<std::string> EncryptedSecureTokenStore::decryptWithinLimit(std::string key, std::string storedText)
{
    std::optional<std::string> plaintext;
    try {
        // The shorter decrypt limit covers the key load as well; when it runs out first,
        // withinDeadline gives none.
        plaintext = co_await withinDeadline(decrypt(std::move(storedText)), sleeper_, kDecryptTimeout);
    } catch (const KeychainTimeoutError&) {
        // The key load outlasted the read's own, shorter limit.
        plaintext.reset();
    }
    if (!plaintext) {
        throw SecureStoreTimeoutError(key);
    }
    co_return std::move(*plaintext);
}

QCoro::Task<bool> EncryptedSecureTokenStore::reencryptLegacyValue(std::string key, std::string plainText)
{
    const Liveness::Token alive = liveness_.token();
    // Taking a write turn orders this re-encryption with saves and deletes of the same key.
    const TurnQueue::Turn turn = writes_.take();
    co_await turn.ready();
    alive.check();
    // A save or delete that ran first has replaced the plain value; only that very text is
    // re-encoded, so the logical value never changes here.
    const std::optional<std::string> stored = co_await backend_.readString(storageKey(key));
    alive.check();
    // Covers both a value already replaced and a key deleted meanwhile.
    if (stored != plainText) {
        co_return false;
    }
    std::string record = co_await encrypt(std::move(plainText));
    alive.check();
    co_await backend_.writeString(storageKey(key), std::move(record));
    co_return true;
}

QCoro::Task<> EncryptedSecureTokenStore::reencryptOrLog(std::string key, std::string plainText)
{
    std::string failure;
    try {
        const std::optional<bool> finished
            = co_await withinDeadline(reencryptLegacyValue(key, std::move(plainText)), sleeper_, kDecryptTimeout);
        if (!finished) {
            failure = "timed out";
        }
    } catch (const std::exception& error) {
        rethrowIfOwnerDestroyed(std::current_exception());
        failure = errorText(error);
    }
    if (!failure.empty()) {
        logWarning(kLogName, "Could not re-encrypt the plain value of key " + key + ": " + failure);
    }
}

}  // namespace ferrolin
