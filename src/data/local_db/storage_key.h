#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrolin {

// The catalogue cache keys an app or a product by its store id prefixed with the account, so
// that the same app seen through two accounts gives two rows.
struct StorageKey {
    std::optional<std::string> connectionId;
    std::string storeId;

    bool operator==(const StorageKey&) const = default;
};

// "<trimmed connection id>::<store id>", or the store id alone when the connection id is
// absent or blank.
[[nodiscard]] std::string encodeStorageKey(const std::optional<std::string>& connectionId, const std::string& storeId);

// Splits at the first "::" when it is not at the start: the connection id is the part before,
// trimmed, and the store id the rest as it is. Without such a split into two non-empty parts
// the whole key is the store id and there is no connection id.
[[nodiscard]] StorageKey decodeStorageKey(std::string_view key);

}  // namespace ferrolin
