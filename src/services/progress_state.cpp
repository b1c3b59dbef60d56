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
    if (currentStepDescription) {
        return *currentStepDescription;
    }
    return description.value_or("");
}

ProgressState copyWith(const ProgressState& state, const ProgressStateChanges& changes)
{
    ProgressState copy = state;
    copy.description = changes.description ? changes.description : state.description;
    copy.currentStep = changes.currentStep.value_or(state.currentStep);
    copy.currentStepDescription
        = changes.currentStepDescription ? changes.currentStepDescription : state.currentStepDescription;
    copy.isCompleted = changes.isCompleted.value_or(state.isCompleted);
    copy.success = changes.success.value_or(state.success);
    copy.completionMessage = changes.completionMessage ? changes.completionMessage : state.completionMessage;
    copy.endTime = changes.endTime ? changes.endTime : state.endTime;
    copy.isForeground = changes.isForeground.value_or(state.isForeground);
    return copy;
}

}  // namespace ferrolin
