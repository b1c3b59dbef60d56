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
// back-off before a failed request is sent again. A wait of a second or more shows as the current
// step of the running price writes it holds, until the wait ends, so that a write held for a minute
// never looks stuck. A wait done on behalf of one product shows on that product's writes and on the
// runs that span products (bulk, automation), never on another product's write; a wait that names
// no product shows on every running write to the store. A write to the other store is not held by
// it and says nothing of it.
class StoreWaitSleeper : public Sleeper {
public:
    // The step text of a wait of so many whole seconds, in the user's language.
    using WaitText = std::function<std::string(long long seconds)>;

    // `inner` and `progress` are not owned and must outlive the sleeper.
    StoreWaitSleeper(Sleeper& inner, ProgressService& progress, WaitText waitText, StorePlatform store);

    [[nodiscard]] QCoro::Task<> sleep(std::chrono::milliseconds delay) override;
    [[nodiscard]] QCoro::Task<> sleepOnBehalfOf(std::chrono::milliseconds delay, std::string owner) override;

private:
    Sleeper& inner_;
    ProgressService& progress_;
    WaitText waitText_;
    StorePlatform store_;
    Liveness liveness_{"StoreWaitSleeper"};  // last, so that it dies first
};

}  // namespace ferrolin
