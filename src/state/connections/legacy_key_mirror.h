#pragma once

#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/pricing_enums.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class SecureTokenStore;

// Keeps the single-account ("legacy") credential keys on the primary account of each store: the
// store clients read them for an operation that names no connection. Every write is awaited
// before the next; the first failure ends the mirror and propagates.
class LegacyKeyMirror {
public:
    // Credential values of one account by value name ("key_id", "service_account_json", …).
    using Values = std::vector<std::pair<std::string, std::string>>;

    // The store is not owned and must outlive the mirror.
    explicit LegacyKeyMirror(SecureTokenStore& store);

    // A new primary account's values: each one replaces its legacy key, in the store's order,
    // unless it is empty (an empty package list is still written).
    [[nodiscard]] QCoro::Task<> fromValues(StorePlatform platform, Values values);

    // The stored values of the store's primary account. A value the account lacks deletes its
    // legacy key, so the keys never keep another account's credentials (an empty package list
    // is a value).
    [[nodiscard]] QCoro::Task<> fromPrimary(StorePlatform platform, std::string connectionId);

    // Deletes the store's legacy keys (its primary account is being removed).
    [[nodiscard]] QCoro::Task<> clear(StorePlatform platform);

private:
    SecureTokenStore& store_;
    Liveness liveness_{"LegacyKeyMirror"};
};

}  // namespace ferrolin
