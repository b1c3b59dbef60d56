#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/app_connection.h"

namespace ferrolin {

// What the onboarding connection step shows of the stores: which cards, and which store already
// has a connected account.
struct OnboardingConnectionStep {
    bool googleShown = true;
    bool appleConnected = false;
    bool googleConnected = false;

    bool operator==(const OnboardingConnectionStep&) const = default;
};

// `connections` is null while the accounts load or after they failed, which counts as none;
// `showGooglePlay` is empty while that flag loads or after it failed, which shows the Google card.
[[nodiscard]] OnboardingConnectionStep onboardingConnectionStep(const std::vector<AppConnection>* connections,
                                                                std::optional<bool> showGooglePlay);

// "n / count" of the step header, from the zero-based page.
[[nodiscard]] std::string onboardingStepBadge(int page, int count);

}  // namespace ferrolin
