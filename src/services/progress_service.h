#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/progress_state.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class Clock;
class Sleeper;

// What an operation starts with besides its id and name.
struct ProgressStartOptions {
    std::optional<std::string> description{};
    std::optional<int> totalSteps{};
    bool isForeground = true;
    std::optional<std::string> relatedEntityId{};
    // Stops the operation when the user asks; the operation still completes or goes itself.
    std::function<void()> onCancel{};
};

// Texts an operation's step may change.
struct ProgressStepTexts {
    std::optional<std::string> currentStepDescription{};
    std::optional<std::string> description{};
};

// The observable registry of long operations. The code that runs an operation starts it,
// reports its steps and completes it; views watch changed() to show progress, and other parts
// ask whether an operation of a kind is still running. A completed operation stays listed for
// 8 s and then goes by itself.
//
// Operation ids are chosen by the caller. An id family is an id together with every id that
// starts with it followed by "::" (sub-operations of one task). Calls for an id that is not
// registered are ignored. Emits changed() once per change; nothing here throws.
class ProgressService : public QObject {
    Q_OBJECT
public:
    // The clock and the sleeper are not owned and must outlive the service.
    ProgressService(const Clock& clock, Sleeper& sleeper, QObject* parent = nullptr);

    // Registers a fresh operation; one with the same id is replaced and keeps its place.
    void startOperation(std::string id, std::string name, ProgressStartOptions options = {});
    // Texts left empty keep their old value.
    void updateProgress(const std::string& id, int currentStep, ProgressStepTexts texts = {});
    // Marks the operation completed and moves it to the background. A success is removed 8 s
    // later unless the id has been started again in the meantime; a failure stays until it is
    // removed. Without a message the old completion message stays.
    void completeOperation(const std::string& id, bool success, std::optional<std::string> message = std::nullopt);
    // As above; an operation that did part of its work stays listed like a failure. `name`: the
    // name the finished operation goes by, where its running name ("Reverting …") would no longer
    // be true; none keeps it.
    void completeOperation(const std::string& id, ProgressOutcome outcome,
                           std::optional<std::string> message = std::nullopt,
                           std::optional<std::string> name = std::nullopt);
    // As above, the closing text also as keys (ProgressState::completionWords). Called again on a
    // completed operation, it tells it anew: a later read may settle what its write did.
    void completeOperation(const std::string& id, ProgressOutcome outcome, std::string message,
                           std::vector<UserText> words, std::optional<std::string> name);
    // Moves the operation to the background list (the name says which flag it sets).
    void setForeground(const std::string& id);
    // Makes the operation a step of the operation `ownerId`, whose card shows the progress of
    // both (several operations of one task as one card): at once when it runs, else when it
    // starts while the owner is listed, so that it never shows as a card of its own. It still
    // runs, and holds its family, as before.
    void setPartOf(const std::string& id, std::string ownerId);
    // Notifies even when the id is not registered.
    void removeOperation(const std::string& id);
    // Asks a running operation that was started with a cancel handler to stop; nothing for
    // others. The handler runs at most once.
    void cancelOperation(const std::string& id);

    // Newest start first; equal start times keep their registration order.
    [[nodiscard]] std::vector<ProgressState> operations() const;
    // The operations not completed yet, in registration order.
    [[nodiscard]] std::vector<ProgressState> activeOperations() const;
    // The newest running operation of the id's family.
    [[nodiscard]] std::optional<ProgressState> getActiveOperationFamily(const std::string& id) const;
    // Whether a running operation writes prices to a store: its id contains "price_update" or
    // "automation_apply". Automation starts no rule while this holds.
    [[nodiscard]] bool isStoreWriteActive() const;
    // Whether the id names an operation that writes prices to a store, by the rule above.
    [[nodiscard]] static bool isStoreWriteOperation(const std::string& id);

signals:
    void changed();

private:
    struct Entry {
        ProgressState state;
        std::function<void()> onCancel;
        // Tells one life of an id from the next, so that a pending removal leaves an operation
        // started again under the same id alone.
        std::uint64_t life;
    };

    [[nodiscard]] Entry* find(const std::string& id);
    // Waits out the lifetime of a completed operation, then removes it if the id still holds
    // the same life.
    [[nodiscard]] QCoro::Task<> removeAfterLifetime(std::string id, std::uint64_t life);

    const Clock& clock_;
    Sleeper& sleeper_;
    std::vector<Entry> entries_;
    // Operation id → the operation it is a step of (see setPartOf).
    std::map<std::string, std::string> stepOwners_;
    std::uint64_t lastLife_ = 0;
    Liveness liveness_{"ProgressService"};  // last, so that it dies first
};

}  // namespace ferrolin
