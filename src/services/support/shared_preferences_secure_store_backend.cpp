/*
 * Serves the credential store's backend operations from a KeyValueStore, running each call
 * synchronously inside its coroutine, so any exception it throws reaches the awaiter through the
 * task.
 */
#include "services/support/shared_preferences_secure_store_backend.h"

#include "services/support/key_value_store.h"

namespace ferrolin {

QCoro::Task<std::optional<std::string>> SharedPreferencesSecureStoreBackend::readString(std::string key)
{
    co_return preferences_.getString(key);
}

QCoro::Task<> SharedPreferencesSecureStoreBackend::writeString(std::string key, std::string value)
{
    preferences_.setString(key, value);
    co_return;
}

QCoro::Task<> SharedPreferencesSecureStoreBackend::remove(std::string key)
{
    preferences_.remove(key);
    co_return;
}

QCoro::Task<std::set<std::string>> SharedPreferencesSecureStoreBackend::getKeys()
{
    // The set sorts the keys and merges any duplicates.
    const std::vector<std::string> keys = preferences_.keys();
    co_return std::set<std::string>(keys.begin(), keys.end());
}

}  // namespace ferrolin
