/*
 * Counts each set… call before passing it on and throws on the numbers that failWrite chose. The
 * counter goes up before the check, so a failed write still counts, and the in-memory store stays
 * unchanged.
 */
#include "fakes/failing_key_value_store.h"

#include <string>

#include "foundation/errors.h"

namespace ferrolin {

void FailingKeyValueStore::failWrite(int n)
{
    // Stores an absolute write number: after 3 writes, failWrite(2) marks write 5, the second
    // write from now.
    failingWrites_.insert(writes_ + n);
}

void FailingKeyValueStore::countWrite()
{
    ++writes_;
    if (failingWrites_.contains(writes_)) {
        throw Exception("Preference write " + std::to_string(writes_) + " failed");
    }
}

void FailingKeyValueStore::setString(const std::string& key, const std::string& value)
{
    countWrite();
    InMemoryKeyValueStore::setString(key, value);
}

void FailingKeyValueStore::setBool(const std::string& key, bool value)
{
    countWrite();
    InMemoryKeyValueStore::setBool(key, value);
}

void FailingKeyValueStore::setDouble(const std::string& key, double value)
{
    countWrite();
    InMemoryKeyValueStore::setDouble(key, value);
}

void FailingKeyValueStore::setInt(const std::string& key, long long value)
{
    countWrite();
    InMemoryKeyValueStore::setInt(key, value);
}

}  // namespace ferrolin
