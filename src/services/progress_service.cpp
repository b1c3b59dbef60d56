/*
 * Keeps operations in a vector in registration order, looked up by a linear scan of ids. Each
 * change edits one entry's ProgressState and emits changed(). Completing a success spawns
 * removeAfterLifetime, which compares the entry's life number so that it leaves a restarted
 * operation alone. stepOwners_ remembers setPartOf links by id, even before the step starts, and
 * startOperation applies a link only while the owner is listed.
 */
#include "services/progress_service.h"

#include <algorithm>
#include <chrono>

#include "foundation/clock.h"
#include "logic/operations/operation_card_plan.h"
#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

constexpr std::chrono::seconds kCompletedOperationLifetime{8};

bool isStoreWrite(const std::string& id)
{
    // Substrings match anywhere in the id, so an id such as "bulk::price_update::2" also counts as
    // a store write.
    return id.find("price_update") != std::string::npos || id.find("automation_apply") != std::string::npos;
}

}  // namespace

ProgressService::ProgressService(const Clock& clock, Sleeper& sleeper, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , sleeper_(sleeper)
{ }

ProgressService::Entry* ProgressService::find(const std::string& id)
{
    // Returns the first match. Ids stay unique because startOperation replaces an entry instead of
    // adding a second one.
    const auto found = std::ranges::find(entries_, id, [](const Entry& entry) { return entry.state.id; });
    return found == entries_.end() ? nullptr : &*found;
}

void ProgressService::startOperation(std::string id, std::string name, ProgressStartOptions options)
{
    // Every start, a replacement included, takes a new life number from ++lastLife_. The operation
    // is cancellable exactly when a handler was given.
    Entry entry{.state = ProgressState{.id = id,
                                       .name = std::move(name),
                                       .description = std::move(options.description),
                                       .totalSteps = options.totalSteps,
                                       .startTime = clock_.now().toLocal(),
                                       .isForeground = options.isForeground,
                                       .relatedEntityId = std::move(options.relatedEntityId),
                                       .isCancellable = static_cast<bool>(options.onCancel)},
                .onCancel = std::move(options.onCancel),
                .life = ++lastLife_};
    if (const auto owner = stepOwners_.find(id); owner != stepOwners_.end()) {
        if (find(owner->second) != nullptr) {
            entry.state.partOf = owner->second;
        } else {
            // A link whose owner is no longer listed is dropped for good, so a later start of this
            // id is not a step even if the owner comes back.
            stepOwners_.erase(owner);
        }
    }
    // Replacing in place keeps the vector position, which fixes the order of activeOperations and
    // the tie order in operations().
    if (Entry* existing = find(id)) {
        *existing = std::move(entry);
    } else {
        entries_.push_back(std::move(entry));
    }
    emit changed();
}

void ProgressService::updateProgress(const std::string& id, int currentStep, ProgressStepTexts texts)
{
    Entry* entry = find(id);
    if (!entry) {
        return;
    }
    ProgressState next = entry->state;
    next.currentStep = currentStep;
    // A step that names no text keeps the last one, so a text once set is never cleared.
    if (texts.description) {
        next.description = std::move(texts.description);
    }
    if (texts.currentStepDescription) {
        next.currentStepDescription = std::move(texts.currentStepDescription);
    }
    entry->state = std::move(next);
    emit changed();
}

void ProgressService::completeOperation(const std::string& id, bool success, std::optional<std::string> message)
{
    completeOperation(id, success ? ProgressOutcome::succeeded : ProgressOutcome::failed, std::move(message));
}

void ProgressService::completeOperation(const std::string& id, ProgressOutcome outcome, std::string message,
                                        std::vector<UserText> words, std::optional<std::string> name)
{
    Entry* entry = find(id);
    if (entry == nullptr) {
        return;
    }
    // The words are stored before delegating. The delegate copies entry->state, so they carry into
    // the completed state.
    entry->state.completionWords = std::move(words);
    completeOperation(id, outcome, std::move(message), std::move(name));
}

void ProgressService::completeOperation(const std::string& id, ProgressOutcome outcome,
                                        std::optional<std::string> message, std::optional<std::string> name)
{
    const bool success = outcome == ProgressOutcome::succeeded;
    Entry* entry = find(id);
    if (!entry) {
        return;
    }
    // Captured before any change, so the removal task can tell this life from a later start under
    // the same id.
    const std::uint64_t life = entry->life;
    ProgressState next = entry->state;
    next.isCompleted = true;
    next.success = success;
    next.outcome = outcome;
    if (message) {
        next.completionMessage = std::move(message);
    }
    // An empty name counts as none and keeps the running name.
    if (name && !name->empty()) {
        next.name = std::move(*name);
    }
    next.endTime = clock_.now().toLocal();
    next.isForeground = false;
    next.isCancellable = false;
    entry->state = std::move(next);
    // A completed operation is never cancellable. Dropping the handler also makes cancelOperation
    // ignore it.
    entry->onCancel = nullptr;
    emit changed();
    // Only a success leaves by itself: a failure stays until it is removed, so that the user
    // reads it.
    if (success) {
        spawn(this, removeAfterLifetime(id, life), "ProgressService.completeOperation");
    }
}

void ProgressService::cancelOperation(const std::string& id)
{
    Entry* entry = find(id);
    if (!entry || entry->state.isCompleted || !entry->onCancel) {
        return;
    }
    // The handler is moved out and cleared before it runs. A handler that calls cancelOperation
    // again, or restarts the id, therefore cannot run it twice.
    std::function<void()> onCancel = std::move(entry->onCancel);
    entry->onCancel = nullptr;
    ProgressState next = entry->state;
    next.isCancellable = false;
    entry->state = std::move(next);
    emit changed();
    // Last: the handler may complete or remove the operation.
    onCancel();
}

QCoro::Task<> ProgressService::removeAfterLifetime(std::string id, std::uint64_t life)
{
    const Liveness::Token alive = liveness_.token();
    co_await sleeper_.sleep(kCompletedOperationLifetime);
    // A service that is gone has nothing left to remove; ending quietly keeps the spawned task
    // from reporting it as a failure.
    if (!alive.alive()) {
        co_return;
    }
    const Entry* entry = find(id);
    // Skipped when the entry is gone already or the id has been started again, because the life
    // number then differs.
    if (entry && entry->life == life) {
        removeOperation(id);
    }
}

void ProgressService::setForeground(const std::string& id)
{
    Entry* entry = find(id);
    if (!entry) {
        return;
    }
    ProgressState next = entry->state;
    next.isForeground = false;
    entry->state = std::move(next);
    emit changed();
}

void ProgressService::setPartOf(const std::string& id, std::string ownerId)
{
    // Recorded even for an id not registered yet, so the link applies when that id starts.
    stepOwners_.insert_or_assign(id, ownerId);
    Entry* entry = find(id);
    if (!entry) {
        return;
    }
    entry->state.partOf = std::move(ownerId);
    emit changed();
}

void ProgressService::removeOperation(const std::string& id)
{
    std::erase_if(entries_, [&id](const Entry& entry) { return entry.state.id == id; });
    // The step link goes with the entry, so a later start under this id gets a card of its own.
    stepOwners_.erase(id);
    emit changed();
}

std::vector<ProgressState> ProgressService::operations() const
{
    std::vector<ProgressState> result;
    result.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        result.push_back(entry.state);
    }
    // A descending sort on startTime. The stable sort keeps registration order for equal times.
    std::ranges::stable_sort(result, std::ranges::greater{}, &ProgressState::startTime);
    return result;
}

std::vector<ProgressState> ProgressService::activeOperations() const
{
    std::vector<ProgressState> result;
    for (const Entry& entry : entries_) {
        if (!entry.state.isCompleted) {
            result.push_back(entry.state);
        }
    }
    return result;
}

std::optional<ProgressState> ProgressService::getActiveOperationFamily(const std::string& id) const
{
    // operations() lists the newest first, so the first running family member found is the newest.
    for (const ProgressState& state : operations()) {
        if (!state.isCompleted && inOperationFamily(state.id, id)) {
            return state;
        }
    }
    return std::nullopt;
}

bool ProgressService::isStoreWriteOperation(const std::string& id)
{
    return isStoreWrite(id);
}

bool ProgressService::isStoreWriteActive() const
{
    return std::ranges::any_of(
        entries_, [](const Entry& entry) { return !entry.state.isCompleted && isStoreWrite(entry.state.id); });
}

}  // namespace ferrolin
