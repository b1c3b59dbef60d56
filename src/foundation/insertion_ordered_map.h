#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace ferrolin {

// A map that iterates in the order keys were first inserted. Writing a key again replaces its
// value but keeps the key at the position of its first insertion, which is how keyed row lists
// collapse duplicates without moving them ("a later row wins at the earlier position").
template <typename K, typename V>
class InsertionOrderedMap {
public:
    using Entry = std::pair<K, V>;

    InsertionOrderedMap() = default;
    // Entries written one after another, duplicates included.
    InsertionOrderedMap(std::initializer_list<Entry> entries)
    {
        for (const Entry& entry : entries) {
            insertOrAssign(entry.first, entry.second);
        }
    }

    void insertOrAssign(const K& key, V value)
    {
        const auto [position, inserted] = positions_.try_emplace(key, entries_.size());
        if (inserted) {
            entries_.emplace_back(key, std::move(value));
        } else {
            entries_[position->second].second = std::move(value);
        }
    }

    // The value under the key, or nullptr; the pointer lives until the next write.
    [[nodiscard]] const V* find(const K& key) const
    {
        const auto position = positions_.find(key);
        return position == positions_.end() ? nullptr : &entries_[position->second].second;
    }
    [[nodiscard]] bool contains(const K& key) const { return positions_.contains(key); }

    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] bool empty() const { return entries_.empty(); }
    // Entries in key order (first insertion).
    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    [[nodiscard]] auto begin() const { return entries_.begin(); }
    [[nodiscard]] auto end() const { return entries_.end(); }

    [[nodiscard]] std::vector<V> values() const
    {
        std::vector<V> result;
        result.reserve(entries_.size());
        for (const Entry& entry : entries_) {
            result.push_back(entry.second);
        }
        return result;
    }

    // Equal when the same entries are held in the same order.
    bool operator==(const InsertionOrderedMap& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
    std::map<K, std::size_t> positions_;
};

}  // namespace ferrolin
