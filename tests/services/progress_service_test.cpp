/*
 * Tests ProgressService, a registry of operations keyed by id, which signals changed() after each
 * change it makes. startOperation adds an operation or replaces one in place. updateProgress,
 * setForeground and completeOperation change the fields they set and leave the rest. A successful
 * completion schedules removal on the sleeper eight seconds later, while a failed or partly-done
 * operation stays until removeOperation is called. operations() lists by newest start, and
 * activeOperations() lists running ones in insertion order. The fixture moves a fixed clock and a
 * manual sleeper together and counts changed() signals.
 */
#include "services/progress_service.h"

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "fakes/manual_sleeper.h"
#include "foundation/clock.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

// Counts changed() signals.
class ChangeCounter {
public:
    explicit ChangeCounter(ProgressService& service)
    {
        // Every changed() emission from the service adds one to the count.
        QObject::connect(&service, &ProgressService::changed, [this] { ++count_; });
    }
    [[nodiscard]] int count() const { return count_; }
    void clear() { count_ = 0; }

private:
    int count_ = 0;
};

class ProgressServiceTest : public ::testing::Test {
protected:
    // Ids in the order the service returned the operations.
    [[nodiscard]] std::vector<std::string> ids(const std::vector<ProgressState>& states) const
    {
        std::vector<std::string> result;
        for (const ProgressState& state : states) {
            result.push_back(state.id);
        }
        return result;
    }

    // Moves the clock and the sleeper together, as time passes for both in the application.
    void pass(std::chrono::milliseconds time)
    {
        clock.set(clock.now().addMilliseconds(time.count()));
        sleeper.advance(time);
    }

    FixedClock clock{DateTime::utc(2025, 3, 1, 12)};
    ManualSleeper sleeper;
    ProgressService service{clock, sleeper};
    // Declared after service, because member initialization follows declaration order and the
    // counter connects to an already built service.
    ChangeCounter changes{service};
};

