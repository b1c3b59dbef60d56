#pragma once

#include <optional>
#include <string>

#include "foundation/date_time.h"

namespace ferrolin {

// One long operation (a store price update, a bulk update, an automation run, …) as the
// progress registry holds it. Replaced as a whole on every change.
struct ProgressState {
    std::string id{};
    std::string name{};
    std::optional<std::string> description{};
    std::optional<int> totalSteps{};
    int currentStep = 0;
    std::optional<std::string> currentStepDescription{};
    bool isCompleted = false;
    bool success = true;
    std::optional<std::string> completionMessage{};
    DateTime startTime{};  // local time
    std::optional<DateTime> endTime{};
    // A foreground operation is shown in front of its view, a background one in the list of
    // background operations.
    bool isForeground = true;
    std::optional<std::string> relatedEntityId{};

    bool operator==(const ProgressState&) const = default;

    // "2 / 3 • France" when there is a step count; otherwise the step description, else the
    // description, else the empty text.
    [[nodiscard]] std::string progressLabel() const;
};

// The fields of a ProgressState that may change after its start. A field left empty keeps the
// old value, so a text once set is never cleared.
struct ProgressStateChanges {
    std::optional<std::string> description{};
    std::optional<int> currentStep{};
    std::optional<std::string> currentStepDescription{};
    std::optional<bool> isCompleted{};
    std::optional<bool> success{};
    std::optional<std::string> completionMessage{};
    std::optional<DateTime> endTime{};
    std::optional<bool> isForeground{};
};

[[nodiscard]] ProgressState copyWith(const ProgressState& state, const ProgressStateChanges& changes);

}  // namespace ferrolin
