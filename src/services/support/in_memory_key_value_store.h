/*
 * Declares the in-memory store: the KeyValueStore operations over a sorted map whose values are a
 * variant of the four kinds, with one private template shared by the four getters.
 */
#pragma once

#include <map>
#include <string>
#include <variant>

#include "services/support/key_value_store.h"

namespace ferrolin {

// A KeyValueStore held in memory, for tests and for runs that must not touch the user's
// preferences. Keys come back sorted.
class InMemoryKeyValueStore : public KeyValueStore {
public:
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
    using Value = std::variant<std::string, bool, double, long long>;

    // Defined in the source file and instantiated there by the four getters.
    template <typename T>
    [[nodiscard]] std::optional<T> get(const std::string& key) const;

    // A std::map keeps its keys in order, which is why keys() comes back sorted with no sort of
    // its own.
    std::map<std::string, Value> values_;
};

}  // namespace ferrolin
