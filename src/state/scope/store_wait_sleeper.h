#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class ProgressService;

// The sleeper of the store clients. Their waits are the store's: a rate limit's Retry-After or
// the back-off before a failed request is sent again. A wait of a second or more shows on the card
// of every running price write, as its current step, until the wait ends, so that a write held
// for a minute never looks stuck.
class StoreWaitSleeper : public Sleeper {
public:
    // The step text of a wait of so many whole seconds, in the user's language.
    using WaitText = std::function<std::string(long long seconds)>;

    // `inner` and `progress` are not owned and must outlive the sleeper.
    StoreWaitSleeper(Sleeper& inner, ProgressService& progress, WaitText waitText);

    [[nodiscard]] QCoro::Task<> sleep(std::chrono::milliseconds delay) override;

private:
    Sleeper& inner_;
    ProgressService& progress_;
    WaitText waitText_;
    Liveness liveness_{"StoreWaitSleeper"};  // last, so that it dies first
};

}  // namespace ferrolin
