#pragma once

#include <optional>
#include <string>

#include "foundation/date_time.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// The outcome of the last catalogue sync of one store connection. A status made for a
// connection that has none yet carries only the id and platform. A copy with changes is a copy
// and an assignment; assigning std::nullopt clears a field (a successful sync clears
// lastErrorCode and safeErrorMessage).
struct ConnectionSyncStatus {
    std::string connectionId;
    StorePlatform platform = StorePlatform::apple;
    std::optional<DateTime> lastAttemptAt;
    std::optional<DateTime> lastSuccessAt;
    std::optional<DateTime> lastFailureAt;
    // The SafeError code of a failed sync, or "partial_sync" when only some parts failed.
    std::optional<std::string> lastErrorCode;
    // The user-safe message of the last failure.
    std::optional<std::string> safeErrorMessage;
    int appCount = 0;
    int entityCount = 0;
    int partialFailureCount = 0;

    bool operator==(const ConnectionSyncStatus&) const = default;
};

[[nodiscard]] std::string describe(const ConnectionSyncStatus& value);

}  // namespace ferrolin
