/*
 * Keeps the user's settings in a shared key-value store, one key per field, and reads each back
 * with its default when the key is absent. Every getter and setter goes through store(), which
 * throws until initialize() points store_ at the source, so load() initialises before it reads.
 * readOr tells an absent key from a value of another kind by scanning the store's keys. persist()
 * validates, takes a snapshot through load(), writes every field through write(), and writes the
 * snapshot back when a write fails.
 */
#include "services/preferences_service.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/errors.h"
#include "foundation/text.h"
#include "services/support/key_value_store.h"

namespace ferrolin {
namespace {

// These names are the keys held in the store; renaming one leaves the value saved under the old
// name unread, so that setting reads as its default.
const std::string kThemeModeKey = "theme_mode";
const std::string kLanguageKey = "language";
const std::string kDefaultBaseCountryKey = "default_base_country";
const std::string kDefaultStrategyKey = "default_strategy";
const std::string kDefaultSmoothingExponentKey = "default_smoothing_exponent";
const std::string kDefaultUseNearestRankKey = "default_use_nearest_rank";
const std::string kShowPriceChangePercentKey = "show_price_change_percent";
const std::string kConfirmBeforeSyncKey = "confirm_before_sync";
const std::string kDefaultPlatformKey = "default_platform";
const std::string kTableDensityKey = "table_density";
const std::string kShowCountryFlagsKey = "show_country_flags";

// A default-constructed value holds every setting's default.
const AppPreferences kDefaults{};

// A pointer to one of KeyValueStore's typed const getters (getString, getBool, getDouble), so that
// one readOr serves every kind.
template <typename T>
using Getter = std::optional<T> (KeyValueStore::*)(const std::string&) const;

// The stores give none both for an absent key and for a value of another kind; only the
// first reads as the default.
template <typename T>
T readOr(const KeyValueStore& store, const std::string& key, Getter<T> get, std::string_view kind, T fallback)
{
    if (std::optional<T> value = (store.*get)(key)) {
        return *value;
    }
    // The key list is only scanned after the typed read gave none. For example, "theme_mode"
    // holding true gives none from getString, but the key is listed, so this throws TypeError: The
    // preference "theme_mode" does not hold a text.
    const std::vector<std::string> keys = store.keys();
    if (std::ranges::find(keys, key) != keys.end()) {
        throw TypeError("The preference \"" + key + "\" does not hold a " + std::string(kind) + ".");
    }
    return fallback;
}

std::string readText(const KeyValueStore& store, const std::string& key, const std::string& fallback)
{
    return readOr<std::string>(store, key, &KeyValueStore::getString, "text", fallback);
}

bool readFlag(const KeyValueStore& store, const std::string& key, bool fallback)
{
    return readOr<bool>(store, key, &KeyValueStore::getBool, "boolean", fallback);
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so "DE" counts 2 and a
// two-byte letter such as "Ü" counts 1.
std::size_t characterCount(std::string_view text)
{
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

}  // namespace

void validatePreferences(const AppPreferences& preferences)
{
    // Trimming comes first, so " de " passes the country check and "  " fails the locale check; an
    // absent locale fails too, and 2.0 is a valid exponent while 2.01 is not.
    const bool valid = characterCount(trim(preferences.defaultBaseCountry)) == 2 && preferences.localeCode
        && !trim(*preferences.localeCode).empty() && !trim(preferences.defaultStrategyKey).empty()
        && preferences.defaultSmoothingExponent >= 0.0 && preferences.defaultSmoothingExponent <= 2.0
        && (preferences.defaultPlatform == "apple" || preferences.defaultPlatform == "google");
    if (!valid) {
        throw FormatError("Invalid preferences payload");
    }
}

PreferencesService::PreferencesService(KeyValueStore& store)
    : source_(store)
{ }

void PreferencesService::initialize()
{
    store_ = &source_;
}

KeyValueStore& PreferencesService::store() const
{
    // Every getter and setter passes through here, so none of them touches the store before
    // initialize().
    if (!store_) {
        throw StateError("PreferencesService not initialized. Call initialize() first.");
    }
    return *store_;
}

ThemeMode PreferencesService::themeMode() const
{
    // Unknown texts (a capitalised "Dark" too) follow the system.
    const std::string text = readText(store(), kThemeModeKey, std::string(name(kDefaults.themeMode)));
    // A stored name that is not in kThemeModeNames falls back to system rather than failing,
    // unlike a non-text value, which readText rejects with TypeError.
    return enumFromNameOrNone(kThemeModeNames, text).value_or(ThemeMode::system);
}

std::string PreferencesService::readLanguage() const
{
    // kDefaults.localeCode is dereferenced here, so the default AppPreferences must carry a
    // locale.
    return readText(store(), kLanguageKey, *kDefaults.localeCode);
}

std::string PreferencesService::defaultBaseCountry() const
{
    return readText(store(), kDefaultBaseCountryKey, kDefaults.defaultBaseCountry);
}

std::string PreferencesService::defaultStrategy() const
{
    return readText(store(), kDefaultStrategyKey, kDefaults.defaultStrategyKey);
}

double PreferencesService::defaultSmoothingExponent() const
{
    // This is the only number setting, so it calls readOr directly with getDouble and the kind
    // "number" used in the TypeError message.
    return readOr<double>(store(), kDefaultSmoothingExponentKey, &KeyValueStore::getDouble, "number",
                          kDefaults.defaultSmoothingExponent);
}

bool PreferencesService::defaultUseNearestRank() const
{
    return readFlag(store(), kDefaultUseNearestRankKey, kDefaults.defaultUseNearestRank);
}

bool PreferencesService::showPriceChangePercent() const
{
    return readFlag(store(), kShowPriceChangePercentKey, kDefaults.showPriceChangePercent);
}

bool PreferencesService::confirmBeforeSync() const
{
    return readFlag(store(), kConfirmBeforeSyncKey, kDefaults.confirmBeforeSync);
}

std::string PreferencesService::defaultPlatform() const
{
    return readText(store(), kDefaultPlatformKey, kDefaults.defaultPlatform);
}

TableDensity PreferencesService::tableDensity() const
{
    const std::string text = readText(store(), kTableDensityKey, std::string(name(kDefaults.tableDensity)));
    // An unknown density name reads as standard, just as an unknown theme name reads as system.
    return enumFromNameOrNone(kTableDensityNames, text).value_or(TableDensity::standard);
}

bool PreferencesService::showCountryFlags() const
{
    return readFlag(store(), kShowCountryFlagsKey, kDefaults.showCountryFlags);
}

void PreferencesService::setThemeMode(ThemeMode mode)
{
    // The enum is stored by its name, the same text that themeMode() parses back.
    store().setString(kThemeModeKey, std::string(name(mode)));
}

void PreferencesService::setLanguage(const std::string& localeCode)
{
    store().setString(kLanguageKey, localeCode);
}

void PreferencesService::setDefaultBaseCountry(const std::string& country)
{
    store().setString(kDefaultBaseCountryKey, country);
}

void PreferencesService::setDefaultStrategy(const std::string& strategyKey)
{
    store().setString(kDefaultStrategyKey, strategyKey);
}

void PreferencesService::setDefaultSmoothingExponent(double exponent)
{
    store().setDouble(kDefaultSmoothingExponentKey, exponent);
}

void PreferencesService::setDefaultUseNearestRank(bool value)
{
    store().setBool(kDefaultUseNearestRankKey, value);
}

void PreferencesService::setShowPriceChangePercent(bool value)
{
    store().setBool(kShowPriceChangePercentKey, value);
}

void PreferencesService::setConfirmBeforeSync(bool value)
{
    store().setBool(kConfirmBeforeSyncKey, value);
}

void PreferencesService::setDefaultPlatform(const std::string& platform)
{
    store().setString(kDefaultPlatformKey, platform);
}

void PreferencesService::setTableDensity(TableDensity density)
{
    store().setString(kTableDensityKey, std::string(name(density)));
}

void PreferencesService::setShowCountryFlags(bool value)
{
    store().setBool(kShowCountryFlagsKey, value);
}

AppPreferences PreferencesService::load()
{
    // Initialising first means a load on a fresh service does not throw StateError; the fields are
    // then read one by one, so the first TypeError aborts the whole load.
    initialize();
    return AppPreferences{.themeMode = themeMode(),
                          .localeCode = readLanguage(),
                          .defaultBaseCountry = defaultBaseCountry(),
                          .defaultStrategyKey = defaultStrategy(),
                          .defaultSmoothingExponent = defaultSmoothingExponent(),
                          .defaultUseNearestRank = defaultUseNearestRank(),
                          .showPriceChangePercent = showPriceChangePercent(),
                          .confirmBeforeSync = confirmBeforeSync(),
                          .defaultPlatform = defaultPlatform(),
                          .tableDensity = tableDensity(),
                          .showCountryFlags = showCountryFlags()};
}

void PreferencesService::write(const AppPreferences& preferences)
{
    // Each setter is wrapped so that one failing write does not stop the rest; an absent locale is
    // written as an empty text.
    const std::vector<std::function<void()>> writes{
        [&] { setThemeMode(preferences.themeMode); },
        [&] { setLanguage(preferences.localeCode.value_or("")); },
        [&] { setDefaultBaseCountry(preferences.defaultBaseCountry); },
        [&] { setDefaultStrategy(preferences.defaultStrategyKey); },
        [&] { setDefaultSmoothingExponent(preferences.defaultSmoothingExponent); },
        [&] { setDefaultUseNearestRank(preferences.defaultUseNearestRank); },
        [&] { setShowPriceChangePercent(preferences.showPriceChangePercent); },
        [&] { setConfirmBeforeSync(preferences.confirmBeforeSync); },
        [&] { setDefaultPlatform(preferences.defaultPlatform); },
        [&] { setTableDensity(preferences.tableDensity); },
        [&] { setShowCountryFlags(preferences.showCountryFlags); },
    };
    std::exception_ptr firstFailure;
    for (const std::function<void()>& writeOne : writes) {
        try {
            writeOne();
        } catch (...) {
            // Only the first exception is kept and later ones are dropped, so the caller sees the
            // earliest failing field in the order listed above.
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

void PreferencesService::persist(const AppPreferences& preferences)
{
    // Validation runs before load(), so an invalid value neither initialises the service nor
    // writes anything.
    validatePreferences(preferences);
    // The snapshot is taken before writing so that a partial write can be undone; a TypeError
    // while reading it stops persist before anything is written.
    const AppPreferences previous = load();
    try {
        write(preferences);
    } catch (...) {
        // Writes all eleven previous values back, including those that had just been written
        // successfully, so the store returns to the loaded snapshot.
        write(previous);
        // Rethrows the exception caught from write(preferences), which is the first failure that
        // write collected.
        throw;
    }
}

}  // namespace ferrolin
