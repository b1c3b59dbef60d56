/*
 * Checks the pricing edit history: which snapshot differences count as changes to continuous
 * inputs only, how recording trims the redo branch and caps the history length, and that a
 * snapshot equal in content to the current one is not recorded again. Every case starts from
 * base() and changes one thing, so a failure points at the field that changed.
 */
#include "logic/pricing_edit_history.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// Baseline every case compares against. It sets a preferred ending so the "ending removed" case
// has something to reset, and it sets a capture time and description code that later cases vary.
PricingEditSnapshot base()
{
    PricingEditSnapshot snapshot;
    snapshot.entityKey = "apple:app:1:sub:1";
    snapshot.strategyKey = "ppp";
    snapshot.options.minBasePrice = 1.0;
    snapshot.options.preferredEnding = 0.99;
    snapshot.capturedAt = DateTime::utc(2025, 1, 1);
    snapshot.descriptionCode = "feature_ux.pricing_editor.pricing_change";
    return snapshot;
}

TEST(PricingEditHistoryTest, OnlyMinimumPriceSmoothingAndEndingAreContinuousInputs)
{
    struct Case {
        const char* name;
        std::function<void(PricingEditSnapshot&)> change;
        bool continuous;
    };
    // Each entry edits a fresh copy of base(), and the flag says whether
    // onlyContinuousInputsChanged must still hold. Capture time and description count as no change
    // at all. A changed strategy key makes a case false even when it comes with a minimum price
    // change.
    const std::vector<Case> cases{
        {"nothing", [](PricingEditSnapshot&) {}, true},
        {"minimum price", [](PricingEditSnapshot& s) { s.options.minBasePrice = 1.5; }, true},
        {"smoothing", [](PricingEditSnapshot& s) { s.options.smoothingExponent = 0.8; }, true},
        {"ending removed", [](PricingEditSnapshot& s) { s.options.preferredEnding.reset(); }, true},
        {"capture and description",
         [](PricingEditSnapshot& s) {
             s.capturedAt = DateTime::utc(2025, 2, 1);
             s.descriptionCode = "other";
             s.descriptionArgs = {{"value", "2"}};
         },
         true},
        {"all three with a strategy",
         [](PricingEditSnapshot& s) {
             s.options.minBasePrice = 2.0;
             s.strategyKey = "bigmac";
         },
         false},
        {"base country", [](PricingEditSnapshot& s) { s.options.baseCountryCode = "DE"; }, false},
        {"nearest rank", [](PricingEditSnapshot& s) { s.options.useNearestRank = true; }, false},
        {"an override",
         [](PricingEditSnapshot& s) {
             s.overridesByIso3["DEU"] = {"p1", 4.99};
         },
         false},
        {"start date", [](PricingEditSnapshot& s) { s.startDate = DateTime::utc(2025, 5, 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PricingEditSnapshot next = base();
        c.change(next);
        EXPECT_EQ(onlyContinuousInputsChanged(base(), next), c.continuous);
    }
}

TEST(PricingEditHistoryTest, RecordingDropsTheRedoBranchAndKeepsTheNewestFifty)
{
    PricingEditHistoryState state;
    // Records 55 snapshots with minimum prices 0 to 54. Only the newest 50 stay, so the first one
    // kept is 5 and the current index is the last slot, 49.
    for (int n = 0; n < 55; ++n) {
        PricingEditSnapshot next = base();
        next.options.minBasePrice = n;
        state = withRecorded(state, next);
    }
    ASSERT_EQ(state.history.size(), 50U);
    EXPECT_EQ(state.currentIndex, 49);
    EXPECT_EQ(state.history.front().options.minBasePrice, 5.0);

    // Rewinding to index 47 as a restore would cuts entries 48 and 49 off when the next snapshot
    // is recorded. That leaves 48 entries, the new one makes 49 at index 48, and the restore flag
    // is cleared.
    state.currentIndex = 47;
    state.isRestoring = true;
    PricingEditSnapshot branch = base();
    branch.strategyKey = "netflix";
    state = withRecorded(state, branch);

    EXPECT_EQ(state.history.size(), 49U);
    EXPECT_EQ(state.currentIndex, 48);
    EXPECT_FALSE(state.isRestoring);
    EXPECT_FALSE(state.canRedo());
    EXPECT_EQ(state.current()->strategyKey, "netflix");
}

TEST(PricingEditHistoryTest, EqualContentIsNotRecordedAgain)
{
    const PricingEditHistoryState once = withRecorded({}, base());
    PricingEditSnapshot later = base();
    later.capturedAt = DateTime::utc(2025, 6, 1);
    later.descriptionCode = "feature_ux.pricing_editor.other";

    // The later snapshot differs only in capture time and description code, so recording it must
    // give back the state unchanged.
    EXPECT_EQ(withRecorded(once, later), once);
}

}  // namespace
}  // namespace ferrolin
