/*
 * Tests that an encrypted token store creates a new seed only when a keychain probe says no
 * collection may hold one. FakeEntryProbe records each service and key it is asked about, then
 * either returns a scripted Presence or throws an unavailable KeychainError. ProbedSeedVault reads
 * from an in-memory keychain and calls confirmEntryAbsent only after a read that finds nothing.
 * ProbedStoreRig joins preferences, backend, vault and a virtual sleeper into one store. Each test
 * then checks how many seeds were written, what the preferences hold and which questions reached
 * the probe.
 */
#include "services/security/keychain_entry_probe.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/in_memory_seed_vault.h"
#include "fakes/task_test_support.h"
#include "services/security/encrypted_secure_token_store.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/safe_error_service.h"
#include "services/support/shared_preferences_secure_store_backend.h"
#include "services/support/sleeper.h"

namespace ferrolin {
namespace {

using Presence = KeychainEntryProbe::Presence;

// Seed text put into the keychain by tests that need an existing seed.
const std::string kSeed = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
// "ABC123XYZ" under "apple_key_id", sealed with kSeed.
const std::string kPinnedRecord = "enc-v1:eyJub25jZSI6IkVCRVNFeFFWRmhjWUdSb2IiLCJjaXBoZXJUZXh0IjoiQUVDY3JYcUwzS0tRIiwib"
                                  "WFjIjoiUktsZ1hrTW5RODhvMmRXQllFV3FJdz09In0=";
const std::string kKey = "apple_key_id";
// Preferences key for kKey's record: the "secure_store." prefix followed by the key; the tests
// read and write it directly.
const std::string kStored = "secure_store.apple_key_id";

// Answers with a scripted presence, or fails as an unreachable keychain does.
class FakeEntryProbe : public KeychainEntryProbe {
public:
    // The question is recorded before the answer is chosen, so a call that throws is still counted
    // in asked.
    [[nodiscard]] QCoro::Task<Presence> presence(std::string service, std::string key) override
    {
        asked.emplace_back(std::move(service), std::move(key));
        // With no scripted answer this throws an unavailable KeychainError, which
        // keychainFailureOf expects to sanitize to keychain_unavailable.
        if (!answer) {
            throw KeychainError(KeychainError::Kind::unavailable, InMemorySeedVault::kServiceName,
                                "SearchItems got no answer");
        }
        co_return *answer;
    }

    // Defaults to absent, so an unscripted rig behaves like an empty keychain.
    std::optional<Presence> answer = Presence::absent;
    // Every service and key pair asked, in order; the tests compare this list whole.
    std::vector<std::pair<std::string, std::string>> asked;
};

// An in-memory keychain whose reads that find nothing are checked with the probe, as the
// QtKeychain vault checks its own.
class ProbedSeedVault : public SeedVault {
public:
    ProbedSeedVault(InMemorySeedVault& keychain, FakeEntryProbe& probe)
        : keychain_(keychain)
        , probe_(probe)
    { }
    // Only a miss consults the probe, with a fixed service and key. When confirmEntryAbsent
    // returns, the empty result passes up and the store may create a seed; when it throws, the
    // error reaches the store instead. The first test expects a return for absent and notOffered
    // and a throw for the other answers.
    [[nodiscard]] QCoro::Task<std::optional<std::string>> readSeed() override
    {
        std::optional<std::string> seed = co_await keychain_.readSeed();
        if (!seed) {
            co_await confirmEntryAbsent(probe_, "Ferrolin", "secure_store.seed", serviceName());
        }
        co_return seed;
    }
    // Writes, removal and the service name go straight to the in-memory keychain, so writeCount
    // counts only real seed writes.
    [[nodiscard]] QCoro::Task<> writeSeed(std::string seed) override { return keychain_.writeSeed(std::move(seed)); }
    [[nodiscard]] QCoro::Task<> removeSeed() override { return keychain_.removeSeed(); }
    [[nodiscard]] std::string serviceName() const override { return keychain_.serviceName(); }

private:
    InMemorySeedVault& keychain_;
    FakeEntryProbe& probe_;
};

// Members are built in declaration order, so preferences, keychain and probe exist before backend
// and vault take references to them.
struct ProbedStoreRig {
    InMemoryKeyValueStore preferences;
    SharedPreferencesSecureStoreBackend backend{preferences};
    InMemorySeedVault keychain;
    FakeEntryProbe probe;
    ProbedSeedVault vault{keychain, probe};
    VirtualSleeper sleeper;

