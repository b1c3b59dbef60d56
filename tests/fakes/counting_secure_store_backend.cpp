/*
 * Records every call as "read <key>", "write <key>", "remove <key>" or "keys" and then forwards it
 * to the inner backend. A write or remove of a key marked failing is still recorded, but it throws
 * Exception(kFailureText) instead of reaching the inner backend.
 */
#include "fakes/counting_secure_store_backend.h"

#include <algorithm>

#include "foundation/errors.h"

namespace ferrolin {

QCoro::Task<std::optional<std::string>> CountingSecureStoreBackend::readString(std::string key)
{
    calls_.push_back("read " + key);
    co_return co_await inner_.readString(std::move(key));
}

QCoro::Task<> CountingSecureStoreBackend::writeString(std::string key, std::string value)
{
    calls_.push_back("write " + key);
    if (failingWrites_.contains(key)) {
        throw Exception(kFailureText);
    }
    co_await inner_.writeString(std::move(key), std::move(value));
}

QCoro::Task<> CountingSecureStoreBackend::remove(std::string key)
{
    calls_.push_back("remove " + key);
    if (failingRemoves_.contains(key)) {
        throw Exception(kFailureText);
    }
    co_await inner_.remove(std::move(key));
}

QCoro::Task<std::set<std::string>> CountingSecureStoreBackend::getKeys()
{
    calls_.push_back("keys");
    co_return co_await inner_.getKeys();
}

long CountingSecureStoreBackend::readCount(const std::string& key) const
{
    // Counts only exact "read <key>" entries, so reads of other keys that merely share a prefix
    // are not counted; clearCalls() resets the count to zero.
    return std::count(calls_.begin(), calls_.end(), "read " + key);
}

}  // namespace ferrolin
