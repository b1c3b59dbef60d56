#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

#include "models/pricing_enums.h"
#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class ProgressService;

// The sleeper of one store's client. Its waits are that store's: a rate limit's Retry-After or the
// back-off before a failed request is sent again. A wait of a second or more shows on the cards of
// the running price writes to that store, as their current step, until the wait ends, so that a
// write held for a minute never looks stuck; a write to the other store is not held by it and says
// nothing of it. Automation runs name no store and are shown every wait.
class StoreWaitSleeper : public Sleeper {
public:
    // The step text of a wait of so many whole seconds, in the user's language.
    using WaitText = std::function<std::string(long long seconds)>;

    // `inner` and `progress` are not owned and must outlive the sleeper.
    StoreWaitSleeper(Sleeper& inner, ProgressService& progress, WaitText waitText, StorePlatform store);

    [[nodiscard]] QCoro::Task<> sleep(std::chrono::milliseconds delay) override;

private:
    Sleeper& inner_;
    ProgressService& progress_;
    WaitText waitText_;
    StorePlatform store_;
    Liveness liveness_{"StoreWaitSleeper"};  // last, so that it dies first
};

}  // namespace ferrolin
