/*
 * Builds and splits catalogue cache keys of the form connection::store id; a blank or absent
 * connection id encodes to the bare store id. For example, encodeStorageKey(" acc ", "123") gives
 * "acc::123", and decoding that gives connection "acc" and store id "123".
 */
#include "data/local_db/storage_key.h"

#include "foundation/text.h"

namespace ferrolin {

std::string encodeStorageKey(const std::optional<std::string>& connectionId, const std::string& storeId)
{
    const std::string connection = connectionId ? trim(*connectionId) : std::string();
    return connection.empty() ? storeId : connection + "::" + storeId;
}

StorageKey decodeStorageKey(std::string_view key)
{
    const std::size_t separator = key.find("::");
    // A leading "::" is never a split, so "::123" decodes as store id "::123" with no connection.
    if (separator != std::string_view::npos && separator > 0) {
        std::string connection = trim(key.substr(0, separator));
        std::string storeId(key.substr(separator + 2));
        if (!connection.empty() && !storeId.empty()) {
            return {std::move(connection), std::move(storeId)};
        }
    }
    return {std::nullopt, std::string(key)};
}

}  // namespace ferrolin
