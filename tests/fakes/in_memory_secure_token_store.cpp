/*
 * Serves tokens from an in-memory map while logging each key that is read, saved or deleted.
 * Scripted failures are checked before anything is logged or changed, so a failing call leaves the
 * map and the key lists as they were.
 */
#include "fakes/in_memory_secure_token_store.h"

namespace ferrolin {

void InMemorySecureTokenStore::ScriptedFailure::onCall()
{
    if (!failure) {
        return;
    }
    // The first `succeeding` calls pass and count this down; after that every call rethrows, since
    // the failure is never cleared here.
    if (succeeding > 0) {
        --succeeding;
        return;
    }
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<std::string>> InMemorySecureTokenStore::readToken(std::string key)
{
    if (readFailure_) {
        std::rethrow_exception(readFailure_);
    }
    readKeys_.push_back(key);
    const auto found = values_.find(key);
    if (found == values_.end()) {
        co_return std::nullopt;
    }
    // A copy: QCoro 0.8 moves from an lvalue given to co_return.
    co_return std::optional<std::string>(found->second);
}

QCoro::Task<> InMemorySecureTokenStore::saveToken(std::string key, std::string value)
{
    saveFailure_.onCall();
    savedKeys_.push_back(key);
    values_[std::move(key)] = std::move(value);
    co_return;
}

QCoro::Task<> InMemorySecureTokenStore::deleteToken(std::string key)
{
    deleteFailure_.onCall();
    values_.erase(key);
    deletedKeys_.push_back(std::move(key));
    co_return;
}

QCoro::Task<> InMemorySecureTokenStore::wipeAll()
{
    if (wipeFailure_) {
        std::rethrow_exception(wipeFailure_);
    }
    values_.clear();
    co_return;
}

}  // namespace ferrolin