    // The returned store refers to the rig's members and must not outlive the rig.
    [[nodiscard]] EncryptedSecureTokenStore store() { return {backend, vault, sleeper}; }
};

// Waits up to five seconds. A KeychainError's message is returned after checking its sanitized
// code; any other exception escapes and fails the test. A clean finish returns "no failure", which
// the tests compare with EXPECT_NE.
template <typename T>
std::string keychainFailureOf(QCoro::Task<T> task)
{
    try {
        waitFor(std::move(task), std::chrono::seconds(5));
    } catch (const KeychainError& error) {
        EXPECT_EQ(SafeErrorService::sanitize(error).code, "keychain_unavailable");
        return error.what();
    }
    return "no failure";
}

TEST(KeychainEntryProbe, ANewSeedIsMadeOnlyWhenNoCollectionMayHoldOne)
{
    struct Case {
        const char* name;
        std::optional<Presence> answer;  // none: the keychain cannot be asked
        std::string failure;             // empty: the save goes through
    };
    const std::string locked = "Keychain error from the test keychain: the keyring that holds the key is locked; "
                               "unlock it, then try again";
    const std::vector<Case> cases{
        {"no seed anywhere", Presence::absent, ""},
        {"answered by a keychain the probe does not see", Presence::notOffered, ""},
        {"seed in a locked collection", Presence::locked, locked},
        {"a locked collection that may hold it", Presence::maybeLocked,
         "Keychain error from the test keychain: a locked keyring may hold the key; unlock it, then try again"},
        {"found after the read missed it", Presence::unlocked,
         "Keychain error from the test keychain: the key was not read although the keyring holds it; try again"},
        {"service unreachable", std::nullopt,
         "No keychain available: the test keychain could not be reached, and credentials are not stored without it "
         "(SearchItems got no answer)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig per case keeps writes, preferences and probe questions from carrying over
        // between cases.
        ProbedStoreRig rig;
        rig.probe.answer = c.answer;
        EncryptedSecureTokenStore store = rig.store();

        // On success exactly one seed is written and kKey's record lands in preferences.
        if (c.failure.empty()) {
            waitFor(store.saveToken(kKey, "secret"));
            EXPECT_EQ(rig.keychain.writeCount(), 1);
            EXPECT_TRUE(rig.keychain.seed());
            EXPECT_TRUE(rig.preferences.getString(kStored));
        } else {
            EXPECT_EQ(keychainFailureOf(store.saveToken(kKey, "secret")), c.failure);
            EXPECT_EQ(rig.keychain.writeCount(), 0);
            EXPECT_EQ(rig.keychain.seed(), std::nullopt);
            EXPECT_EQ(rig.preferences.keys(), std::vector<std::string>{});
        }
        // The keychain starts empty in every case, so each save misses once and asks the probe
        // exactly once.
        EXPECT_EQ(rig.probe.asked,
                  (std::vector<std::pair<std::string, std::string>>{{"Ferrolin", "secure_store.seed"}}));
    }
}

TEST(KeychainEntryProbe, AnUnlockedSeedIsReadWithoutAskingTheProbe)
{
    ProbedStoreRig rig;
    rig.keychain.put(kSeed);
    rig.preferences.setString(kStored, kPinnedRecord);
    // If the probe were asked, maybeLocked would fail the call, so success together with an empty
    // asked list shows it was never consulted.
    rig.probe.answer = Presence::maybeLocked;
    EncryptedSecureTokenStore store = rig.store();

    // The seed is found, so the read opens the pinned record and the save reuses the same seed
    // without writing one.
    EXPECT_EQ(waitFor(store.readToken(kKey)), "ABC123XYZ");
    waitFor(store.saveToken("other", "x"));
    EXPECT_TRUE(rig.probe.asked.empty());
    EXPECT_EQ(rig.keychain.writeCount(), 0);
}

TEST(KeychainEntryProbe, ALockedSeedIsAskedForAgainAndReadsOnceUnlocked)
{
    ProbedStoreRig rig;
    rig.preferences.setString(kStored, kPinnedRecord);
    rig.probe.answer = Presence::locked;  // the keychain's read misses the seed while it is locked
    EncryptedSecureTokenStore store = rig.store();

    // Both the read and the save fail while the seed is hidden. The pinned record stays as the
    // only preference key, unchanged, so a failure neither overwrites nor deletes it.
    EXPECT_NE(keychainFailureOf(store.readToken(kKey)), "no failure");
    EXPECT_NE(keychainFailureOf(store.saveToken("other", "x")), "no failure");
    EXPECT_EQ(rig.keychain.writeCount(), 0);
    EXPECT_EQ(rig.preferences.keys(), std::vector<std::string>{kStored});
    EXPECT_EQ(rig.preferences.getString(kStored), kPinnedRecord);

    rig.keychain.put(kSeed);  // unlocked: the read finds the seed that was there all along
    EXPECT_EQ(waitFor(store.readToken(kKey)), "ABC123XYZ");
    EXPECT_EQ(rig.keychain.writeCount(), 0);
    // The two failing calls account for both questions; readSeed asks only after a miss, so the
    // read that found the seed added none.
    EXPECT_EQ(rig.probe.asked.size(), 2u);
}

TEST(KeychainEntryProbe, ALegacySeedIsNotMovedWhileTheKeychainMayHoldOne)
{
    ProbedStoreRig rig;
    // A legacy seed kept in preferences rather than the keychain.
    rig.preferences.setString("secure_store.seed", kSeed);
    rig.probe.answer = Presence::maybeLocked;
    EncryptedSecureTokenStore store = rig.store();

    // While the keychain may hold a seed, the save fails. The legacy seed is neither moved into
    // the keychain nor removed, and no token record is added.
    EXPECT_NE(keychainFailureOf(store.saveToken(kKey, "secret")), "no failure");
    EXPECT_EQ(rig.preferences.keys(), std::vector<std::string>{"secure_store.seed"});
    EXPECT_EQ(rig.keychain.writeCount(), 0);
}

}  // namespace
}  // namespace ferrolin
