/*
 * Tests PricingDraftAutosaveController, which takes editor snapshots for one product and upserts
 * them as a draft in the local database. It writes once a state has stood for 800 ms, or at once
 * when the app leaves the foreground. States equal to the baseline, and states of another product,
 * are not written. A failed timer or lifecycle write goes to the error logger and stays pending,
 * while flush and dispose throw to their caller. The fixture shares a fake database, a fixed
 * clock, a manual sleeper, a recording logger and a lifecycle, and pass() drives time for the
 * clock and the sleeper together.
 */
#include "services/pricing_draft_autosave_controller.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include "fakes/flaky_local_database.h"
#include "fakes/manual_sleeper.h"
#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "models/pricing_entity_key.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

const DateTime kStart = DateTime::utc(2025, 6, 15, 12);

PricingEntity product()
{
    return PricingEntity{.id = "com.app|subscription|pro",
                         .name = "Pro",
                         .type = EntityType::subscription,
                         .platform = StorePlatform::apple,
                         .connectionId = "c1"};
}

// Key and draft id the controller is expected to store under; the draft id is the key with a
// "draft::" prefix.
const std::string kEntityKey = pricingEntityKey(product());
const std::string kDraftId = "draft::" + kEntityKey;

// A state of the editor; `price` tells states apart, `capturedAt` and the description do not
// count as content.
PricingEditSnapshot state(std::optional<double> price, std::int64_t capturedSecond = 0,
                          const std::string& entityKey = kEntityKey)
{
    PricingEditSnapshot snapshot{.entityKey = entityKey, .strategyKey = "ppp"};
    if (price) {
        snapshot.overridesByIso3["DEU"] = ApplePricePoint{.id = "p", .customerPrice = *price};
    }
    // Capture time is set apart from content, so tests can vary it without changing what counts as
    // a new state.
    snapshot.capturedAt = kStart.addSeconds(capturedSecond);
    snapshot.descriptionCode = "feature_ux.pricing_editor.pricing_change";
    return snapshot;
}

class PricingDraftAutosaveControllerTest : public ::testing::Test {
protected:
    // Time passes for the clock and the sleeper together.
    void pass(std::chrono::milliseconds time)
    {
        // The clock jumps to the end of the whole step before the sleeper fires timers, so a write
        // during a step is stamped with the step's end time. In SavesKeepTheFirstCreationTime, a
        // timer due at 1600 ms writes updatedAt 2800 ms.
        clock.set(clock.now().addMilliseconds(time.count()));
        sleeper.advance(time);
    }

    [[nodiscard]] std::optional<PricingDraft> stored() { return database.loadPricingDraft(kEntityKey); }

    // Absolute time for an offset from kStart, used to check timestamps.
    [[nodiscard]] DateTime at(std::chrono::milliseconds elapsed) const
    {
        return kStart.addMilliseconds(elapsed.count());
    }

    FlakyLocalDatabase database;
    FixedClock clock{kStart};
    ManualSleeper sleeper;
    RecordingErrorLogger logger;
    AppLifecycle lifecycle;
    PricingDraftAutosaveController controller{database, product(), kEntityKey, lifecycle, sleeper, clock, logger};
};

// Three states scheduled at 0, 300 and 600 ms; each restarts the 800 ms wait.
TEST_F(PricingDraftAutosaveControllerTest, ChangesWithinTheDelayWriteOnceAfterTheLast)
{
    controller.setInitial(state(std::nullopt));
    controller.schedule(state(1.99, 1));
    pass(300ms);
    controller.schedule(state(2.99, 2));
    pass(300ms);
    controller.schedule(state(3.99, 3));
    // Reaches 1399 ms, one millisecond short of 800 ms after the last change.
    pass(799ms);
    EXPECT_EQ(database.draftUpserts(), 0);

    pass(1ms);

    // One write, holding the last state, with created and updated both stamped at 1400 ms.
    EXPECT_EQ(database.draftUpserts(), 1);
    EXPECT_EQ(stored(),
              (PricingDraft{.id = kDraftId,
                            .entityKey = kEntityKey,
                            .platform = StorePlatform::apple,
                            .connectionId = "c1",
                            .entityId = "com.app|subscription|pro",
                            .entityType = EntityType::subscription,
                            .snapshot = state(3.99, 3),
                            .schemaVersion = 1,
                            .createdAt = at(1400ms),
                            .updatedAt = at(1400ms)}));
    pass(5s);
    // After the write no timer remains that writes again.
    EXPECT_EQ(database.draftUpserts(), 1);
}

TEST_F(PricingDraftAutosaveControllerTest, BackToTheBaselineWritesNothingAndKeepsAnEarlierDraft)
{
    controller.setInitial(state(std::nullopt));
    controller.schedule(state(1.99));
    pass(800ms);
    // 1.99 was saved at 800 ms and serves as the draft that must survive.
    const std::optional<PricingDraft> earlier = stored();
    ASSERT_TRUE(earlier.has_value());

    controller.schedule(state(2.99));
    pass(400ms);
    // Only the capture time and description differ from the starting state.
    controller.schedule(state(std::nullopt, 9));
    pass(5s);

    EXPECT_EQ(database.draftUpserts(), 1);
    EXPECT_EQ(stored(), earlier);
}

