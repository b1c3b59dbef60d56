#pragma once

#include <memory>
#include <string_view>

#include "services/support/key_value_store.h"

class QSettings;
class QVariant;

namespace ferrolin {

// The platform's preferences through QSettings. Each value is stored with its kind beside it,
// because some QSettings formats (INI on Linux) keep only text and would otherwise read a flag
// back as the text "true". Values that this store did not write read as none.
class SettingsKeyValueStore : public KeyValueStore {
public:
    // The settings are not owned and must outlive the store.
    explicit SettingsKeyValueStore(QSettings* settings);
    // Opens the user's settings of the application in the platform's native format.
    SettingsKeyValueStore(const std::string& organisation, const std::string& application);
    ~SettingsKeyValueStore() override;
    SettingsKeyValueStore(const SettingsKeyValueStore&) = delete;
    SettingsKeyValueStore& operator=(const SettingsKeyValueStore&) = delete;

    [[nodiscard]] std::optional<std::string> getString(const std::string& key) const override;
    [[nodiscard]] std::optional<bool> getBool(const std::string& key) const override;
    [[nodiscard]] std::optional<double> getDouble(const std::string& key) const override;
    [[nodiscard]] std::optional<long long> getInt(const std::string& key) const override;
    void setString(const std::string& key, const std::string& value) override;
    void setBool(const std::string& key, bool value) override;
    void setDouble(const std::string& key, double value) override;
    void setInt(const std::string& key, long long value) override;
    void remove(const std::string& key) override;
    [[nodiscard]] std::vector<std::string> keys() const override;
    void clear() override;

private:
    // The stored value when the key holds a value of the kind; otherwise none.
    [[nodiscard]] std::optional<QVariant> read(const std::string& key, std::string_view kind) const;
    void write(const std::string& key, std::string_view kind, const QVariant& value);

    std::unique_ptr<QSettings> owned_;
    QSettings* settings_;
};

}  // namespace ferrolin
