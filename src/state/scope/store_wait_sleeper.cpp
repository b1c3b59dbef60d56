#include "state/scope/store_wait_sleeper.h"

#include <QPointer>
#include <map>
#include <optional>
#include <utility>

#include "services/progress_service.h"

namespace ferrolin {

StoreWaitSleeper::StoreWaitSleeper(Sleeper& inner, ProgressService& progress, WaitText waitText)
    : inner_(inner)
    , progress_(progress)
    , waitText_(std::move(waitText))
{ }

QCoro::Task<> StoreWaitSleeper::sleep(std::chrono::milliseconds delay)
{
    const Liveness::Token alive = liveness_.token();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay).count();
    // Operation id to the step text it had before the wait, to put back afterwards.
    std::map<std::string, std::optional<std::string>> shown;
    std::string text;
    if (seconds >= 1) {
        text = waitText_(seconds);
        for (const ProgressState& operation : progress_.activeOperations()) {
            if (ProgressService::isStoreWriteOperation(operation.id)) {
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
