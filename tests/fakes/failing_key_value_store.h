#pragma once

#include <set>

#include "services/support/in_memory_key_value_store.h"

namespace ferrolin {

// An in-memory KeyValueStore whose chosen writes fail: the n-th write after failWrite(n) throws
// Exception("Preference write <count> failed", counting every write since construction) and
// stores nothing; every other write goes through. Writes are the set… operations; remove and
// clear are not counted.
class FailingKeyValueStore : public InMemoryKeyValueStore {
public:
    // The n-th write from now on fails (1 is the next one); calls add up.
    void failWrite(int n);
    [[nodiscard]] int writeCount() const { return writes_; }

    void setString(const std::string& key, const std::string& value) override;
    void setBool(const std::string& key, bool value) override;
    void setDouble(const std::string& key, double value) override;
    void setInt(const std::string& key, long long value) override;

private:
    // Counts the write and throws when it is the one to fail.
    void countWrite();

    int writes_ = 0;
    std::set<int> failingWrites_;
};

}  // namespace ferrolin
