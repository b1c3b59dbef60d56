/*
 * Tests PreferencesService over an InMemoryKeyValueStore for plain reads, and over
 * FailingKeyValueStore to count writes and make chosen writes fail. The cases cover defaults from
 * an empty store, every field persisted under its key, stored mode names parsed case-sensitively,
 * values of the wrong kind raising TypeError, validation before any write, rollback after a failed
 * persist, and the rule that accessors and setters need initialize() or load() first.
 */
#include "services/preferences_service.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "fakes/failing_key_value_store.h"
#include "foundation/errors.h"
#include "services/support/in_memory_key_value_store.h"

namespace ferrolin {
namespace {

// Settings that differ from the defaults in every field.
AppPreferences changedPreferences()
{
    // Each field differs from the defaults checked below, so a field that persist skipped or load
    // ignored shows up as a mismatch.
    return AppPreferences{.themeMode = ThemeMode::dark,
                          .localeCode = "de-DE",
                          .defaultBaseCountry = "DE",
                          .defaultStrategyKey = "bigmac",
                          .defaultSmoothingExponent = 0.5,
                          .defaultUseNearestRank = true,
                          .showPriceChangePercent = false,
                          .confirmBeforeSync = false,
                          .defaultPlatform = "google",
                          .tableDensity = TableDensity::compact,
                          .showCountryFlags = false};
}

TEST(PreferencesService, EmptyStoreLoadsTheDefaults)
{
    InMemoryKeyValueStore store;
    PreferencesService service(store);

    EXPECT_EQ(service.load(),
              (AppPreferences{.themeMode = ThemeMode::system,
                              .localeCode = "en-US",
                              .defaultBaseCountry = "US",
                              .defaultStrategyKey = "ppp",
                              .defaultSmoothingExponent = 1.0,
                              .defaultUseNearestRank = false,
                              .showPriceChangePercent = true,
                              .confirmBeforeSync = true,
                              .defaultPlatform = "apple",
                              .tableDensity = TableDensity::standard,
                              .showCountryFlags = true}));
    // Loading defaults writes nothing back to the store.
    EXPECT_TRUE(store.keys().empty());
}

TEST(PreferencesService, PersistStoresEveryFieldUnderItsKey)
{
    InMemoryKeyValueStore store;
    PreferencesService service(store);

    service.persist(changedPreferences());

    EXPECT_EQ(service.load(), changedPreferences());
    // Keys do not always follow field names, for example localeCode is stored under "language".
    // Enums are stored as lowercase names.
    EXPECT_EQ(store.getString("theme_mode"), "dark");
    EXPECT_EQ(store.getString("language"), "de-DE");
    EXPECT_EQ(store.getDouble("default_smoothing_exponent"), 0.5);
    EXPECT_EQ(store.getBool("default_use_nearest_rank"), true);
    EXPECT_EQ(store.getString("table_density"), "compact");
    // Exactly one key per field, eleven in all.
    EXPECT_EQ(store.keys().size(), 11U);
}

TEST(PreferencesService, StoredNamesReadAsTheirModeAndAnythingElseAsTheDefault)
{
    struct Case {
        std::string themeText;
        ThemeMode theme;
        std::string densityText;
        TableDensity density;
    };
    // Name matching is case-sensitive: "Dark" and "Compact" fall back to the defaults system and
    // standard, just as the empty and unknown names do.
    for (const Case& c : {Case{"light", ThemeMode::light, "compact", TableDensity::compact},
                          Case{"dark", ThemeMode::dark, "comfortable", TableDensity::comfortable},
                          Case{"system", ThemeMode::system, "standard", TableDensity::standard},
                          Case{"Dark", ThemeMode::system, "Compact", TableDensity::standard},
                          Case{"", ThemeMode::system, "dense", TableDensity::standard}}) {
        SCOPED_TRACE(c.themeText + " / " + c.densityText);
        InMemoryKeyValueStore store;
        store.setString("theme_mode", c.themeText);
        store.setString("table_density", c.densityText);
        PreferencesService service(store);
        service.initialize();

        EXPECT_EQ(service.themeMode(), c.theme);
        EXPECT_EQ(service.tableDensity(), c.density);
    }
}

TEST(PreferencesService, StoredValueOfAnotherKindFailsItsRead)
{
    struct Case {
        const char* name;
        std::function<void(KeyValueStore&)> store;
        std::function<void(const PreferencesService&)> read;
    };
    // Each case puts a value of another kind under a key, including an int where a double is read,
    // which is not converted.
    const std::vector<Case> cases{
        {"text under a flag", [](KeyValueStore& store) { store.setString("default_use_nearest_rank", "abc"); },
         [](const PreferencesService& service) { (void)service.defaultUseNearestRank(); }},
        {"flag under a text", [](KeyValueStore& store) { store.setBool("theme_mode", true); },
         [](const PreferencesService& service) { (void)service.themeMode(); }},
        {"whole number under a number", [](KeyValueStore& store) { store.setInt("default_smoothing_exponent", 1); },
         [](const PreferencesService& service) { (void)service.defaultSmoothingExponent(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryKeyValueStore store;
        c.store(store);
        PreferencesService service(store);
        service.initialize();

        EXPECT_THROW(c.read(service), TypeError);
        // load fails too, rather than falling back to a default for the mismatched key.
        EXPECT_THROW((void)service.load(), TypeError);
    }
}

TEST(PreferencesService, PersistRefusesAnInvalidValueAndWritesNothing)
{
    struct Case {
        const char* name;
        std::function<void(AppPreferences&)> change;
        bool valid;
    };
    // The valid cases mark the edges: surrounding blanks on the base country pass, but three
    // letters or one letter with a blank fail. The exponent may run from 0 to 2 inclusive, the
    // platform must be lowercase, and locale and strategy must be present and non-blank.
    const std::vector<Case> cases{
        {"base country with blanks", [](AppPreferences& p) { p.defaultBaseCountry = " DE "; }, true},
        {"three-letter base country", [](AppPreferences& p) { p.defaultBaseCountry = "USA"; }, false},
        {"one-letter base country", [](AppPreferences& p) { p.defaultBaseCountry = "U "; }, false},
        {"exponent 0", [](AppPreferences& p) { p.defaultSmoothingExponent = 0.0; }, true},
        {"exponent 2", [](AppPreferences& p) { p.defaultSmoothingExponent = 2.0; }, true},
        {"exponent 2.01", [](AppPreferences& p) { p.defaultSmoothingExponent = 2.01; }, false},
        {"exponent -0.1", [](AppPreferences& p) { p.defaultSmoothingExponent = -0.1; }, false},
        {"capitalised platform", [](AppPreferences& p) { p.defaultPlatform = "Apple"; }, false},
        {"blank locale", [](AppPreferences& p) { p.localeCode = "  "; }, false},
        {"no locale", [](AppPreferences& p) { p.localeCode.reset(); }, false},
        {"blank strategy", [](AppPreferences& p) { p.defaultStrategyKey = " "; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // FailingKeyValueStore counts writes, which shows that a refused value leads to no write
        // at all.
        FailingKeyValueStore store;
        PreferencesService service(store);
        AppPreferences preferences = changedPreferences();
        c.change(preferences);

        if (c.valid) {
            service.persist(preferences);
            EXPECT_EQ(service.load(), preferences);
        } else {
            EXPECT_EQ(test::thrownText([&] { service.persist(preferences); }),
                      "FormatException: Invalid preferences payload");
            EXPECT_EQ(store.writeCount(), 0);
        }
    }
}

TEST(PreferencesService, BaseCountryIsStoredWithItsBlanks)
{
    InMemoryKeyValueStore store;
    PreferencesService service(store);
    AppPreferences preferences;
    preferences.defaultBaseCountry = " DE ";

    service.persist(preferences);

    // The blanks are kept in storage, so they only matter to validation.
    EXPECT_EQ(store.getString("default_base_country"), " DE ");
}

TEST(PreferencesService, FailedWritePutsThePreviousSettingsBack)
{
    FailingKeyValueStore store;
    PreferencesService service(store);
    const AppPreferences previous = changedPreferences();
    service.persist(previous);
    // Fails the fifth write after this call, which is write 16 of the store overall (11 from the
    // first persist plus 5).
    store.failWrite(5);

    EXPECT_EQ(test::thrownText([&] { service.persist(AppPreferences{}); }), "Exception: Preference write 16 failed");

    // The restoring writes put the changed values back, not the defaults the failed persist was
    // writing.
    EXPECT_EQ(service.load(), previous);
    // All eleven writes ran, then all eleven of the restoring write.
    EXPECT_EQ(store.writeCount(), 11 + 22);
}

TEST(PreferencesService, FailedRestoreIsTheFailureThatReachesTheCaller)
{
    FailingKeyValueStore store;
    PreferencesService service(store);
    service.initialize();
    store.failWrite(2);
    // Write 2 fails inside persist, and the restore then runs as writes 12 to 22, so write 14 is
    // its third. The reported failure is the restore's, not the original write 2.
    store.failWrite(11 + 3);

    EXPECT_EQ(test::thrownText([&] { service.persist(changedPreferences()); }),
              "Exception: Preference write 14 failed");
}

TEST(PreferencesService, UseBeforeInitializeIsAStateError)
{
    InMemoryKeyValueStore store;
    PreferencesService service(store);
    const std::vector<std::function<void()>> uses{
        [&] { (void)service.themeMode(); },
        [&] { (void)service.showCountryFlags(); },
        [&] { service.setLanguage("fr-FR"); },
        [&] { service.setTableDensity(TableDensity::compact); },
    };
    for (const std::function<void()>& use : uses) {
        // Setters are refused the same way as accessors, which leaves the store empty.
        EXPECT_EQ(test::thrownText(use), "Bad state: PreferencesService not initialized. Call initialize() first.");
    }
    EXPECT_TRUE(store.keys().empty());

    (void)service.load();
    // load also initialises the service, so accessors work afterwards and return the defaults.
    EXPECT_EQ(service.themeMode(), ThemeMode::system);
}

}  // namespace
}  // namespace ferrolin
