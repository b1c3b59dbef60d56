#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/pricing_enums.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

// The credential store of the store connections: small secret texts under logical keys.
// Per-connection values live under "connection.<platform>.<connection id>.<value name>";
// older installations also kept one global set under legacy keys ("apple_key_id", …).
class SecureTokenStore {
public:
    virtual ~SecureTokenStore() = default;

    // The value stored under the logical key, or none.
    [[nodiscard]] virtual QCoro::Task<std::optional<std::string>> readToken(std::string key) = 0;
    // Stores the value; on failure the store keeps its previous state and the error propagates.
    [[nodiscard]] virtual QCoro::Task<> saveToken(std::string key, std::string value) = 0;
    // Deletes the value; later reads give none. On failure the store keeps its previous state and
    // the error propagates.
    [[nodiscard]] virtual QCoro::Task<> deleteToken(std::string key) = 0;
    // Deletes every stored value and the key material; values saved afterwards use a new key.
    // On failure the in-memory state is restored and the error propagates; values already
    // deleted stay deleted.
    [[nodiscard]] virtual QCoro::Task<> wipeAll() = 0;

    // The value name is trimmed, lower-cased and each blank becomes "_"; the connection id is
    // used unchanged.
    [[nodiscard]] static std::string connectionTokenKey(std::string_view connectionId, std::string_view valueName,
                                                        StorePlatform platform);
    [[nodiscard]] QCoro::Task<std::optional<std::string>>
    readConnectionToken(std::string_view connectionId, std::string_view valueName, StorePlatform platform);
    [[nodiscard]] QCoro::Task<> saveConnectionToken(std::string_view connectionId, std::string_view valueName,
                                                    StorePlatform platform, std::string value);
    // deleteToken of each name's connection key, one after another in the given order; the first
    // failure ends the loop and propagates.
    [[nodiscard]] QCoro::Task<> deleteConnectionTokens(std::string connectionId, std::vector<std::string> valueNames,
                                                       StorePlatform platform);

private:
    Liveness liveness_{"SecureTokenStore"};
};

}  // namespace ferrolin
