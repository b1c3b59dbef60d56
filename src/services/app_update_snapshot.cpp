/*
 * Builds the running build's version label from the snapshot's trimmed version and build number.
 */
#include "services/app_update_snapshot.h"

#include "foundation/text.h"

namespace ferrolin {

std::optional<std::string> AppUpdateSnapshot::currentVersionLabel() const
{
    const std::string version = trim(currentVersion.value_or(""));
    if (version.empty()) {
        return std::nullopt;
    }
    const std::string build = trim(currentBuildNumber.value_or(""));
    return build.empty() ? version : version + " (" + build + ")";
}

}  // namespace ferrolin