TEST_F(PricingDraftAutosaveControllerTest, TheFirstReportedStateIsTheBaselineWithoutSetInitial)
{
    // With no baseline yet, this first state becomes it, and the later setInitial does not replace
    // it.
    controller.schedule(state(1.99));
    controller.setInitial(state(2.99));
    // Equal in content to the baseline 1.99, so nothing is written.
    controller.schedule(state(1.99, 5));
    pass(5s);
    EXPECT_EQ(database.draftUpserts(), 0);

    controller.schedule(state(2.99));
    pass(800ms);
    EXPECT_EQ(database.draftUpserts(), 1);
}

TEST_F(PricingDraftAutosaveControllerTest, LeavingTheForegroundWritesAtOnce)
{
    // Each non-foreground state gets a fresh controller on its own database and lifecycle; the
    // clock and sleeper stay shared.
    for (const AppLifecycleState leaving : {AppLifecycleState::inactive, AppLifecycleState::hidden,
                                            AppLifecycleState::paused, AppLifecycleState::detached}) {
        SCOPED_TRACE(name(leaving));
        FlakyLocalDatabase db;
        AppLifecycle appLifecycle;
        PricingDraftAutosaveController autosave{db, product(), kEntityKey, appLifecycle, sleeper, clock, logger};
        // The first reported state is the baseline, so only 1.99 is pending.
        autosave.schedule(state(std::nullopt));
        autosave.schedule(state(1.99));
        pass(100ms);

        appLifecycle.setState(leaving);

        EXPECT_EQ(db.draftUpserts(), 1);
        ASSERT_TRUE(db.loadPricingDraft(kEntityKey).has_value());
        // The write happens during setState, stamped at the current clock time.
        EXPECT_EQ(db.loadPricingDraft(kEntityKey)->updatedAt, clock.now());
        pass(5s);
        // The debounce timer started for 1.99 does not write a second time.
        EXPECT_EQ(db.draftUpserts(), 1);
    }
}

TEST_F(PricingDraftAutosaveControllerTest, ReturningToTheForegroundWritesNothing)
{
    // The app is already out of the foreground before any state exists, so nothing is pending to
    // write.
    lifecycle.setState(AppLifecycleState::inactive);
    controller.schedule(state(std::nullopt));
    controller.schedule(state(1.99));

    // Coming back to the foreground triggers no write, even with 1.99 pending.
    lifecycle.setState(AppLifecycleState::resumed);

    EXPECT_EQ(database.draftUpserts(), 0);
}

TEST_F(PricingDraftAutosaveControllerTest, SavesKeepTheFirstCreationTime)
{
    controller.schedule(state(std::nullopt));
    controller.schedule(state(1.99));
    pass(800ms);
    controller.schedule(state(2.99));
    pass(2s);

    const std::optional<PricingDraft> draft = stored();
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(database.draftUpserts(), 2);
    EXPECT_EQ(draft->snapshot, state(2.99));
    // The second save at 2800 ms keeps the creation time of the first at 800 ms.
    EXPECT_EQ(draft->createdAt, at(800ms));
    EXPECT_EQ(draft->updatedAt, at(2800ms));
}

TEST_F(PricingDraftAutosaveControllerTest, AStateOfAnotherProductIsIgnored)
{
    controller.schedule(state(std::nullopt));
    // Same price but a different entity key, so the controller drops it; no timer starts and flush
    // has nothing to write.
    controller.schedule(state(1.99, 0, "apple::c1::com.app|subscription|other"));
    pass(5s);
    waitFor(controller.flush());

    EXPECT_EQ(database.draftUpserts(), 0);
    EXPECT_EQ(sleeper.pendingCount(), 0U);
}

TEST_F(PricingDraftAutosaveControllerTest, AfterASuccessfulApplyTheDraftIsGoneAndTheNextStateIsTheBaseline)
{
    controller.setInitial(state(std::nullopt));
    controller.schedule(state(1.99));
    pass(800ms);
    controller.schedule(state(2.99));

    // Removes the stored draft and drops the pending 2.99 write.
    waitFor(controller.deleteAfterSuccessfulApply());
    pass(5s);

    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(database.draftUpserts(), 1);
    // The applied state is the new starting point.
    controller.schedule(state(2.99, 7));
    pass(5s);
    EXPECT_EQ(stored(), std::nullopt);
    controller.schedule(state(3.99));
    pass(800ms);
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(stored()->snapshot, state(3.99));
}

