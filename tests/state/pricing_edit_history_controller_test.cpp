/*
 * Tests PricingEditHistoryController, the undo and redo history of one product's pricing edits.
 * Snapshots for other keys are ignored and the first snapshot is recorded at once. Edits that keep
 * the strategy wait 300 ms on the ManualSleeper, so a burst of keystrokes becomes one entry; a
 * different strategy records at once and drops the waiting edit. undo() and redo() return the
 * snapshot to apply and set isRestoring, and changes are ignored until finishRestore().
 * replaceWithCanonical resets the history to one entry.
 */
#include "state/pricing_edit_history_controller.h"

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fakes/manual_sleeper.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

// The only entity key the controller under test records.
const std::string kKey = "apple:app:1:sub:1";

PricingEditSnapshot snapshot(double minimumPrice, std::string strategy = "ppp", std::string key = kKey)
{
    PricingEditSnapshot value;
    value.entityKey = std::move(key);
    value.strategyKey = std::move(strategy);
    value.options.minBasePrice = minimumPrice;
    // A fixed time, so snapshots differ only by price, strategy and key.
    value.capturedAt = DateTime::utc(2025, 1, 1);
    value.descriptionCode = "feature_ux.pricing_editor.pricing_change";
    return value;
}

class PricingEditHistoryControllerTest : public ::testing::Test {
protected:
    [[nodiscard]] const PricingEditHistoryState& state() const { return history->state(); }
    [[nodiscard]] std::vector<double> minimumPrices() const
    {
        std::vector<double> prices;
        for (const PricingEditSnapshot& entry : state().history) {
            prices.push_back(entry.options.minBasePrice);
        }
        return prices;
    }
    // Entries with minimum prices 0, 1, …, count - 1, recorded at once.
    void recordSteps(int count)
    {
        for (int n = 0; n < count; ++n) {
            // Each step has its own strategy name, so no step waits for the debounce.
            history->recordEditorChange(snapshot(n, "strategy" + std::to_string(n)));
        }
    }

    // Declared before history, so it is destroyed after the controller that keeps waits on it.
    ManualSleeper sleeper;
    std::unique_ptr<PricingEditHistoryController> history
        = std::make_unique<PricingEditHistoryController>(kKey, sleeper);
};

TEST_F(PricingEditHistoryControllerTest, TheFirstSnapshotStartsTheHistoryOnce)
{
    // recordInitial after the history has begun changes nothing.
    history->recordEditorChange(snapshot(1));
    history->recordInitial(snapshot(2, "bigmac"));

    EXPECT_EQ(minimumPrices(), (std::vector<double>{1}));
    EXPECT_EQ(state().currentIndex, 0);
    EXPECT_FALSE(state().canUndo());
    EXPECT_FALSE(state().canRedo());
}

TEST_F(PricingEditHistoryControllerTest, KeystrokesBecomeOneEntry300MillisecondsAfterTheLast)
{
    history->recordEditorChange(snapshot(1));
    // Each keystroke restarts the wait: 299 ms after each one, nothing new is recorded.
    for (const double typed : {1.5, 1.55, 1.559}) {
        history->recordEditorChange(snapshot(typed));
        sleeper.advance(299ms);
        EXPECT_EQ(state().history.size(), 1U);
    }

    // The last keystroke's 300 ms are now up: only 1.559 is recorded, and the earlier typed values
    // never are.
    sleeper.advance(1ms);

    EXPECT_EQ(minimumPrices(), (std::vector<double>{1, 1.559}));
    EXPECT_FALSE(history->hasPendingChange());
}

TEST_F(PricingEditHistoryControllerTest, AnImmediateChangeDropsTheWaitingKeystrokes)
{
    history->recordEditorChange(snapshot(1));
    history->recordEditorChange(snapshot(2));

    // A new strategy records at once and discards the pending price 2, so the later wait adds
    // nothing.
    history->recordEditorChange(snapshot(2, "bigmac"));
    EXPECT_EQ(state().history.size(), 2U);
    sleeper.advance(300ms);

    EXPECT_EQ(state().history.size(), 2U);
    EXPECT_EQ(state().current()->strategyKey, "bigmac");
}

