/*
 * Checks runWithRetries with a scripted Flaky call and a VirtualSleeper that records each wait
 * instead of sleeping. The policy has separate rules for rate limits, transient failures and
 * permanent failures. Each failure is reported to onFailure. The call returns the first success,
 * or rethrows the last failure once the policy gives up.
 */
#include "services/support/retry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "foundation/errors.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;
using Waits = std::vector<std::chrono::milliseconds>;

// Fails with the scripted causes, then succeeds with the number of attempts it took.
class Flaky {
public:
    explicit Flaky(std::vector<FailureCause> failures)
        : failures_(std::move(failures))
    { }

    // Records the 0-based index it was called with, then awaits a zero wait so it suspends like a
    // real call. While scripted failures remain it throws "attempt N", where N is index + 1;
    // otherwise it returns N.
    QCoro::Task<int> attempt(int index)
    {
        indexes_.push_back(index);
        co_await sleeper_.sleep(0ms);
        if (static_cast<std::size_t>(index) < failures_.size()) {
            throw Exception("attempt " + std::to_string(index + 1));
        }
        co_return index + 1;
    }

    // Reads the attempt back from the message's last character: "attempt 2" gives '2' - '1' = 1,
    // the second scripted cause. This works for attempts 1 to 9.
    [[nodiscard]] FailureCause causeOf(const std::exception_ptr& error) const
    {
        const std::string text = errorText(error);
        const auto index = static_cast<std::size_t>(text.back() - '1');
        return failures_.at(index);
    }

    RetryCall<int> call(std::vector<RetryFailure>* seen)
    {
        return RetryCall<int>{
            .attempt = [this](int index) { return attempt(index); },
            .classify = [this](const std::exception_ptr& error) { return causeOf(error); },
            .onFailure = [seen](const RetryFailure& failure) { seen->push_back(failure); },
            .isFinal = [](const std::exception_ptr& error) { return errorText(error) == "Exception: attempt 9"; },
        };
    }

    [[nodiscard]] const std::vector<int>& indexes() const { return indexes_; }

private:
    VirtualSleeper sleeper_;
    std::vector<FailureCause> failures_;
    std::vector<int> indexes_;
};

const FailureCause kRateLimit{.kind = FailureKind::httpStatus, .httpStatus = 429, .retryAfter = std::nullopt};
const FailureCause kServerError{.kind = FailureKind::httpStatus, .httpStatus = 503, .retryAfter = std::nullopt};
const FailureCause kBadRequest{.kind = FailureKind::httpStatus, .httpStatus = 400, .retryAfter = std::nullopt};

// Rate limits get up to three retries, waiting 1s then 2s, and may follow Retry-After. Transient
// failures get one retry after 5s, and permanent failures get none.
RetryPolicy policy()
{
    return RetryPolicy{.rateLimited = RetryRule{.maxRetries = 3, .delays = {1s, 2s}, .honoursRetryAfter = true},
                       .transient = RetryRule{.maxRetries = 1, .delays = {5s}, .honoursRetryAfter = false},
                       .permanent = RetryRule{}};
}

TEST(RunWithRetries, WaitsOnTheSleeperBetweenAttemptsAndTellsEachFailure)
{
    VirtualSleeper sleeper;
    Liveness liveness{"test"};
    Flaky flaky({kRateLimit, kRateLimit});
    std::vector<RetryFailure> seen;

    EXPECT_EQ(waitFor(runWithRetries(sleeper, policy(), flaky.call(&seen), liveness.token())), 3);

    // Two 429s make two waits, 1s and 2s, and the third attempt returns 3.
    EXPECT_EQ(sleeper.waits(), (Waits{1s, 2s}));
    EXPECT_EQ(flaky.indexes(), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(seen.size(), 2u);
    // The second failure reported is attempt 2 of at most 3 retries, with the 2s wait that follows
    // it.
    EXPECT_EQ(seen[1].attempt, 2);
    EXPECT_EQ(seen[1].maxRetries, 3);
    EXPECT_EQ(seen[1].delay, 2s);
}

TEST(RunWithRetries, RethrowsTheLastFailureWhenThePolicyGivesUp)
{
    struct Case {
        std::string name;
        std::vector<FailureCause> failures;
        Waits waits;
        std::string error;
    };
    // In the second case the 429 on attempt 1 waits 1s. The 503 on attempt 2 then meets a
    // one-retry transient budget that is already spent, so "attempt 2" is rethrown after a single
    // wait.
    const std::vector<Case> cases{
        {"a permanent failure at once", {kBadRequest}, {}, "Exception: attempt 1"},
        {"a rate limit then a server error share the budget",
         {kRateLimit, kServerError, kServerError},
         {1s},
         "Exception: attempt 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualSleeper sleeper;
        Liveness liveness{"test"};
        Flaky flaky(c.failures);
        std::vector<RetryFailure> seen;
        try {
            waitFor(runWithRetries(sleeper, policy(), flaky.call(&seen), liveness.token()));
            ADD_FAILURE() << "no failure";
        } catch (const Exception& e) {
            EXPECT_EQ(errorText(e), c.error);
        }
        EXPECT_EQ(sleeper.waits(), c.waits);
        ASSERT_FALSE(seen.empty());
        // The last failure is still reported, but with no delay, since no attempt follows it.
        EXPECT_FALSE(seen.back().delay.has_value());
    }
}

}  // namespace
}  // namespace ferrolin
