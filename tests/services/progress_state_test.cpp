/*
 * Checks how ProgressState::progressLabel picks its text from a table of cases, each built with
 * current step 2, so any counted label starts with "2 / ". A positive step count comes first. A
 * present step text comes next, even when it is empty. The description is used only when neither
 * applies.
 */
#include "services/progress_state.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(ProgressState, LabelPrefersStepCountThenStepTextThenDescription)
{
    struct Case {
        const char* name;
        std::optional<int> totalSteps;
        std::optional<std::string> stepText;
        std::optional<std::string> description;
        std::string label;
    };
    // A zero total counts as no steps. With "France" the label falls through to the step text, and
    // with no step text and no description the label is empty.
    const std::vector<Case> cases{
        {"steps with a step text", 3, "France", "Updating", "2 / 3 \u2022 France"},
        {"steps without a step text", 3, std::nullopt, "Updating", "2 / 3"},
        {"steps with an empty step text", 3, "", "Updating", "2 / 3"},
        {"zero steps", 0, "France", "Updating", "France"},
        {"no steps", std::nullopt, "France", "Updating", "France"},
        {"an empty step text is still the step text", std::nullopt, "", "Updating", ""},
        {"only a description", std::nullopt, std::nullopt, "Updating", "Updating"},
        {"nothing", 0, std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgressState state{.id = "op",
                                  .name = "Operation",
                                  .description = c.description,
                                  .totalSteps = c.totalSteps,
                                  .currentStep = 2,
                                  .currentStepDescription = c.stepText};
        EXPECT_EQ(state.progressLabel(), c.label);
    }
}

}  // namespace
}  // namespace ferrolin