TEST_F(PricingDraftAutosaveControllerTest, DisposeWritesWhatIsPendingAndStops)
{
    controller.schedule(state(std::nullopt));
    controller.schedule(state(1.99));

    // Dispose writes the pending state right away, with no time passed, hence updatedAt equals
    // kStart.
    waitFor(controller.dispose());

    EXPECT_EQ(database.draftUpserts(), 1);
    EXPECT_EQ(stored()->updatedAt, kStart);
    // After dispose, every trigger (schedule, timer, lifecycle, flush and a second dispose) writes
    // nothing.
    controller.schedule(state(2.99));
    pass(5s);
    lifecycle.setState(AppLifecycleState::paused);
    waitFor(controller.flush());
    waitFor(controller.dispose());
    EXPECT_EQ(database.draftUpserts(), 1);
    EXPECT_EQ(stored()->snapshot, state(1.99));
}

TEST_F(PricingDraftAutosaveControllerTest, AFailedBackgroundSaveIsReportedAndTheNextFlushWritesIt)
{
    // Both rounds use the fixture controller; the deleteAfterSuccessfulApply at the end of a round
    // clears the draft and lets the next round's first state become the baseline again.
    for (const bool byTimer : {true, false}) {
        SCOPED_TRACE(byTimer ? "timer" : "lifecycle");
        const std::size_t reportsBefore = logger.errors().size();
        // Back to the foreground, so the hidden state in the lifecycle round is a real transition.
        lifecycle.setState(AppLifecycleState::resumed);
        controller.schedule(state(std::nullopt));
        controller.schedule(state(1.99));
        // The next draft write throws; the logged text shows the database error message.
        database.failNextDraftWrites(1);

        if (byTimer) {
            pass(800ms);
        } else {
            lifecycle.setState(AppLifecycleState::hidden);
        }

        ASSERT_EQ(logger.errors().size(), reportsBefore + 1);
        EXPECT_EQ(logger.errors().back(),
                  (RecordingErrorLogger::ErrorCall{.error = "database is locked",
                                                   .stackTrace = std::nullopt,
                                                   .context = "Draft autosave",
                                                   .additionalInfo = {},
                                                   .category = ErrorCategory::general,
                                                   .severity = ErrorSeverity::error}));
        // The failed write stored nothing, but the state stays pending.
        EXPECT_EQ(stored(), std::nullopt);

        // Flush retries the pending state, and this time succeeds.
        waitFor(controller.flush());
        ASSERT_TRUE(stored().has_value());
        EXPECT_EQ(stored()->snapshot, state(1.99));
        waitFor(controller.deleteAfterSuccessfulApply());
    }
}

TEST_F(PricingDraftAutosaveControllerTest, ANewerStateReplacesOneWhoseSaveFailed)
{
    controller.schedule(state(std::nullopt));
    controller.schedule(state(1.99));
    database.failNextDraftWrites(1);
    pass(800ms);

    controller.schedule(state(2.99));
    pass(800ms);

    // The failed attempt does not count as an upsert; only the 2.99 write does, and 2.99 replaces
    // the failed 1.99.
    EXPECT_EQ(database.draftUpserts(), 1);
    EXPECT_EQ(stored()->snapshot, state(2.99));
}

TEST_F(PricingDraftAutosaveControllerTest, AFailingFlushReachesItsCaller)
{
    controller.schedule(state(std::nullopt));
    controller.schedule(state(1.99));
    database.failNextDraftWrites(1);

    // An explicit flush throws the SQLite error to its caller instead of logging it.
    EXPECT_THROW(waitFor(controller.flush()), SQLite::Exception);
    EXPECT_TRUE(logger.errors().empty());
}

TEST_F(PricingDraftAutosaveControllerTest, AFailingDisposeStillDisposes)
{
    controller.schedule(state(std::nullopt));
    controller.schedule(state(1.99));
    database.failNextDraftWrites(1);

    // The failing write still leaves the controller disposed; the writes after it do nothing and
    // nothing is logged.
    EXPECT_THROW(waitFor(controller.dispose()), SQLite::Exception);

    controller.schedule(state(2.99));
    pass(5s);
    lifecycle.setState(AppLifecycleState::hidden);
    waitFor(controller.flush());
    waitFor(controller.dispose());
    EXPECT_EQ(database.draftUpserts(), 0);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_TRUE(logger.errors().empty());
}

TEST_F(PricingDraftAutosaveControllerTest, APendingTimerOutlivingItsControllerDoesNothing)
{
    auto autosave = std::make_unique<PricingDraftAutosaveController>(database, product(), kEntityKey, lifecycle,
                                                                     sleeper, clock, logger);
    autosave->schedule(state(std::nullopt));
    autosave->schedule(state(1.99));

    // The controller is destroyed with its 800 ms timer still pending in the shared sleeper.
    autosave.reset();
    pass(800ms);
    lifecycle.setState(AppLifecycleState::hidden);

    // Neither the orphaned timer nor the lifecycle change writes anything.
    EXPECT_EQ(database.draftUpserts(), 0);
}

}  // namespace
}  // namespace ferrolin
