/*
 * Keeps each key's value in one map of variants, so a key holds one kind at a time; every typed
 * getter goes through one template that checks the key and then answers none both for a missing
 * key and for a value of another kind, while each setter checks the key and replaces whatever was
 * stored.
 */
#include "services/support/in_memory_key_value_store.h"

namespace ferrolin {

template <typename T>
std::optional<T> InMemoryKeyValueStore::get(const std::string& key) const
{
    requireValidKey(key);
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    // get_if gives null when the stored alternative is not T: setInt("a", 1) and then
    // getDouble("a") gives none, not 1.0.
    const T* value = std::get_if<T>(&found->second);
    return value ? std::optional<T>(*value) : std::nullopt;
}

std::optional<std::string> InMemoryKeyValueStore::getString(const std::string& key) const
{
    return get<std::string>(key);
}

std::optional<bool> InMemoryKeyValueStore::getBool(const std::string& key) const
{
    return get<bool>(key);
}

std::optional<double> InMemoryKeyValueStore::getDouble(const std::string& key) const
{
    return get<double>(key);
}

std::optional<long long> InMemoryKeyValueStore::getInt(const std::string& key) const
{
    return get<long long>(key);
}

void InMemoryKeyValueStore::setString(const std::string& key, const std::string& value)
{
    requireValidKey(key);
    // insert_or_assign also replaces a value of another kind, so setBool after setString turns the
    // key into a flag.
    values_.insert_or_assign(key, Value(value));
}

void InMemoryKeyValueStore::setBool(const std::string& key, bool value)
{
    requireValidKey(key);
    values_.insert_or_assign(key, Value(value));
}

void InMemoryKeyValueStore::setDouble(const std::string& key, double value)
{
    requireValidKey(key);
    values_.insert_or_assign(key, Value(value));
}

void InMemoryKeyValueStore::setInt(const std::string& key, long long value)
{
    requireValidKey(key);
    values_.insert_or_assign(key, Value(value));
}

void InMemoryKeyValueStore::remove(const std::string& key)
{
    requireValidKey(key);
    values_.erase(key);
}

std::vector<std::string> InMemoryKeyValueStore::keys() const
{
    std::vector<std::string> result;
    result.reserve(values_.size());
    for (const auto& entry : values_) {
        result.push_back(entry.first);
    }
    return result;
}

void InMemoryKeyValueStore::clear()
{
    values_.clear();
}

}  // namespace ferrolin
