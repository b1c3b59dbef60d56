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

AppUpdateSnapshot copyWith(const AppUpdateSnapshot& snapshot, AppUpdatePhase phase,
                           const AppUpdateSnapshotChanges& changes)
{
    AppUpdateSnapshot copy = snapshot;
    copy.phase = phase;
    copy.isSupported = changes.isSupported.value_or(snapshot.isSupported);
    copy.isConfigured = changes.isConfigured.value_or(snapshot.isConfigured);
    copy.currentVersion = changes.currentVersion ? changes.currentVersion : snapshot.currentVersion;
    copy.currentBuildNumber = changes.currentBuildNumber ? changes.currentBuildNumber : snapshot.currentBuildNumber;
    copy.availableVersion = changes.clearAvailableVersion ? std::nullopt
        : changes.availableVersion                        ? changes.availableVersion
                                                          : snapshot.availableVersion;
    copy.feedUrl = changes.feedUrl ? changes.feedUrl : snapshot.feedUrl;
    copy.lastCheckedAt = changes.lastCheckedAt ? changes.lastCheckedAt : snapshot.lastCheckedAt;
    copy.errorMessage = changes.clearErrorMessage ? std::nullopt : changes.errorMessage;
    return copy;
}

}  // namespace ferrolin
