/*
 * Gives a readable dump of a connection's sync status, listing every field in declaration order,
 * the optional times, error code and user-safe message included; nothing here formats or checks
 * the values beyond that.
 */
#include "models/connection_sync_status.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string describe(const ConnectionSyncStatus& value)
{
    return TextForm("ConnectionSyncStatus")
        .field("connectionId", value.connectionId)
        .field("platform", value.platform)
        .field("lastAttemptAt", value.lastAttemptAt)
        .field("lastSuccessAt", value.lastSuccessAt)
        .field("lastFailureAt", value.lastFailureAt)
        .field("lastErrorCode", value.lastErrorCode)
        .field("safeErrorMessage", value.safeErrorMessage)
        .field("appCount", value.appCount)
        .field("entityCount", value.entityCount)
        .field("partialFailureCount", value.partialFailureCount)
        .str();
}

}  // namespace ferrolin
