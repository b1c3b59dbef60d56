#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/user_text.h"

namespace ferrolin {

// How a completed operation ended.
// unknown: nothing of its work is known to be done and some of it may be (a store write whose
// answers were lost): neither a part done nor a failure.
enum class ProgressOutcome { succeeded, partlyDone, unknown, failed };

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
    // How it ended; none while it runs. One that did part of its work, or may have done some,
    // stays listed like a failure, so that the user reads what is left, yet is not told as one.
    std::optional<ProgressOutcome> outcome{};
    std::optional<std::string> completionMessage{};
    // The closing text as keys, where the operation gave them: a heading on a line of its own,
    // then the sentences after it. A card reads them in the language on screen, again at every
    // switch; completionMessage is their text in the language the operation ended in.
    std::vector<UserText> completionWords{};
    DateTime startTime{};  // local time
    std::optional<DateTime> endTime{};
    // A foreground operation is shown in front of its view, a background one in the list of
    // background operations.
    bool isForeground = true;
    std::optional<std::string> relatedEntityId{};
    // The user may stop it while it runs.
    bool isCancellable = false;
    // A step of a larger operation (its id): that operation's card shows its progress, so it has
    // no card of its own while that one is listed.
    std::optional<std::string> partOf{};

    bool operator==(const ProgressState&) const = default;

    // "2 / 3 • France" when there is a step count; otherwise the step description, else the
    // description, else the empty text.
    [[nodiscard]] std::string progressLabel() const;
};

}  // namespace ferrolin
