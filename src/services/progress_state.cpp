/*
 * Builds a one-line progress text, where a step count of zero counts as no count.
 */
#include "services/progress_state.h"

namespace ferrolin {

std::string ProgressState::progressLabel() const
{
    const bool hasStepDescription = currentStepDescription && !currentStepDescription->empty();
    if (totalSteps && *totalSteps != 0) {
        std::string label = std::to_string(currentStep) + " / " + std::to_string(*totalSteps);
        if (hasStepDescription) {
            label += " \u2022 " + *currentStepDescription;
        }
        return label;
    }
    // A step description that is present but empty is returned as it is, rather than falling back
    // to the description.
    if (currentStepDescription) {
        return *currentStepDescription;
    }
    return description.value_or("");
}

}  // namespace ferrolin
