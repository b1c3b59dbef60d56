#pragma once

#include <string>

namespace ferrolin {

// How users reach whoever ships this build. Both are set when the build is configured
// (FERROLIN_SUPPORT_EMAIL, FERROLIN_ISSUE_TRACKER_URL) and empty by default: a build without an
// address offers no mail action, one without a tracker names none.
struct SupportContact {
    std::string email{};
    std::string issueTrackerUrl{};

    bool operator==(const SupportContact&) const = default;
};

// The values this build was configured with.
[[nodiscard]] SupportContact buildSupportContact();

// What the diagnostics name about the running program.
[[nodiscard]] std::string buildPlatformName();  // "macOS", "Linux", "Windows"
[[nodiscard]] std::string buildModeName();      // "release" or "debug"

}  // namespace ferrolin
