/*
 * Reports what this build was configured with: the support contact from configuration macros, and
 * platform and mode names picked by preprocessor checks.
 */
#include "services/support_contact.h"

#include "services/support_contact_config.h"

namespace ferrolin {

SupportContact buildSupportContact()
{
    return SupportContact{.email = FERROLIN_SUPPORT_EMAIL, .issueTrackerUrl = FERROLIN_ISSUE_TRACKER_URL};
}

std::string buildPlatformName()
{
#if defined(__APPLE__)
    // Apple targets are tested first; anything neither Apple nor Windows is named Linux.
    return "macOS";
#elif defined(_WIN32)
    return "Windows";
#else
    return "Linux";
#endif
}

std::string buildModeName()
{
#ifdef NDEBUG
    return "release";
#else
    return "debug";
#endif
}

}  // namespace ferrolin
