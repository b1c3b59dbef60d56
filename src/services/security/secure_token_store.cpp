/*
 * Builds the per-connection logical keys and routes the connection-level read, save and delete
 * calls through the store's own virtual readToken, saveToken and deleteToken.
 */
#include "services/security/secure_token_store.h"

#include <algorithm>

#include "foundation/text.h"

namespace ferrolin {

std::string SecureTokenStore::connectionTokenKey(std::string_view connectionId, std::string_view valueName,
                                                 StorePlatform platform)
{
    // Example: " Private Key\tID " trims and lowers to "private key\tid", and the replacement
    // below then gives "private_key_id".
    std::string name = toLowerAscii(trim(valueName));
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }, '_');
    return "connection." + std::string(ferrolin::name(platform)) + "." + std::string(connectionId) + "." + name;
}

// Not coroutines: the key is built before returning, so no argument has to outlive the call.
QCoro::Task<std::optional<std::string>>
SecureTokenStore::readConnectionToken(std::string_view connectionId, std::string_view valueName, StorePlatform platform)
{
    return readToken(connectionTokenKey(connectionId, valueName, platform));
}

QCoro::Task<> SecureTokenStore::saveConnectionToken(std::string_view connectionId, std::string_view valueName,
                                                    StorePlatform platform, std::string value)
{
    return saveToken(connectionTokenKey(connectionId, valueName, platform), std::move(value));
}

// Unlike the two calls above, this is a coroutine, so its arguments are taken by value to live
// across each co_await.
QCoro::Task<> SecureTokenStore::deleteConnectionTokens(std::string connectionId, std::vector<std::string> valueNames,
                                                       StorePlatform platform)
{
    // The token is taken before the first wait and checked after each deletion resumes, before the
    // loop touches the store again.
    const Liveness::Token alive = liveness_.token();
    for (const std::string& valueName : valueNames) {
        co_await deleteToken(connectionTokenKey(connectionId, valueName, platform));
        alive.check();
    }
}

}  // namespace ferrolin
