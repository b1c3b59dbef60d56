#include "state/scope/store_wait_sleeper.h"

#include <QPointer>
#include <map>
#include <optional>
#include <utility>

#include "services/progress_service.h"

namespace ferrolin {

namespace {

// Whether the operation writes to `store`: a product's price write names its store in its id
// (priceUpdateOperationId); one that names the other store is not this store's.
bool writesTo(const std::string& operationId, StorePlatform store)
{
    if (!ProgressService::isStoreWriteOperation(operationId)) {
        return false;
    }
    const StorePlatform other = store == StorePlatform::apple ? StorePlatform::google : StorePlatform::apple;
    return !operationId.starts_with("price_update_" + std::string(name(other)) + "_");
}

// Whether a wait on behalf of `owner` (a product's price update id; empty: no product) holds the
// operation: a product's own write and its sub-operations ("::"), and the runs that span products.
bool heldBy(const std::string& operationId, const std::string& owner)
{
    if (owner.empty() || !operationId.starts_with("price_update_")) {
        return true;
    }
    return operationId == owner || operationId.starts_with(owner + "::");
}

}  // namespace

StoreWaitSleeper::StoreWaitSleeper(Sleeper& inner, ProgressService& progress, WaitText waitText, StorePlatform store)
    : inner_(inner)
    , progress_(progress)
    , waitText_(std::move(waitText))
    , store_(store)
{ }

QCoro::Task<> StoreWaitSleeper::sleep(std::chrono::milliseconds delay)
{
    return sleepOnBehalfOf(delay, std::string());
}

QCoro::Task<> StoreWaitSleeper::sleepOnBehalfOf(std::chrono::milliseconds delay, std::string owner)
{
    const Liveness::Token alive = liveness_.token();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay).count();
    // Operation id to the step text it had before the wait, to put back afterwards.
    std::map<std::string, std::optional<std::string>> shown;
    std::string text;
    if (seconds >= 1) {
        text = waitText_(seconds);
        for (const ProgressState& operation : progress_.activeOperations()) {
            if (writesTo(operation.id, store_) && heldBy(operation.id, owner)) {
                shown.emplace(operation.id, operation.currentStepDescription);
                progress_.updateProgress(
                    operation.id, operation.currentStep,
                    ProgressStepTexts{.currentStepDescription = text, .description = std::nullopt});
            }
        }
    }
    const QPointer<ProgressService> progress(&progress_);
    co_await inner_.sleep(delay);
    alive.check();
    if (progress.isNull()) {
        co_return;
    }
    for (const ProgressState& operation : progress->activeOperations()) {
        const auto before = shown.find(operation.id);
        // A step the write reported meanwhile stays; only the wait's own text goes.
        if (before != shown.end() && operation.currentStepDescription == text) {
            progress->updateProgress(
                operation.id, operation.currentStep,
                ProgressStepTexts{.currentStepDescription = before->second.value_or(""), .description = std::nullopt});
        }
    }
}

}  // namespace ferrolin
