/*
 * Runs one suite against an in-memory store and a QSettings-backed one, so both must agree. A
 * value reads back only through the getter of the kind it was written as, and keys() lists keys
 * sorted. Every getter, setter and remove refuses a malformed key with an ArgumentError quoting
 * it. A settings-only test checks that kinds survive writing the INI file and reading it back, and
 * that a value put in the file directly reads as no kind.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/settings_key_value_store.h"

namespace ferrolin {
namespace {

// What a store gives back for one key through each typed getter.
struct Reading {
    std::optional<std::string> text{};
    std::optional<bool> flag{};
    std::optional<double> number{};
    std::optional<long long> integer{};
    // Defaulted equality compares all four readings, so a getter that answers when it should not
    // fails the check as surely as one that stays silent.
    bool operator==(const Reading&) const = default;
};

Reading readAll(const KeyValueStore& store, const std::string& key)
{
    // Every getter reads the same key. For a written key only the getter of its kind should
    // answer; for an unknown key none should.
    return {store.getString(key), store.getBool(key), store.getDouble(key), store.getInt(key)};
}

void writeSamples(KeyValueStore& store)
{
    // A text that starts with "true" and holds a comma and '@' must still come back unchanged, and
    // only as a string.
    store.setString("text", "true, and @more");
    // An empty string is a stored value that reads as "", unlike a missing key, which reads as
    // nothing.
    store.setString("empty", "");
    store.setBool("flag", false);
    store.setDouble("ratio", 0.1);
    // A count beyond 32-bit range must come back whole as a long long.
    store.setInt("count", 4611686018427387904LL);
    store.setInt("negative", -3);
    // A key with one inner slash is valid, and 2.0 stays a double rather than becoming an integer.
    store.setDouble("group/whole", 2.0);
}

void expectSamples(const KeyValueStore& store)
{
    struct Case {
        std::string key;
        Reading reading;
    };
    for (const Case& c :
         {Case{"text", {.text = "true, and @more"}}, Case{"empty", {.text = ""}}, Case{"flag", {.flag = false}},
          Case{"ratio", {.number = 0.1}}, Case{"count", {.integer = 4611686018427387904LL}},
          Case{"negative", {.integer = -3}}, Case{"group/whole", {.number = 2.0}}, Case{"missing", {}}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(readAll(store, c.key), c.reading);
    }
}

class StoreUnderTest {
public:
    virtual ~StoreUnderTest() = default;
    virtual KeyValueStore& store() = 0;
};

class InMemoryUnderTest : public StoreUnderTest {
public:
    KeyValueStore& store() override { return store_; }

private:
    InMemoryKeyValueStore store_;
};

class SettingsUnderTest : public StoreUnderTest {
public:
    KeyValueStore& store() override { return store_; }

private:
    // Declared in this order so that the temporary directory exists before the settings file
    // inside it is opened, and the store is built on that QSettings. Each member is destroyed
    // after the one that uses it.
    QTemporaryDir dir_;
    QSettings settings_{dir_.filePath("settings.ini"), QSettings::IniFormat};
    SettingsKeyValueStore store_{&settings_};
};

// The parameter is a factory, so each test gets a fresh store.
class KeyValueStoreTest : public ::testing::TestWithParam<std::function<std::unique_ptr<StoreUnderTest>()>> { };

TEST_P(KeyValueStoreTest, ValuesComeBackOnlyAsTheKindWritten)
{
    const auto underTest = GetParam()();
    KeyValueStore& store = underTest->store();

    writeSamples(store);

    expectSamples(store);
    EXPECT_EQ(store.keys(),
              (std::vector<std::string>{"count", "empty", "flag", "group/whole", "negative", "ratio", "text"}));
}

TEST_P(KeyValueStoreTest, OverwriteRemoveAndClear)
{
    const auto underTest = GetParam()();
    KeyValueStore& store = underTest->store();
    writeSamples(store);

    store.setBool("text", true);
    store.remove("ratio");
    // Removing an absent key is not an error. The seven samples less "ratio" leave six keys.
    store.remove("missing");

    EXPECT_EQ(readAll(store, "text"), (Reading{.flag = true}));
    EXPECT_EQ(readAll(store, "ratio"), Reading{});
    EXPECT_EQ(store.keys().size(), 6U);
    store.clear();
    EXPECT_TRUE(store.keys().empty());
    EXPECT_EQ(readAll(store, "flag"), Reading{});
}

// Keys that a settings file would drop, merge with another key or give back changed.
TEST_P(KeyValueStoreTest, MalformedKeysAreRefusedByEveryOperation)
{
    const auto underTest = GetParam()();
    KeyValueStore& store = underTest->store();
    store.setString("a/b", "kept");

    for (const std::string key : {"", "/", "a//b", "/lead", "trail/", "a\\b", "//"}) {
        SCOPED_TRACE(key);
        const std::string error = "Invalid argument(s): Invalid preference key: \"" + key + "\"";
        const std::vector<std::function<void()>> operations{
            [&] { store.setString(key, "x"); },  [&] { store.setBool(key, true); },
            [&] { store.setDouble(key, 1.5); },  [&] { store.setInt(key, 7); },
            [&] { (void)store.getString(key); }, [&] { (void)store.getBool(key); },
            [&] { (void)store.getDouble(key); }, [&] { (void)store.getInt(key); },
            [&] { store.remove(key); },
        };
        for (const auto& operation : operations) {
            try {
                operation();
                ADD_FAILURE() << "the key should have been refused";
            } catch (const ArgumentError& refused) {
                EXPECT_EQ(std::string(refused.what()), error);
            }
        }
    }
    // No refused operation touched the valid key "a/b".
    EXPECT_EQ(store.keys(), std::vector<std::string>{"a/b"});
    EXPECT_EQ(store.getString("a/b"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Stores, KeyValueStoreTest,
                         ::testing::Values(std::function<std::unique_ptr<StoreUnderTest>()>([] {
                                               return std::make_unique<InMemoryUnderTest>();
                                           }),
                                           std::function<std::unique_ptr<StoreUnderTest>()>([] {
                                               return std::make_unique<SettingsUnderTest>();
                                           })),
                         [](const ::testing::TestParamInfo<KeyValueStoreTest::ParamType>& param) {
                             return param.index == 0 ? std::string("InMemory") : std::string("Settings");
                         });

TEST(SettingsKeyValueStore, KindsSurviveAReloadFromATextFile)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    {
        // The first QSettings and its store go out of scope at the block's end, which writes the
        // file that the second QSettings then reads.
        QSettings settings(path, QSettings::IniFormat);
        SettingsKeyValueStore store(&settings);
        writeSamples(store);
    }
    QSettings reloaded(path, QSettings::IniFormat);
    // A bool set through QSettings rather than through the store reads back as nothing, as checked
    // below.
    reloaded.setValue("foreign", true);
    const SettingsKeyValueStore store(&reloaded);

    expectSamples(store);
    EXPECT_EQ(readAll(store, "foreign"), Reading{});
}

}  // namespace
}  // namespace ferrolin