TEST_F(ProgressServiceTest, StartRegistersAFreshOperation)
{
    service.startOperation("price_update::a", "Updating prices",
                           {.description = "Pro Monthly", .totalSteps = 175, .relatedEntityId = "com.app|sub|1"});

    const std::vector<ProgressState> operations = service.operations();
    ASSERT_EQ(operations.size(), 1U);
    EXPECT_EQ(operations[0],
              (ProgressState{.id = "price_update::a",
                             .name = "Updating prices",
                             .description = "Pro Monthly",
                             .totalSteps = 175,
                             .startTime = DateTime::utc(2025, 3, 1, 12).toLocal(),
                             .relatedEntityId = "com.app|sub|1"}));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(ProgressServiceTest, StartingAnIdAgainReplacesItInPlace)
{
    service.startOperation("a", "First");
    service.startOperation("b", "Second");
    service.updateProgress("a", 5, {.currentStepDescription = "France"});

    service.startOperation("a", "First again");

    const std::vector<ProgressState> active = service.activeOperations();
    // The restart keeps the place of "a" ahead of "b" instead of appending it.
    EXPECT_EQ(ids(active), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(active[0].name, "First again");
    // Progress and step description are reset by the restart.
    EXPECT_EQ(active[0].currentStep, 0);
    EXPECT_EQ(active[0].currentStepDescription, std::nullopt);
    // Two starts, one update and the restart each signal once.
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(ProgressServiceTest, UpdateChangesOnlyTheGivenTexts)
{
    service.startOperation("a", "Export", {.description = "Preparing", .totalSteps = 3});
    service.updateProgress("a", 1, {.currentStepDescription = "France"});
    // An update with no texts changes only the step; both descriptions stay.
    service.updateProgress("a", 2);

    const ProgressState state = service.operations().at(0);
    EXPECT_EQ(state.currentStep, 2);
    EXPECT_EQ(state.description, "Preparing");
    EXPECT_EQ(state.currentStepDescription, "France");
    // The label joins step and total with the step description after a bullet.
    EXPECT_EQ(state.progressLabel(), "2 / 3 \u2022 France");
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(ProgressServiceTest, EachChangeKeepsEveryFieldItDoesNotSet)
{
    service.startOperation("a", "Export", {.description = "Preparing", .totalSteps = 4, .relatedEntityId = "entity"});
    ProgressState expected = service.operations().at(0);

    service.updateProgress("a", 1, {.currentStepDescription = "France"});
    expected.currentStep = 1;
    expected.currentStepDescription = "France";
    EXPECT_EQ(service.operations().at(0), expected);

    service.setForeground("a");
    // setForeground clears isForeground; it does not set it.
    expected.isForeground = false;
    EXPECT_EQ(service.operations().at(0), expected);

    pass(2s);
    service.completeOperation("a", false);
    expected.isCompleted = true;
    expected.success = false;
    expected.outcome = ProgressOutcome::failed;
    // The end time is the clock after two seconds, in local time.
    expected.endTime = DateTime::utc(2025, 3, 1, 12, 0, 2).toLocal();
    EXPECT_EQ(service.operations().at(0), expected);
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(ProgressServiceTest, CallsForAnUnknownIdChangeNothingAndStaySilent)
{
    service.startOperation("a", "Export");
    const std::vector<ProgressState> before = service.operations();
    changes.clear();

    service.updateProgress("b", 1, {.description = "Other"});
    service.completeOperation("b", true);
    service.setForeground("b");

    EXPECT_EQ(service.operations(), before);
    EXPECT_EQ(changes.count(), 0);
    // No removal timer was scheduled for the unknown id.
    EXPECT_EQ(sleeper.pendingCount(), 0U);

    // Dismissing says changed() even when there was nothing to dismiss.
    service.removeOperation("b");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(ProgressServiceTest, CompletedOperationGoesToTheBackgroundAndIsRemovedEightSecondsLater)
{
    service.startOperation("a", "Export");
    service.completeOperation("a", true, "Done");
    pass(3s);
    // A second completion updates success and end time but keeps the first message, and does not
    // restart the removal timer.
    service.completeOperation("a", false);

    const ProgressState completed = service.operations().at(0);
    EXPECT_TRUE(completed.isCompleted);
    EXPECT_FALSE(completed.success);
    EXPECT_FALSE(completed.isForeground);
    EXPECT_EQ(completed.completionMessage, "Done");
    EXPECT_EQ(completed.endTime, DateTime::utc(2025, 3, 1, 12, 0, 3).toLocal());
    EXPECT_TRUE(service.activeOperations().empty());

    // Eight seconds after the first completion.
    pass(4999ms);
    EXPECT_EQ(service.operations().size(), 1U);
    changes.clear();
    // At exactly 8000 ms the removal happens and signals once.
    pass(1ms);
    EXPECT_TRUE(service.operations().empty());
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(ProgressServiceTest, FailedOperationStaysUntilRemoved)
{
    service.startOperation("a", "Export");
    service.completeOperation("a", false, "Refused");
    // A failed completion schedules no removal at all.
    EXPECT_EQ(sleeper.pendingCount(), 0U);
    pass(60s);
    ASSERT_EQ(service.operations().size(), 1U);
    EXPECT_FALSE(service.operations().at(0).success);

    service.removeOperation("a");
    EXPECT_TRUE(service.operations().empty());
}

TEST_F(ProgressServiceTest, PartlyDoneOperationStaysLikeAFailureAndIsToldApart)
{
    service.startOperation("a", "Update");
    // The outcome overload records partlyDone; success reads false, as it does for a failure.
    service.completeOperation("a", ProgressOutcome::partlyDone, "Partly");
    pass(60s);
    ASSERT_EQ(service.operations().size(), 1U);
    const ProgressState state = service.operations().at(0);
    EXPECT_FALSE(state.success);
    EXPECT_EQ(state.outcome, ProgressOutcome::partlyDone);
    EXPECT_EQ(state.completionMessage, "Partly");

    // Run again, the operation starts afresh.
    service.startOperation("a", "Update");
    // Restarting clears the outcome, and a plain false completion records failed rather than
    // partlyDone.
    EXPECT_NE(service.operations().at(0).outcome, ProgressOutcome::partlyDone);
    service.completeOperation("a", false);
    EXPECT_NE(service.operations().at(0).outcome, ProgressOutcome::partlyDone);
}

TEST_F(ProgressServiceTest, OperationStartedAgainBeforeTheRemovalStays)
{
    service.startOperation("a", "Export");
    service.completeOperation("a", true);
    pass(5s);
    // Restarted at 5 s; the removal due at 8 s must leave the running restarted operation alone.
    service.startOperation("a", "Export again");

    pass(3s);

    EXPECT_EQ(ids(service.activeOperations()), std::vector<std::string>{"a"});
    EXPECT_EQ(service.operations().at(0).name, "Export again");

    service.completeOperation("a", true);
    // The new completion schedules its own removal eight seconds later.
    pass(8s);
    EXPECT_TRUE(service.operations().empty());
}

TEST_F(ProgressServiceTest, RemovalAfterTheServiceIsGoneDoesNothing)
{
    auto shortLived = std::make_unique<ProgressService>(clock, sleeper);
    shortLived->startOperation("a", "Export");
    shortLived->completeOperation("a", true);
    // The service is destroyed while its removal timer is pending.
    shortLived.reset();

    pass(8s);

    // After eight seconds nothing is left pending in the sleeper.
    EXPECT_EQ(sleeper.pendingCount(), 0U);
}

TEST_F(ProgressServiceTest, SetForegroundMovesTheOperationToTheBackground)
{
    service.startOperation("a", "Export");
    service.setForeground("a");

    EXPECT_FALSE(service.operations().at(0).isForeground);
    // The operation is still running, so it stays among the active ones.
    EXPECT_EQ(service.activeOperations().size(), 1U);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(ProgressServiceTest, OperationsListNewestStartFirst)
{
    service.startOperation("old", "Old");
    // A second between starts gives each operation a distinct start time to sort by.
    pass(1s);
    service.startOperation("middle", "Middle");
    pass(1s);
    service.startOperation("new", "New");
    pass(1s);
    // Started again: newest now, although it keeps its place among the active operations.
    service.startOperation("old", "Old again");

    // The restart gave "old" the newest start time, so it leads operations() while keeping its
    // first place in activeOperations().
    EXPECT_EQ(ids(service.operations()), (std::vector<std::string>{"old", "new", "middle"}));
    EXPECT_EQ(ids(service.activeOperations()), (std::vector<std::string>{"old", "middle", "new"}));
}

TEST_F(ProgressServiceTest, ActiveFamilyMatchesTheIdAndItsSubOperationsOnly)
{
    struct Case {
        const char* name;
        std::string asked;
        std::vector<std::string> running;
        std::vector<std::string> completed;
        std::optional<std::string> found;
    };
    // A family is the id itself or ids that extend it with "::"; only running operations count,
    // and the newest start wins.
    const std::vector<Case> cases{
        {"the id itself", "A", {"A"}, {}, "A"},
        {"a sub-operation", "A", {"A::B"}, {}, "A::B"},
        {"a longer id is another family", "A", {"AB"}, {}, std::nullopt},
        {"a completed operation does not count", "A", {}, {"A"}, std::nullopt},
        {"a running sub-operation beside a completed one", "A", {"A::B"}, {"A"}, "A::B"},
        {"the newest of several", "A", {"A::1", "A::2"}, {}, "A::2"},
        {"a parent is not in the family of its child", "A::B", {"A"}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressService registry{clock, sleeper};
        for (const std::string& id : c.running) {
            registry.startOperation(id, id);
            // Spacing running starts one second apart decides which is newest.
            pass(1s);
        }
        for (const std::string& id : c.completed) {
            registry.startOperation(id, id);
            // Completed operations are started without passing time and ended at once.
            registry.completeOperation(id, true);
        }
        const std::optional<ProgressState> found = registry.getActiveOperationFamily(c.asked);

        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.found);
    }
}

TEST_F(ProgressServiceTest, StoreWriteIsARunningPriceUpdateOrAutomationApply)
{
    struct Case {
        std::string id;
        bool completed;
        bool storeWrite;
    };
    // Running editor price updates and automation applies count as store writes; a completed
    // update, a preview, and a hyphenated look-alike do not.
    for (const Case& c : {Case{"editor_price_update::key::set", false, true},
                          Case{"automation_apply::rule-1", false, true}, Case{"bulk_price_update", true, false},
                          Case{"bulk_preview", false, false}, Case{"price-update", false, false}}) {
        SCOPED_TRACE(c.id);
        ProgressService registry{clock, sleeper};
        registry.startOperation(c.id, "Operation");
        if (c.completed) {
            registry.completeOperation(c.id, true);
        }
        EXPECT_EQ(registry.isStoreWriteActive(), c.storeWrite);
    }
}

TEST_F(ProgressServiceTest, CancelAsksARunningCancellableOperationOnceAndNothingElse)
{
    int asked = 0;
    // Only an operation started with onCancel is cancellable.
    service.startOperation("price_points_read", "Reading", {.totalSteps = 3, .onCancel = [&asked] { ++asked; }});
    service.startOperation("price_update::a", "Updating prices");
    const auto cancellable = [this](const std::string& id) {
        for (const ProgressState& state : service.operations()) {
            if (state.id == id) {
                return state.isCancellable;
            }
        }
        return false;
    };
    EXPECT_TRUE(cancellable("price_points_read"));
    EXPECT_FALSE(cancellable("price_update::a"));

    // Cancelling a non-cancellable or unknown id calls nothing.
    service.cancelOperation("price_update::a");
    service.cancelOperation("unknown");
    EXPECT_EQ(asked, 0);

    service.cancelOperation("price_points_read");
    // A repeated cancel does not call onCancel again.
    service.cancelOperation("price_points_read");
    EXPECT_EQ(asked, 1);
    // Asked once, it offers no second stop; the operation itself still ends as it ends.
    EXPECT_FALSE(cancellable("price_points_read"));

    int askedAfterEnd = 0;
    service.startOperation("other", "Other", {.onCancel = [&askedAfterEnd] { ++askedAfterEnd; }});
    service.completeOperation("other", true);
    // After completion, cancel no longer reaches onCancel.
    service.cancelOperation("other");
    EXPECT_EQ(askedAfterEnd, 0);
}

}  // namespace
}  // namespace ferrolin