TEST_F(PricingEditHistoryControllerTest, UndoRecordsWaitingKeystrokesFirst)
{
    history->recordEditorChange(snapshot(1));
    // With a single entry there is nothing to undo, and no restore begins.
    EXPECT_FALSE(history->undo().has_value());
    EXPECT_EQ(state().currentIndex, 0);
    EXPECT_FALSE(state().isRestoring);

    history->recordEditorChange(snapshot(2));
    // The pending price 2 is recorded first, then undo steps back to price 1.
    const std::optional<PricingEditSnapshot> restored = history->undo();

    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->options.minBasePrice, 1);
    EXPECT_EQ(minimumPrices(), (std::vector<double>{1, 2}));
    EXPECT_EQ(state().currentIndex, 0);
    EXPECT_TRUE(state().isRestoring);
    sleeper.advance(300ms);
    EXPECT_EQ(state().history.size(), 2U);
}

TEST_F(PricingEditHistoryControllerTest, NothingIsRecordedWhileARestoreIsApplied)
{
    recordSteps(3);
    const PricingEditSnapshot restored = *history->undo();

    // Both are ignored while the restore is applied, and no wait starts.
    history->recordEditorChange(snapshot(9, "netflix"));
    history->recordDebounced(snapshot(1.5, "strategy1"));
    EXPECT_FALSE(history->hasPendingChange());
    history->finishRestore();
    // Recording the restored snapshot after the restore finishes adds no entry.
    history->recordEditorChange(restored);

    EXPECT_EQ(state().history.size(), 3U);
    EXPECT_EQ(state().currentIndex, 1);
    EXPECT_TRUE(state().canRedo());
    const std::optional<PricingEditSnapshot> again = history->redo();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->strategyKey, "strategy2");
}

TEST_F(PricingEditHistoryControllerTest, AChangeAfterUndoDropsTheRedoEntries)
{
    recordSteps(4);
    (void)history->undo();
    history->finishRestore();
    (void)history->undo();
    history->finishRestore();

    // After two undos the current entry is price 1; the new change drops prices 2 and 3 above it.
    history->recordEditorChange(snapshot(7, "spotify"));

    EXPECT_EQ(minimumPrices(), (std::vector<double>{0, 1, 7}));
    EXPECT_FALSE(state().canRedo());
    EXPECT_FALSE(history->redo().has_value());
}

TEST_F(PricingEditHistoryControllerTest, AnotherProductsSnapshotIsNeverRecorded)
{
    const std::string other = "apple:app:2:iap:9";
    history->recordInitial(snapshot(1, "ppp", other));
    history->recordEditorChange(snapshot(1, "ppp", other));
    history->replaceWithCanonical(snapshot(1, "ppp", other));
    EXPECT_TRUE(state().history.empty());
    // An empty history has a current index of -1.
    EXPECT_EQ(state().currentIndex, -1);

    recordSteps(2);
    history->replaceWithCanonical(snapshot(5, "ppp", other));
    EXPECT_EQ(state().history.size(), 2U);
}

TEST_F(PricingEditHistoryControllerTest, TheCanonicalSnapshotReplacesTheHistoryEvenDuringARestore)
{
    recordSteps(3);
    (void)history->undo();
    // Ignored because a restore is in progress.
    history->recordEditorChange(snapshot(2.5, "strategy1"));

    // The canonical snapshot replaces every entry and the pending wait, but leaves the restore
    // flag as it was.
    history->replaceWithCanonical(snapshot(8, "bigmac"));

    EXPECT_EQ(minimumPrices(), (std::vector<double>{8}));
    EXPECT_EQ(state().currentIndex, 0);
    EXPECT_TRUE(state().isRestoring);
    EXPECT_FALSE(history->hasPendingChange());
}

TEST_F(PricingEditHistoryControllerTest, AWaitEndsWithTheController)
{
    history->recordEditorChange(snapshot(1));
    history->recordEditorChange(snapshot(2));

    // Destroying the controller ends its wait, so advancing time afterwards finds nothing pending
    // on the sleeper.
    history.reset();
    sleeper.advance(300ms);

    EXPECT_EQ(sleeper.pendingCount(), 0U);
}

}  // namespace
}  // namespace ferrolin
