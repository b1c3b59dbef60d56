#include "services/security/qt_keychain_seed_vault.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "foundation/crypto.h"
#include "keychain/test_keyring_admin.h"
#include "services/security/encrypted_secure_token_store.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/safe_error_service.h"
#include "services/support/shared_preferences_secure_store_backend.h"
#include "services/support/sleeper.h"

// These tests talk to the real keychain of the session: scripts/keychain-test runs them inside
// a private D-Bus session with an unlocked gnome-keyring-daemon.

namespace ferrolin {
namespace {

// A keychain item of its own per run, so that no run sees another's seed.
QtKeychainSeedVault testVault(const std::string& service = "FerrolinKeychainTest-" + uuidV4())
{
    return QtKeychainSeedVault(service, "secure_store.seed");
}

// The text of the keychain failure a task ends with, checked to reach the user as the keychain's
// own message; "no failure" when it succeeds.
template <typename T>
std::string keychainFailureOf(QCoro::Task<T> task)
{
    try {
        waitFor(std::move(task), std::chrono::seconds(60));
    } catch (const KeychainError& error) {
        EXPECT_EQ(SafeErrorService::sanitize(error).code, "keychain_unavailable");
        return error.what();
    }
    return "no failure";
}

// Two keyrings of the session's keychain, the first one default; the default is restored after.
class TwoKeyrings : public ::testing::Test {
protected:
    void SetUp() override
    {
        originalDefault = admin.defaultCollection();
        first = admin.createCollection(QStringLiteral("First"), kPassword);
        second = admin.createCollection(QStringLiteral("Second"), kPassword);
        admin.makeDefault(first);
    }
    void TearDown() override
    {
        admin.unlock(first, kPassword);
        admin.makeDefault(originalDefault);
    }

    const QByteArray kPassword = QByteArrayLiteral("throw-away keyring password");
    keychain_test::TestKeyringAdmin admin;
    QString originalDefault;
    QString first;
    QString second;
};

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

TEST_F(TwoKeyrings, ASeedInALockedKeyringIsNeitherReplacedNorLostAndReadsOnceUnlocked)
{
    const std::string service = "FerrolinKeychainTest-" + uuidV4();
    const QString serviceName = QString::fromStdString(service);
    InMemoryKeyValueStore preferences;
    SharedPreferencesSecureStoreBackend backend(preferences);
    TimerSleeper sleeper;
    {
        QtKeychainSeedVault vault = testVault(service);
        EncryptedSecureTokenStore store(backend, vault, sleeper);
        waitFor(store.saveToken("apple_private_key", "-----BEGIN PRIVATE KEY-----"));
    }
    const keychain_test::TestKeyringAdmin::Items saved
        = admin.itemsOf(serviceName, QStringLiteral("secure_store.seed"));
    ASSERT_EQ(saved.unlocked.size(), 1u);
    ASSERT_TRUE(saved.unlocked[0].startsWith(first + QStringLiteral("/")));

    admin.lock(first);
    admin.makeDefault(second);
    {
        QtKeychainSeedVault vault = testVault(service);
        EncryptedSecureTokenStore store(backend, vault, sleeper);
        const std::string locked = "Keychain error from the Secret Service (org.freedesktop.secrets): the keyring "
                                   "that holds the key is locked; unlock it, then try again";
        EXPECT_EQ(keychainFailureOf(store.readToken("apple_private_key")), locked);
        EXPECT_EQ(keychainFailureOf(store.saveToken("apple_key_id", "KEY1")), locked);
    }
    const keychain_test::TestKeyringAdmin::Items whileLocked
        = admin.itemsOf(serviceName, QStringLiteral("secure_store.seed"));
    EXPECT_TRUE(whileLocked.unlocked.isEmpty());
    EXPECT_EQ(whileLocked.locked, saved.unlocked);
    EXPECT_EQ(preferences.keys(), (std::vector<std::string>{"secure_store.apple_private_key"}));

    admin.unlock(first, kPassword);
    QtKeychainSeedVault vault = testVault(service);
    EncryptedSecureTokenStore store(backend, vault, sleeper);
    EXPECT_EQ(waitFor(store.readToken("apple_private_key")), "-----BEGIN PRIVATE KEY-----");
    waitFor(store.saveToken("apple_key_id", "KEY1"));
    EXPECT_EQ(admin.itemsOf(serviceName, QStringLiteral("secure_store.seed")).unlocked, saved.unlocked);
    waitFor(store.wipeAll());
}

TEST_F(TwoKeyrings, ALockedKeyringKeepsANewSeedFromBeingMadeUntilItIsUnlocked)
{
    const std::string service = "FerrolinKeychainTest-" + uuidV4();
    InMemoryKeyValueStore preferences;
    SharedPreferencesSecureStoreBackend backend(preferences);
    TimerSleeper sleeper;
    QtKeychainSeedVault vault = testVault(service);
    EncryptedSecureTokenStore store(backend, vault, sleeper);
    admin.lock(first);
    admin.makeDefault(second);

    EXPECT_EQ(keychainFailureOf(store.saveToken("apple_key_id", "KEY1")),
              "Keychain error from the Secret Service (org.freedesktop.secrets): a locked keyring may hold the key; "
              "unlock it, then try again");
    EXPECT_TRUE(preferences.keys().empty());
    const keychain_test::TestKeyringAdmin::Items none
        = admin.itemsOf(QString::fromStdString(service), QStringLiteral("secure_store.seed"));
    EXPECT_TRUE(none.unlocked.isEmpty() && none.locked.isEmpty());

    admin.unlock(first, kPassword);
    waitFor(store.saveToken("apple_key_id", "KEY1"));
    EXPECT_EQ(waitFor(store.readToken("apple_key_id")), "KEY1");
    waitFor(store.wipeAll());
}

}  // namespace
}  // namespace ferrolin
