#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ferrolin {

// The platform's key-value preferences store (user defaults). Values are texts, numbers and
// flags; a read of another kind than was written gives none. Keys are groups and names joined
// by "/"; every operation refuses a key that is empty, starts or ends with "/", holds "//" or a
// backslash (requireValidKey), since a settings file would silently drop or merge such a key.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    [[nodiscard]] virtual std::optional<std::string> getString(const std::string& key) const = 0;
    [[nodiscard]] virtual std::optional<bool> getBool(const std::string& key) const = 0;
    [[nodiscard]] virtual std::optional<double> getDouble(const std::string& key) const = 0;
    [[nodiscard]] virtual std::optional<long long> getInt(const std::string& key) const = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual void setBool(const std::string& key, bool value) = 0;
    virtual void setDouble(const std::string& key, double value) = 0;
    virtual void setInt(const std::string& key, long long value) = 0;
    virtual void remove(const std::string& key) = 0;
    [[nodiscard]] virtual std::vector<std::string> keys() const = 0;
    virtual void clear() = 0;
};

// Throws ArgumentError("Invalid preference key: \"<key>\"") for a key that no store keeps as
// written.
void requireValidKey(const std::string& key);

}  // namespace ferrolin
