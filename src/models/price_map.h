#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferrolin {

// Prices by territory code, in code order as a std::map keeps them, held in one sorted array: a
// computation reads a product's prices in a single pass, and a thousand products' prices must
// not send it chasing a thousand scattered trees.
class PriceMap {
public:
    using value_type = std::pair<std::string, double>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using iterator = std::vector<value_type>::iterator;

    PriceMap() = default;
    // Implicit: prices are gathered in maps everywhere; the first of repeated codes is kept.
    PriceMap(const std::map<std::string, double>& prices)  // NOLINT(google-explicit-constructor)
        : entries_(prices.begin(), prices.end())
    { }
    PriceMap(std::initializer_list<value_type> prices)
    {
        for (const value_type& entry : prices) {
            (void)emplace(entry.first, entry.second);
        }
    }

    [[nodiscard]] const_iterator begin() const { return entries_.begin(); }
    [[nodiscard]] const_iterator end() const { return entries_.end(); }
    [[nodiscard]] iterator begin() { return entries_.begin(); }
    [[nodiscard]] iterator end() { return entries_.end(); }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] bool empty() const { return entries_.empty(); }

    [[nodiscard]] const_iterator find(std::string_view code) const
    {
        const auto found = lowerBound(code);
        return found != entries_.end() && found->first == code ? found : entries_.end();
    }
    [[nodiscard]] bool contains(std::string_view code) const { return find(code) != end(); }

    // Adds the price unless the code has one; the entry and whether it was added, as std::map.
    std::pair<iterator, bool> emplace(std::string code, double price)
    {
        const auto at = entries_.begin() + (lowerBound(code) - entries_.cbegin());
        if (at != entries_.end() && at->first == code) {
            return {at, false};
        }
        return {entries_.emplace(at, std::move(code), price), true};
    }
    double& operator[](const std::string& code) { return emplace(code, 0.0).first->second; }

    [[nodiscard]] std::map<std::string, double> toMap() const { return {entries_.begin(), entries_.end()}; }

    bool operator==(const PriceMap&) const = default;
    friend bool operator==(const PriceMap& a, const std::map<std::string, double>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const value_type& x, const auto& y) {
            return x.first == y.first && x.second == y.second;
        });
    }

private:
    [[nodiscard]] const_iterator lowerBound(std::string_view code) const
    {
        return std::lower_bound(entries_.begin(), entries_.end(), code,
                                [](const value_type& entry, std::string_view key) { return entry.first < key; });
    }

    std::vector<value_type> entries_;
};

}  // namespace ferrolin
