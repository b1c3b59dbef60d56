#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/support/wait_budget.h"

namespace ferrolin {

class Clock;

// The bearer token of one App Store operation. An operation that runs long (rate-limit waits,
// delete retries) outlives a token's ten minutes, so the transport asks the source before every
// request: a token with less than a minute left is signed anew, and a 401 earns one more
// signature per operation. The first token names the operation: callers keep passing it, and the
// transport sends the source's current one.
class AppleTokenSource {
public:
    static constexpr std::chrono::seconds kRenewBefore{60};
    // The most one operation waits in all for the store to take its requests again.
    static constexpr std::chrono::minutes kOperationWaitBudget{5};
    using Sign = std::function<std::string()>;

    // Signs the first token at once. The clock is not owned and must outlive the source.
    AppleTokenSource(const Clock& clock, Sign sign);

    [[nodiscard]] const std::string& firstToken() const { return first_; }
    // The token to send now.
    [[nodiscard]] const std::string& current();
    // After a 401: signs anew the first time and says so; false once it has done so.
    [[nodiscard]] bool renewAfterUnauthorized();
    // The retry waits the operation may still do, shared by all its requests.
    [[nodiscard]] const std::shared_ptr<WaitBudget>& waitBudget() const { return waitBudget_; }

    // The "exp" claim of a compact token in seconds since the epoch; none when it cannot be read.
    [[nodiscard]] static std::optional<std::int64_t> expiresAt(std::string_view token);

private:
    void renew();

    const Clock& clock_;
    Sign sign_;
    std::string first_;
    std::string current_;
    std::optional<std::int64_t> expiresAt_;
    bool renewedAfterUnauthorized_ = false;
    std::shared_ptr<WaitBudget> waitBudget_ = std::make_shared<WaitBudget>(kOperationWaitBudget);
};

}  // namespace ferrolin
