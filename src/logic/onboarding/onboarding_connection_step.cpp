/*
 * Turns the loaded store accounts and the Google Play flag into what the connection step shows,
 * treating inputs that are missing or failed as their defaults, and writes the step counter.
 */
#include "logic/onboarding/onboarding_connection_step.h"

#include <string>

namespace ferrolin {

OnboardingConnectionStep onboardingConnectionStep(const std::vector<AppConnection>* connections,
                                                  std::optional<bool> showGooglePlay)
{
    OnboardingConnectionStep step{.googleShown = showGooglePlay.value_or(true)};
    if (connections == nullptr) {
        return step;
    }
    for (const AppConnection& connection : *connections) {
        if (!connection.connected) {
            continue;
        }
        (connection.platform == StorePlatform::apple ? step.appleConnected : step.googleConnected) = true;
    }
    return step;
}

std::string onboardingStepBadge(int page, int count)
{
    return std::to_string(page + 1) + " / " + std::to_string(count);
}

}  // namespace ferrolin
