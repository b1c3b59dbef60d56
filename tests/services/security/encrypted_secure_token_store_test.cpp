/*
 * Checks an encrypted token store that keeps each token as an "enc-v1:" record under a
 * "secure_store." preference key, sealed with a seed held in a keychain-like vault. StoreRig wires
 * real preferences through a counting backend that records calls and can refuse chosen keys, plus
 * an in-memory vault that can be unavailable, failing or held, a sleeper that records waits, and a
 * fixed random source. With these, records come out byte-for-byte reproducible, and every backend
 * call, vault read and write, and timeout can be counted. The tests cover the pinned format,
 * authentication, caching of values and absence, cache rollback on failed changes, migration of a
 * legacy seed, timeouts, and ordering between overlapping calls.
 */
#include "services/security/encrypted_secure_token_store.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/counting_secure_store_backend.h"
#include "fakes/in_memory_seed_vault.h"
#include "fakes/task_test_support.h"
#include "foundation/base64.h"
#include "foundation/log.h"
#include "services/security/secure_record.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/shared_preferences_secure_store_backend.h"
#include "services/support/sleeper.h"

namespace ferrolin {
namespace {

// The seed the pinned record is sealed with. The pinned record depends on it byte for byte, so
// changing either one breaks the first test.
const std::string kSeed = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
// The exact record that saving "ABC123XYZ" under kKey produces with kSeed and FixedRandom's nonce;
// it fixes the stored format.
const std::string kPinnedRecord = "enc-v1:eyJub25jZSI6IkVCRVNFeFFWRmhjWUdSb2IiLCJjaXBoZXJUZXh0IjoiQUVDY3JYcUwzS0tRIiwib"
                                  "WFjIjoiUktsZ1hrTW5RODhvMmRXQllFV3FJdz09In0=";
const std::string kKey = "apple_key_id";
// The preference key for kKey, which is the same name with the "secure_store." prefix.
const std::string kStored = "secure_store.apple_key_id";
// The message for a keychain call left unanswered past the 30 s wait, shared by the two save
// timeout tests.
const std::string kKeychainTimedOut = "Keychain error from the test keychain: no answer within 30 s (timed out); the "
                                      "keychain may be locked or not running";

// Nonces count up from 0x10 byte by byte; seeds are bytes of one repeated value.
class FixedRandom {
public:
    // A 12-byte request counts as a nonce and gets 0x10, 0x11, … 0x1b. Any other length gets that
    // many copies of next_. next_ rises on every call, nonces included. So a 32-byte call first
    // gives 0x40 × 32, while the same call made after one nonce gives 0x41 × 32.
    std::string operator()(std::size_t count)
    {
        std::string bytes;
        for (std::size_t i = 0; i < count; ++i) {
            bytes += static_cast<char>(count == 12 ? 0x10U + i : static_cast<std::size_t>(next_));
        }
        ++next_;
        return bytes;
    }

private:
    int next_ = 0x40;
};

// Members are built in declaration order, so each part exists before the part that wraps or uses
// it, and the store comes last.
struct StoreRig {
    InMemoryKeyValueStore preferences;
    SharedPreferencesSecureStoreBackend preferencesBackend{preferences};
    // Wraps the real backend to count reads, record calls as "read/write/remove key" strings, and
    // refuse writes or removes of chosen keys.
    CountingSecureStoreBackend backend{preferencesBackend};
    InMemorySeedVault vault;
    // Records each wait it is asked for; the timeout tests read these back as the 30 s and 10 s
    // clocks.
    VirtualSleeper sleeper;
    EncryptedSecureTokenStore store{backend, vault, sleeper, FixedRandom()};

