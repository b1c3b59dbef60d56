/*
 * Checks that a StoreWaitSleeper sets a "waiting N s" step on running progress operations that are
 * price writes to its store while a wait lasts, and puts the step back when the wait ends. The
 * fixture keeps two manual sleepers, so advancing the store waits releases only the waited sleep
 * and leaves the progress service's own timing alone. Each test starts a wait and checks the steps
 * at once. It then advances the store waits by the full length and awaits the task within a
 * five-second limit.
 */
#include "state/scope/store_wait_sleeper.h"

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/date_time.h"
#include "services/progress_service.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

// Returns the step text of the first operation with this id; an id that no operation has also
// gives nullopt.
std::optional<std::string> stepOf(const ProgressService& progress, const std::string& id)
{
    for (const ProgressState& state : progress.operations()) {
        if (state.id == id) {
            return state.currentStepDescription;
        }
    }
    return std::nullopt;
}

// Four operations: an App Store price write showing "France" at step 2, an Apple sync that is no
// price write, an App Store price write in the second id form, and a Google Play price write. The
// lambda formats the text each wait shows.
struct WaitFixture {
    FixedClock clock{DateTime::utc(2026, 3, 1, 12)};
    ManualSleeper progressSleeper;
    ProgressService progress{clock, progressSleeper};
    ManualSleeper storeWaits;
    StoreWaitSleeper sleeper{storeWaits, progress,
                             [](long long seconds) { return "waiting " + std::to_string(seconds) + " s"; },
                             StorePlatform::apple};

    WaitFixture()
    {
        progress.startOperation("price_update::app|subscription|1", "Updating App Store prices");
        progress.updateProgress("price_update::app|subscription|1", 2,
                                ProgressStepTexts{.currentStepDescription = "France", .description = std::nullopt});
        progress.startOperation("sync::apple", "Syncing");
        progress.startOperation("price_update_apple_app|subscription|2", "Updating App Store prices");
        progress.startOperation("price_update_google_com.example|subscription|pro|monthly",
                                "Updating Google Play prices");
    }
};

TEST(StoreWaitSleeper, AWaitShowsOnRunningPriceWritesToItsStoreUntilItEnds)
{
    WaitFixture f;
    // The steps are checked straight after the call, so the sleeper must set them before the task
    // first suspends.
    QCoro::Task<> wait = f.sleeper.sleep(60s);

    EXPECT_EQ(stepOf(f.progress, "price_update::app|subscription|1"), "waiting 60 s");
    EXPECT_EQ(stepOf(f.progress, "sync::apple"), std::nullopt);
    EXPECT_EQ(stepOf(f.progress, "price_update_apple_app|subscription|2"), "waiting 60 s");
    // The App Store's rate limit holds no Google Play write: its card says nothing of it.
    EXPECT_EQ(stepOf(f.progress, "price_update_google_com.example|subscription|pro|monthly"), std::nullopt);

    // Advancing by the full 60 s ends the sleep; once it is awaited, the write's earlier step
    // comes back.
    f.storeWaits.advance(60s);
    waitFor(std::move(wait), std::chrono::seconds(5));
    EXPECT_EQ(stepOf(f.progress, "price_update::app|subscription|1"), "France");
}

TEST(StoreWaitSleeper, AStepReportedDuringTheWaitStaysAndShortWaitsShowNothing)
{
    WaitFixture f;
    QCoro::Task<> wait = f.sleeper.sleep(5s);
    // A step the write reports during the wait is newer than the one the wait replaced, and the
    // end of the wait must not put "France" back over it.
    f.progress.updateProgress("price_update::app|subscription|1", 3,
                              ProgressStepTexts{.currentStepDescription = "Germany", .description = std::nullopt});
    f.storeWaits.advance(5s);
    waitFor(std::move(wait), std::chrono::seconds(5));
    EXPECT_EQ(stepOf(f.progress, "price_update::app|subscription|1"), "Germany");

    QCoro::Task<> brief = f.sleeper.sleep(500ms);
    EXPECT_EQ(stepOf(f.progress, "price_update::app|subscription|1"), "Germany");
    // The brief wait is still advanced and awaited, so its task ends before the fixture does.
    f.storeWaits.advance(500ms);
    waitFor(std::move(brief), std::chrono::seconds(5));
}

// Two writes to one store: the product whose request waits says so, the other keeps its own step;
// its sub-operations and a run spanning products show the wait too.
TEST(StoreWaitSleeper, AWaitOnBehalfOfAProductShowsOnThatProductsWritesAlone)
{
    WaitFixture f;
    const std::string other = "price_update_apple_app|subscription|3";
    f.progress.startOperation(other, "Updating App Store prices");
    f.progress.startOperation("price_update_apple_app|subscription|2::bulk", "Bulk update");
    f.progress.startOperation("bulk_price_update_1", "Bulk update");

    QCoro::Task<> wait = f.sleeper.sleepOnBehalfOf(30s, "price_update_apple_app|subscription|2");

    EXPECT_EQ(stepOf(f.progress, "price_update_apple_app|subscription|2"), "waiting 30 s");
    EXPECT_EQ(stepOf(f.progress, "price_update_apple_app|subscription|2::bulk"), "waiting 30 s");
    EXPECT_EQ(stepOf(f.progress, "bulk_price_update_1"), "waiting 30 s");
    EXPECT_EQ(stepOf(f.progress, other), std::nullopt);
    EXPECT_EQ(stepOf(f.progress, "price_update_google_com.example|subscription|pro|monthly"), std::nullopt);

    f.storeWaits.advance(30s);
    waitFor(std::move(wait), std::chrono::seconds(5));
    // This write had no step before the wait, and afterwards it shows an empty step rather than
    // none.
    EXPECT_EQ(stepOf(f.progress, "price_update_apple_app|subscription|2"), "");
}

}  // namespace
}  // namespace ferrolin
