#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolin {

// Where a listed operation stands. unknown: ended with nothing known to be done and something
// that may be.
enum class OperationStatus { running, succeeded, partlyDone, unknown, failed };

// What the cards need to know of one operation in the progress registry.
struct OperationEntry {
    std::string id{};
    // The listed operation this one is a step of, if any.
    std::optional<std::string> partOf{};
    OperationStatus status = OperationStatus::running;
    std::optional<int> totalSteps{};
    int currentStep = 0;
    bool cancellable = false;
    // The message it finished with; empty while it runs or when it gave none.
    std::string message{};

    bool operator==(const OperationEntry&) const = default;
};

// The family an operation id belongs to: the id up to its first "::". A task and its
// sub-operations are one family, and so are all the writes of one product
// (priceUpdateOperationId and what it starts), whoever started them.
[[nodiscard]] std::string_view operationFamily(std::string_view id);
// Whether `id` is `family` itself or one of its sub-operations ("family::…").
[[nodiscard]] bool inOperationFamily(std::string_view id, std::string_view family);

// One card and what it shows. Indexes point into the list the cards were planned from.
struct OperationCardPlan {
    // The operations the card stands for, the one it is named after first (the family's own
    // operation where it is listed, else the newest), the others newest first. Its close and
    // cancel buttons act on all of them.
    std::vector<std::size_t> members{};
    // Running while any member runs; once all are done the worst outcome there is.
    OperationStatus status = OperationStatus::running;
    // The one line of every finished success there is.
    bool folded = false;
    // One progress over the members that count steps (a finished one counts all of its steps);
    // none when no member counts.
    std::optional<int> totalSteps{};
    int currentStep = 0;
    // The running member whose step text the card shows: the newest running one.
    std::optional<std::size_t> stepFrom{};
    // The member whose message a finished card shows: the first with the card's outcome, or for
    // the line of successes the first with a message.
    std::optional<std::size_t> messageFrom{};
    // Some running member may be stopped.
    bool cancellable = false;

    bool operator==(const OperationCardPlan&) const = default;
};

// The cards of the listed operations (`operations` newest first), in that order:
// - an operation that is a step of another listed one shows in that one's card only;
// - the operations of one family share a card, whatever their state, so one product's write has
//   one card with one progress and its own wait;
// - operations of different families never share a card while any of them runs or has failed:
//   two writes of different products each show their own, even under one name;
// - every group of finished successes folds into one line, where the first of them stood: it
//   only says that work is done, and a stack of such lines would stand over the page.
[[nodiscard]] std::vector<OperationCardPlan> planOperationCards(const std::vector<OperationEntry>& operations);

}  // namespace ferrolin