    // The stored record of "ABC123XYZ" under kKey, sealed with kSeed.
    void putPinnedRecord()
    {
        vault.put(kSeed);
        preferences.setString(kStored, kPinnedRecord);
    }
    // Keeps only the "secure_store." keys, so tests can see what the store left behind while
    // ignoring unrelated entries such as "theme_mode".
    [[nodiscard]] std::vector<std::string> secureKeys() const
    {
        std::vector<std::string> keys;
        for (const std::string& key : preferences.keys()) {
            if (key.starts_with("secure_store.")) {
                keys.push_back(key);
            }
        }
        return keys;
    }
};

// Runs the task with a 5 s limit and returns the message of an Error it throws. Any other
// exception propagates and fails the test, and a success returns "no failure" so the comparison
// fails readably.
template <typename Error, typename T>
std::string failureOf(QCoro::Task<T> task)
{
    try {
        waitFor(std::move(task), std::chrono::seconds(5));
    } catch (const Error& error) {
        return error.what();
    }
    return "no failure";
}

// The first rig proves a save writes exactly the pinned record. The fresh rig, with nothing
// cached, proves that record decrypts back.
TEST(EncryptedSecureTokenStore, FixedSeedAndNonceGiveThePinnedRecordThatReadsBack)
{
    StoreRig rig;
    rig.vault.put(kSeed);
    waitFor(rig.store.saveToken(kKey, "ABC123XYZ"));
    EXPECT_EQ(rig.preferences.getString(kStored), kPinnedRecord);

    StoreRig fresh;
    fresh.putPinnedRecord();
    EXPECT_EQ(waitFor(fresh.store.readToken(kKey)), "ABC123XYZ");
}

TEST(EncryptedSecureTokenStore, UnreadableRecordFailsTheReadAndCachesNothing)
{
    struct Case {
        const char* name;
        std::string stored;
        std::string seed;
    };
    // The cases are a record with no mac, one with the last character of its cipher text changed,
    // and the intact pinned record under a different seed. All three must fail authentication.
    const std::vector<Case> cases{
        {"no mac", "enc-v1:" + base64Encode(R"({"nonce":"EBESExQVFhcYGRob","cipherText":"AECcrXqL3KKQ"})"), kSeed},
        {"changed cipher text",
         "enc-v1:"
             + base64Encode(
                 R"({"nonce":"EBESExQVFhcYGRob","cipherText":"AECcrXqL3KKR","mac":"RKlgXkMnQ88o2dWBYEWqIw=="})"),
         kSeed},
        {"another seed", kPinnedRecord, base64Encode(std::string(32, 'x'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRig rig;
        rig.vault.put(c.seed);
        rig.preferences.setString(kStored, c.stored);

        EXPECT_EQ(failureOf<FormatError>(rig.store.readToken(kKey)),
                  "FormatException: The stored credential record failed authentication");
        EXPECT_EQ(failureOf<FormatError>(rig.store.readToken(kKey)),
                  "FormatException: The stored credential record failed authentication");
        // Two backend reads for two calls: a failed read caches nothing, so the second call goes
        // back to the backend.
        EXPECT_EQ(rig.backend.readCount(kStored), 2);
    }
}

TEST(EncryptedSecureTokenStoreFault, RecordOfAnotherFormIsRefusedAndLeftAsStored)
{
    // Strips the prefix so the same valid body can be tried behind each wrong one.
    const std::string body = kPinnedRecord.substr(kSecureRecordPrefix.size());
    // Only the exact "enc-v1:" prefix is accepted. Another version, other letter cases, a leading
    // space or newline, and a bare "enc-" are all refused as unreadable rather than taken as plain
    // values.
    const std::vector<std::string> cases{"enc-v2:" + body, "ENC-V1:" + body, " enc-v1:" + body, "\nEnc-v1:" + body,
                                         "enc-"};
    for (const std::string& stored : cases) {
        SCOPED_TRACE(stored);
        StoreRig rig;
        rig.vault.put(kSeed);
        rig.preferences.setString(kStored, stored);

        EXPECT_EQ(failureOf<FormatError>(rig.store.readToken(kKey)),
                  "FormatException: The stored credential record is not readable");
        EXPECT_EQ(failureOf<FormatError>(rig.store.readToken(kKey)),
                  "FormatException: The stored credential record is not readable");
        // A refused record is not rewritten, unlike the plain values in the re-encryption tests
        // below.
        EXPECT_EQ(rig.preferences.getString(kStored), stored);
        EXPECT_EQ(rig.backend.readCount(kStored), 2);
    }
}

TEST(EncryptedSecureTokenStore, AbsentKeysAreRememberedUntilSaved)
{
    StoreRig rig;
    EXPECT_EQ(waitFor(rig.store.readToken(kKey)), std::nullopt);
    EXPECT_EQ(waitFor(rig.store.readToken(kKey)), std::nullopt);
    // The second read is answered from the remembered absence, so the backend is read once.
    EXPECT_EQ(rig.backend.readCount(kStored), 1);

    waitFor(rig.store.saveToken(kKey, "new"));
    EXPECT_EQ(waitFor(rig.store.readToken(kKey)), "new");
    waitFor(rig.store.deleteToken(kKey));
    EXPECT_EQ(waitFor(rig.store.readToken(kKey)), std::nullopt);
    // Still one backend read after the save and delete: the save cached the value and the delete
    // cached absence.
    EXPECT_EQ(rig.backend.readCount(kStored), 1);
    EXPECT_EQ(rig.preferences.getString(kStored), std::nullopt);
}

TEST(EncryptedSecureTokenStore, FailedWriteOrDeleteRestoresTheCacheAndRethrows)
{
    // The cache state before the change: cached means this store saved "old"; knownAbsent means a
    // read found nothing; unknown means a second store has never read the key.
    enum class Before { cached, knownAbsent, unknown };
    enum class Change { save, remove };
    struct Case {
        const char* name;
        Before before;
        Change change;
        std::optional<std::string> readAfter;
        long backendReadsAfter;
    };
    // A failed change restores what the cache held before. Cached and knownAbsent answer from
    // memory with 0 backend reads. Unknown reads the backend once and finds "old", because the
    // refused write left the old record in place.
    const std::vector<Case> cases{
        {"save over cached", Before::cached, Change::save, "old", 0},
        {"save over known absent", Before::knownAbsent, Change::save, std::nullopt, 0},
        {"save over unknown", Before::unknown, Change::save, "old", 1},
        {"delete of cached", Before::cached, Change::remove, "old", 0},
        {"delete of known absent", Before::knownAbsent, Change::remove, std::nullopt, 0},
        {"delete of unknown", Before::unknown, Change::remove, "old", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRig rig;
        // In the knownAbsent case nothing is saved, so the key really is missing.
        if (c.before != Before::knownAbsent) {
            waitFor(rig.store.saveToken(kKey, "old"));
        }
        // A second store over the same preferences and vault starts with nothing in memory.
        EncryptedSecureTokenStore other(rig.backend, rig.vault, rig.sleeper, FixedRandom());
        EncryptedSecureTokenStore& store = c.before == Before::cached ? rig.store : other;
        // This read makes the empty second store remember the key as absent.
        if (c.before == Before::knownAbsent) {
            EXPECT_EQ(waitFor(store.readToken(kKey)), std::nullopt);
        }
        rig.backend.failWritesOf(kStored);
        rig.backend.failRemovesOf(kStored);
        // Calls and counts are cleared here so that backendReadsAfter counts only reads after the
        // change.
        rig.backend.clearCalls();

        auto change = c.change == Change::save ? store.saveToken(kKey, "new") : store.deleteToken(kKey);
        EXPECT_EQ(failureOf<Exception>(std::move(change)), "Exception: The preferences store refused the change");
        EXPECT_EQ(waitFor(store.readToken(kKey)), c.readAfter);
        EXPECT_EQ(rig.backend.readCount(kStored), c.backendReadsAfter);
    }
}

TEST(EncryptedSecureTokenStore, DeleteConnectionTokensStopsAtTheFirstFailure)
{
    StoreRig rig;
    const std::string failing = "secure_store.connection.apple.c1.issuer_id";
    rig.backend.failRemovesOf(failing);

    EXPECT_EQ(failureOf<Exception>(
                  rig.store.deleteConnectionTokens("c1", {"Key ID", "issuer_id", "private_key"}, StorePlatform::apple)),
              "Exception: The preferences store refused the change");
    // Names are normalised, so "Key ID" becomes key_id under connection.apple.c1. The removals run
    // in list order and stop at the refused second one, so private_key is never attempted.
    EXPECT_EQ(rig.backend.calls(),
              (std::vector<std::string>{"remove secure_store.connection.apple.c1.key_id", "remove " + failing}));
}

// A seed found in the "secure_store.seed" preference while the vault is empty is moved into the
// vault, removed from preferences, and used to read the existing record.
TEST(EncryptedSecureTokenStore, LegacySeedPreferenceMovesIntoAnEmptyKeychain)
{
    StoreRig rig;
    rig.preferences.setString(kStored, kPinnedRecord);
    rig.preferences.setString("secure_store.seed", kSeed);

    EXPECT_EQ(waitFor(rig.store.readToken(kKey)), "ABC123XYZ");
    EXPECT_EQ(rig.preferences.getString("secure_store.seed"), std::nullopt);
    EXPECT_EQ(rig.vault.seed(), kSeed);
}

// With no keychain the save fails before anything is written. The vault is never written and the
// legacy seed preference stays where it was.
TEST(EncryptedSecureTokenStore, WithoutAKeychainNothingIsSavedAndTheLegacySeedStays)
{
    StoreRig rig;
    rig.preferences.setString("secure_store.seed", kSeed);
    rig.vault.setMode(InMemorySeedVault::Mode::unavailable);

    EXPECT_EQ(failureOf<KeychainError>(rig.store.saveToken(kKey, "secret")),
              "No keychain available: the test keychain could not be reached, and credentials are not stored "
              "without it (no service answers)");
    EXPECT_EQ(rig.secureKeys(), (std::vector<std::string>{"secure_store.seed"}));
    EXPECT_EQ(rig.vault.writeCount(), 0);
    EXPECT_EQ(waitFor(rig.store.readToken(kKey)), std::nullopt);
}

// While the vault fails, each call asks it again and none makes a new seed. A new seed would leave
// the existing record unreadable, and the later reads show it stays readable.
TEST(EncryptedSecureTokenStore, AFailingKeychainMakesNoSeedAndEveryUseAsksItAgain)
{
    StoreRig rig;
    rig.putPinnedRecord();
    rig.vault.setMode(InMemorySeedVault::Mode::failing);
    const std::string failure = "Keychain error from the test keychain: access denied";

    // A keychain locked at first use: each use asks again and none makes a seed of its own.
    EXPECT_EQ(failureOf<KeychainError>(rig.store.readToken(kKey)), failure);
    EXPECT_EQ(failureOf<KeychainError>(rig.store.saveToken("other", "x")), failure);
    EXPECT_EQ(rig.vault.readCount(), 2);
    EXPECT_EQ(rig.vault.writeCount(), 0);

    // Unlocked, the same run reads and saves under the seed that was there all along.
    rig.vault.setMode(InMemorySeedVault::Mode::available);
    EXPECT_EQ(waitFor(rig.store.readToken(kKey)), "ABC123XYZ");
    waitFor(rig.store.saveToken("other", "x"));
    // Three reads, not four: once the seed loads, the save reuses it from memory.
    EXPECT_EQ(rig.vault.readCount(), 3);
    EXPECT_EQ(rig.vault.writeCount(), 0);
    EXPECT_EQ(rig.vault.seed(), kSeed);

    // Wiping removes the seed, so the next save must make and write a new one.
    waitFor(rig.store.wipeAll());
    waitFor(rig.store.saveToken("other", "x"));
    EXPECT_EQ(rig.vault.writeCount(), 1);
    EXPECT_NE(rig.vault.seed(), kSeed);
}

// A value without the record prefix is returned as stored and rewritten as a secure record. The
// fresh store, with an empty cache, then proves the rewrite decrypts.
TEST(EncryptedSecureTokenStore, PlainValueReadsAsStoredAndIsReencryptedInPlace)
{
    StoreRig rig;
    rig.preferences.setString(kStored, "abc");

    EXPECT_EQ(waitFor(rig.store.readToken(kKey)), "abc");
    const std::optional<std::string> stored = rig.preferences.getString(kStored);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(isSecureRecord(*stored));

    EncryptedSecureTokenStore fresh(rig.backend, rig.vault, rig.sleeper, FixedRandom());
    EXPECT_EQ(waitFor(fresh.readToken(kKey)), "abc");
}

// Failing to re-encrypt does not fail the read. The value stays plain, and one message is logged
// under the SecureTokenStore tag.
TEST(EncryptedSecureTokenStore, PlainValueStillReadsWhenReencryptionFails)
{
    StoreRig rig;
    rig.preferences.setString(kStored, "abc");
    rig.vault.setMode(InMemorySeedVault::Mode::unavailable);
    ScopedLogCapture capture;

    EXPECT_EQ(waitFor(rig.store.readToken(kKey)), "abc");
    EXPECT_EQ(rig.preferences.getString(kStored), "abc");
    EXPECT_EQ(capture.sink().messages("SecureTokenStore"),
              (std::vector<std::string>{"Could not re-encrypt the plain value of key apple_key_id: No keychain "
                                        "available: the test keychain could not be reached, and credentials are not "
                                        "stored without it (no service answers)"}));
}

// A wipe removes every "secure_store." entry, including the legacy seed preference, and the vault
// seed. Unrelated preferences such as theme_mode stay.
TEST(EncryptedSecureTokenStore, WipeAllRemovesEverySecureEntryAndTheSeedOnly)
{
    StoreRig rig;
    rig.putPinnedRecord();
    rig.preferences.setString("theme_mode", "dark");
    rig.preferences.setString("secure_store.seed", "legacy");
    waitFor(rig.store.saveToken("connection.google.c1.packages", "a,b"));
    EXPECT_EQ(waitFor(rig.store.readToken(kKey)), "ABC123XYZ");

    waitFor(rig.store.wipeAll());
    EXPECT_EQ(rig.preferences.keys(), (std::vector<std::string>{"theme_mode"}));
    EXPECT_EQ(rig.vault.seed(), std::nullopt);
    EXPECT_EQ(waitFor(rig.store.readToken(kKey)), std::nullopt);
    EXPECT_EQ(waitFor(rig.store.readToken("connection.google.c1.packages")), std::nullopt);

    waitFor(rig.store.saveToken(kKey, "again"));
    ASSERT_TRUE(rig.vault.seed());
    EXPECT_NE(rig.vault.seed(), kSeed);
    EncryptedSecureTokenStore fresh(rig.backend, rig.vault, rig.sleeper, FixedRandom());
    EXPECT_EQ(waitFor(fresh.readToken(kKey)), "again");
}

// Removing "a" succeeds and removing "b" is refused. The cache is restored, so "a" still reads "1"
// from memory even though its preference is gone.
TEST(EncryptedSecureTokenStore, FailedWipeRestoresTheCacheAndKey)
{
    StoreRig rig;
    rig.vault.put(kSeed);
    waitFor(rig.store.saveToken("a", "1"));
    waitFor(rig.store.saveToken("b", "2"));
    rig.backend.failRemovesOf("secure_store.b");

    EXPECT_EQ(failureOf<Exception>(rig.store.wipeAll()), "Exception: The preferences store refused the change");
    EXPECT_EQ(rig.secureKeys(), (std::vector<std::string>{"secure_store.b"}));
    EXPECT_EQ(waitFor(rig.store.readToken("a")), "1");
    EXPECT_EQ(waitFor(rig.store.readToken("b")), "2");
    EXPECT_EQ(rig.vault.seed(), kSeed);
    // The seed stays in the vault and in memory, so no second vault read happens after the failed
    // wipe.
    EXPECT_EQ(rig.vault.readCount(), 1);
}

// With the vault held, the sleeper records the 30 s keychain wait and then the 10 s decrypt wait,
// and the read fails with the decrypt timeout. Once the vault is released, the same store reads
// the record.
TEST(EncryptedSecureTokenStore, DecryptionThatOutlastsTenSecondsTimesOut)
{
    StoreRig rig;
    rig.putPinnedRecord();
    rig.vault.hold();

    EXPECT_EQ(failureOf<SecureStoreTimeoutError>(rig.store.readToken(kKey)),
              "SharedPreferences decrypt timed out for key: apple_key_id");
    EXPECT_EQ(rig.sleeper.waits(),
              (std::vector<std::chrono::milliseconds>{std::chrono::seconds(30), std::chrono::seconds(10)}));
    rig.vault.release();
    EXPECT_EQ(waitFor(rig.store.readToken(kKey)), "ABC123XYZ");
}

// The held keychain read times out after one 30 s wait and nothing is written. The next save asks
// the vault again instead of remembering the failure, which is why the read count reaches 2.
TEST(EncryptedSecureTokenStoreFault, SaveOnASilentKeychainTimesOutAndTheNextSaveAsksAgain)
{
    StoreRig rig;
    rig.vault.hold();

    EXPECT_EQ(failureOf<KeychainError>(rig.store.saveToken(kKey, "secret")), kKeychainTimedOut);
    EXPECT_EQ(rig.sleeper.waits(), (std::vector<std::chrono::milliseconds>{std::chrono::seconds(30)}));
    EXPECT_EQ(rig.preferences.getString(kStored), std::nullopt);

    rig.vault.release();  // unlocked at last; the abandoned call's answer goes unheard
    waitFor(rig.store.saveToken(kKey, "secret"));
    EXPECT_EQ(rig.vault.readCount(), 2);
    EncryptedSecureTokenStore fresh(rig.backend, rig.vault, rig.sleeper, FixedRandom());
    EXPECT_EQ(waitFor(fresh.readToken(kKey)), "secret");
}

// The first save's seed write is held until it times out. The second save writes that same seed
// again, so when the first write lands late, the record saved as "second" still decrypts. This
// gives two writes in all.
TEST(EncryptedSecureTokenStoreFault, ANewSeedWhoseWriteTimedOutIsTheOneWrittenAgain)
{
    StoreRig rig;
    rig.vault.holdWrites();
    EXPECT_EQ(failureOf<KeychainTimeoutError>(rig.store.saveToken(kKey, "first")), kKeychainTimedOut);

    rig.vault.stopHolding();
    waitFor(rig.store.saveToken(kKey, "second"));
    rig.vault.release();  // the first write lands after the second
    EncryptedSecureTokenStore fresh(rig.backend, rig.vault, rig.sleeper, FixedRandom());
    EXPECT_EQ(waitFor(fresh.readToken(kKey)), "second");
    EXPECT_EQ(rig.vault.writeCount(), 2);
}

// Two saves that start while the vault is held share one seed load: one vault read, one seed write
// and one 30 s clock.
TEST(EncryptedSecureTokenStore, ConcurrentFirstUsesShareOneKeyLoad)
{
    StoreRig rig;
    rig.vault.hold();
    auto first = rig.store.saveToken("a", "1");
    auto second = rig.store.saveToken("b", "2");
    rig.vault.release();
    waitFor(std::move(first));
    waitFor(std::move(second));

    EXPECT_EQ(rig.vault.readCount(), 1);
    EXPECT_EQ(rig.vault.writeCount(), 1);
    // Only the shared keychain read was held, so only it started a clock.
    EXPECT_EQ(rig.sleeper.waits(), (std::vector<std::chrono::milliseconds>{std::chrono::seconds(30)}));
}

// The delete needs no key but is started after the save, and it still reaches the backend after
// the save's write. The read of the legacy seed comes first.
TEST(EncryptedSecureTokenStore, WritesReachTheStoreInTheOrderTheyStarted)
{
    StoreRig rig;
    rig.vault.hold();  // the save waits for the key; the delete needs none
    auto save = rig.store.saveToken(kKey, "v");
    auto remove = rig.store.deleteToken(kKey);
    rig.vault.release();
    waitFor(std::move(save));
    waitFor(std::move(remove));

    EXPECT_EQ(rig.backend.calls(),
              (std::vector<std::string>{"read secure_store.seed", "write " + kStored, "remove " + kStored}));
    EXPECT_EQ(rig.preferences.getString(kStored), std::nullopt);
}

// The read takes the old record before the save starts and returns it. Its late result must not
// replace the cached "new", as the final read shows.
TEST(EncryptedSecureTokenStore, AReadOverlappingASaveLeavesTheSavedValueCached)
{
    StoreRig rig;
    rig.putPinnedRecord();
    rig.vault.hold();
    auto read = rig.store.readToken(kKey);  // waits for the key with the old record in hand
    auto save = rig.store.saveToken(kKey, "new");
    rig.vault.release();

    EXPECT_EQ(waitFor(std::move(read)), "ABC123XYZ");
    waitFor(std::move(save));
    EXPECT_EQ(waitFor(rig.store.readToken(kKey)), "new");
}

}  // namespace
}  // namespace ferrolin
