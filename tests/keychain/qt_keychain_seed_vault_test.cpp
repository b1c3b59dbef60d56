#include "services/security/qt_keychain_seed_vault.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "foundation/crypto.h"
#include "services/security/encrypted_secure_token_store.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/shared_preferences_secure_store_backend.h"
#include "services/support/sleeper.h"

// These tests talk to the real keychain of the session: scripts/keychain-test runs them inside
// a private D-Bus session with an unlocked gnome-keyring-daemon.

namespace ferrolin {
namespace {

// A keychain item of its own per run, so that no run sees another's seed.
QtKeychainSeedVault testVault()
{
    return QtKeychainSeedVault("FerrolinKeychainTest-" + uuidV4(), "secure_store.seed");
}

TEST(QtKeychainSeedVault, SeedRoundTripsThroughTheKeychain)
{
    QtKeychainSeedVault vault = testVault();
    EXPECT_EQ(waitFor(vault.readSeed()), std::nullopt);
    waitFor(vault.removeSeed());

    waitFor(vault.writeSeed("first seed"));
    EXPECT_EQ(waitFor(vault.readSeed()), "first seed");
    waitFor(vault.writeSeed("second seed"));
    EXPECT_EQ(waitFor(vault.readSeed()), "second seed");

    waitFor(vault.removeSeed());
    EXPECT_EQ(waitFor(vault.readSeed()), std::nullopt);
}

TEST(QtKeychainSeedVault, CredentialStoreKeepsItsSeedInTheKeychain)
{
    InMemoryKeyValueStore preferences;
    SharedPreferencesSecureStoreBackend backend(preferences);
    QtKeychainSeedVault vault = testVault();
    TimerSleeper sleeper;
    {
        EncryptedSecureTokenStore store(backend, vault, sleeper);
        waitFor(store.saveToken("apple_private_key", "-----BEGIN PRIVATE KEY-----"));
    }
    const std::optional<std::string> seed = waitFor(vault.readSeed());
    ASSERT_TRUE(seed);
    EXPECT_EQ(seed->size(), 44u);
    EXPECT_EQ(preferences.keys(), (std::vector<std::string>{"secure_store.apple_private_key"}));

    EncryptedSecureTokenStore store(backend, vault, sleeper);
    EXPECT_EQ(waitFor(store.readToken("apple_private_key")), "-----BEGIN PRIVATE KEY-----");
    waitFor(store.wipeAll());
    EXPECT_EQ(waitFor(vault.readSeed()), std::nullopt);
    EXPECT_TRUE(preferences.keys().empty());
}

}  // namespace
}  // namespace ferrolin
