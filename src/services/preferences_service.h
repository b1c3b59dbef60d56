#pragma once

#include <string>

#include "models/app_preferences.h"

namespace ferrolin {

class KeyValueStore;

// The user's settings in the platform's key-value preferences store, one key per field. Every
// read goes to the store and gives the field's default when the key is absent; a stored value
// of another kind than the field's fails the read (TypeError). Before initialize() every read
// and write throws StateError; load() and persist() initialise by themselves.
class PreferencesService {
public:
    // The store is not owned and must outlive the service; it is shared with the other owners
    // of keys in the same store.
    explicit PreferencesService(KeyValueStore& store);

    // Takes the store into use; calling it again keeps the same store.
    void initialize();
    // Whether initialize() has run, so reads and writes work.
    [[nodiscard]] bool isInitialized() const { return store_ != nullptr; }

    [[nodiscard]] ThemeMode themeMode() const;
    [[nodiscard]] std::string defaultBaseCountry() const;
    [[nodiscard]] std::string defaultStrategy() const;
    [[nodiscard]] double defaultSmoothingExponent() const;
    [[nodiscard]] bool defaultUseNearestRank() const;
    [[nodiscard]] bool showPriceChangePercent() const;
    [[nodiscard]] bool confirmBeforeSync() const;
    [[nodiscard]] std::string defaultPlatform() const;
    [[nodiscard]] TableDensity tableDensity() const;
    [[nodiscard]] bool showCountryFlags() const;

    // Texts are stored as given, blanks included.
    void setThemeMode(ThemeMode mode);
    void setLanguage(const std::string& localeCode);
    void setDefaultBaseCountry(const std::string& country);
    void setDefaultStrategy(const std::string& strategyKey);
    void setDefaultSmoothingExponent(double exponent);
    void setDefaultUseNearestRank(bool value);
    void setShowPriceChangePercent(bool value);
    void setConfirmBeforeSync(bool value);
    void setDefaultPlatform(const std::string& platform);
    void setTableDensity(TableDensity density);
    void setShowCountryFlags(bool value);

    [[nodiscard]] AppPreferences load();
    // Refuses an invalid value (FormatError "Invalid preferences payload") before touching the
    // store, then writes every field. When a write fails, the settings read before are written
    // back and the first failure is rethrown (the failure of that restoring write instead, if
    // it fails too).
    void persist(const AppPreferences& preferences);

private:
    [[nodiscard]] KeyValueStore& store() const;
    [[nodiscard]] std::string readLanguage() const;
    // Starts all eleven writes; the first failure, after all have run, is the write's failure.
    void write(const AppPreferences& preferences);

    KeyValueStore& source_;
    KeyValueStore* store_ = nullptr;
};

// Whether a settings value may be stored: a two-letter base country, a locale and a strategy
// that are not blank (all after trimming), a smoothing exponent in [0, 2], and the platform
// "apple" or "google". Throws FormatError("Invalid preferences payload") otherwise.
void validatePreferences(const AppPreferences& preferences);

}  // namespace ferrolin
