#include "fakes/failing_key_value_store.h"

#include <string>

#include "foundation/errors.h"

namespace ferrolin {

void FailingKeyValueStore::failWrite(int n)
{
    failingWrites_.insert(writes_ + n);
}

void FailingKeyValueStore::countWrite()
{
    ++writes_;
    if (failingWrites_.contains(writes_)) {
        throw Exception("Preference write " + std::to_string(writes_) + " failed");
    }
}

std::optional<std::string> FailingKeyValueStore::getString(const std::string& key) const
{
    return values_.getString(key);
}

std::optional<bool> FailingKeyValueStore::getBool(const std::string& key) const
{
    return values_.getBool(key);
}

std::optional<double> FailingKeyValueStore::getDouble(const std::string& key) const
{
    return values_.getDouble(key);
}

std::optional<long long> FailingKeyValueStore::getInt(const std::string& key) const
{
    return values_.getInt(key);
}

void FailingKeyValueStore::setString(const std::string& key, const std::string& value)
{
    countWrite();
    values_.setString(key, value);
}

void FailingKeyValueStore::setBool(const std::string& key, bool value)
{
    countWrite();
    values_.setBool(key, value);
}

void FailingKeyValueStore::setDouble(const std::string& key, double value)
{
    countWrite();
    values_.setDouble(key, value);
}

void FailingKeyValueStore::setInt(const std::string& key, long long value)
{
    countWrite();
    values_.setInt(key, value);
}

void FailingKeyValueStore::remove(const std::string& key)
{
    values_.remove(key);
}

std::vector<std::string> FailingKeyValueStore::keys() const
{
    return values_.keys();
}

void FailingKeyValueStore::clear()
{
    values_.clear();
}

}  // namespace ferrolin
