/*
 * Exercises ReviewSheetController through two callbacks: a validation that returns the fingerprint
 * of a freshly built change set, and a fix builder that returns an optional new set.
 * PendingValidation and fixedAfter keep a coroutine suspended, so a test can press apply, dismiss
 * or fix while a check is still running and then resume it with answer(). Finishes records every
 * finished(bool) signal in order, which shows whether the sheet closed applied or not. reviewedSet
 * builds a one-row set fingerprinted "reviewed", with an optional blocking finding on that row.
 */
#include "state/pricing_editor/review_sheet_controller.h"

#include <coroutine>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"

namespace ferrolin {
namespace {

// A validation the test answers by hand, to act while it runs.
class PendingValidation {
public:
    // Each caller stays suspended until answer() runs, then returns whatever string was passed
    // last.
    [[nodiscard]] QCoro::Task<std::string> wait()
    {
        co_await Suspend{this};
        co_return answer_;
    }
    void answer(std::string fingerprint)
    {
        answer_ = std::move(fingerprint);
        // The waiting list is swapped out before resuming. A coroutine that resumes and waits
        // again then joins a fresh list instead of the one being walked.
        for (const std::coroutine_handle<> handle : std::exchange(waiting_, {})) {
            handle.resume();
        }
    }

private:
    // The awaiter never completes at once. It hands its handle to the PendingValidation, so only
    // answer() can resume it.
    struct Suspend {
        PendingValidation* pending;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { pending->waiting_.push_back(handle); }
        void await_resume() const noexcept { }
    };
    std::vector<std::coroutine_handle<>> waiting_;
    std::string answer_;
};

// With blocking set, the one critical missingCurrency risk names FRA, which is the set's only row.
// The whole set is then blocked.
PricingChangeSet reviewedSet(bool blocking = false)
{
    PricingChangeSet set;
    set.fingerprint = "reviewed";
    set.rows = {PricingChangeRow{.iso3Code = "FRA", .oldPrice = 4.99, .newPrice = 5.99, .delta = 1.0}};
    if (blocking) {
        set.risks = {PricingRiskIssue{.id = "missingCurrency::00000000",
                                      .code = PricingRiskCode::missingCurrency,
                                      .severity = PricingRiskSeverity::critical,
                                      .blocking = true,
                                      .requiresAcknowledgement = false,
                                      .affectedIso3Codes = {"FRA"},
                                      .args = {}}};
    }
    return set;
}

// Completes on its first resume, so waitFor returns at once with the given fingerprint.
QCoro::Task<std::string> answerNow(std::string fingerprint)
{
    co_return fingerprint;
}

// The lambda captures this, and the connection is tied to context. It therefore ends when this
// Finishes is destroyed.
struct Finishes {
    explicit Finishes(ReviewSheetController& sheet)
    {
        QObject::connect(&sheet, &ReviewSheetController::finished, &context,
                         [this](bool applied) { results.push_back(applied); });
    }
    QObject context;
    std::vector<bool> results;
};

TEST(ReviewSheetControllerTest, AppliesOnlyWhenTheFreshSetStillHasTheReviewedFingerprint)
{
    // Only the third answer equals reviewedSet's fingerprint "reviewed". The empty string and
    // "changed" both make an attempt stale.
    std::vector<std::string> answers{"", "changed", "reviewed"};
    std::size_t asked = 0;
    ReviewSheetController sheet(reviewedSet(), [&] { return answerNow(answers.at(asked++)); });
    Finishes finishes(sheet);

    // Acknowledgement is set before each attempt because a stale check is expected to clear it.
    // The sheet stays open and can apply again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        sheet.setAcknowledged(true);
        waitFor(sheet.validateAndApply());
        EXPECT_EQ(sheet.errorText(), (UserText{"feature_ux.review.stale", {}}));
        EXPECT_FALSE(sheet.applying());
        EXPECT_FALSE(sheet.acknowledged());
        EXPECT_TRUE(sheet.canApply());
    }
    waitFor(sheet.validateAndApply());
    EXPECT_EQ(finishes.results, std::vector<bool>{true});
    EXPECT_FALSE(sheet.errorText());
    EXPECT_TRUE(sheet.applying());
    EXPECT_FALSE(sheet.canApply());
    // A press after applying started asks nothing more, so asked stays at 3.
    waitFor(sheet.validateAndApply());
    EXPECT_EQ(asked, 3u);
}

TEST(ReviewSheetControllerTest, AFailingCheckAsksToRetryAndKeepsTheSheetOpen)
{
    // The throw happens inside the coroutine body, so the failure reaches the sheet through the
    // awaited task. The sheet shows the retry text and does not finish.
    ReviewSheetController sheet(reviewedSet(), []() -> QCoro::Task<std::string> {
        throw std::runtime_error("rates unavailable");
        co_return std::string();
    });
    Finishes finishes(sheet);
    waitFor(sheet.validateAndApply());
    EXPECT_EQ(sheet.errorText(), (UserText{"feature_ux.preview.retry", {}}));
    EXPECT_TRUE(finishes.results.empty());
    EXPECT_TRUE(sheet.canApply());
}

TEST(ReviewSheetControllerTest, ACheckEndingAfterTheSheetClosedAppliesNothing)
{
    PendingValidation pending;
    int asked = 0;
    ReviewSheetController sheet(reviewedSet(), [&] {
        ++asked;
        return pending.wait();
    });
    Finishes finishes(sheet);
    // spawn starts the check without waiting, and pending holds it. The sheet is left in its
    // applying state.
    spawn(&sheet, sheet.validateAndApply(), "first press");
    EXPECT_TRUE(sheet.applying());
    EXPECT_FALSE(sheet.canApply());
    // A second press while applying starts no new validation, so asked stays 1.
    spawn(&sheet, sheet.validateAndApply(), "second press");
    EXPECT_EQ(asked, 1);
    // Dismissing before the answer finishes the sheet with false. The matching answer that arrives
    // afterwards applies nothing and adds no second result.
    sheet.dismiss();
    pending.answer("reviewed");
    EXPECT_EQ(finishes.results, std::vector<bool>{false});
}

TEST(ReviewSheetControllerTest, ABlockingFindingDisablesApply)
{
    ReviewSheetController sheet(reviewedSet(true), [] { return answerNow("reviewed"); });
    EXPECT_FALSE(sheet.canApply());
    // The row that the blocking finding names is blocked with it.
    sheet.setFilter(PricingReviewFilter::blocked);
    // Row 0 (FRA) is listed under the blocked filter and the warnings filter alike.
    EXPECT_EQ(sheet.visibleRows(), std::vector<std::size_t>{0});
    sheet.setFilter(PricingReviewFilter::warnings);
    EXPECT_EQ(sheet.visibleRows(), std::vector<std::size_t>{0});
}

// Completes at once with the given optional; std::nullopt stands for a fix that built no set.
QCoro::Task<std::optional<PricingChangeSet>> fixedNow(std::optional<PricingChangeSet> set)
{
    co_return set;
}

TEST(ReviewSheetControllerTest, AFixShowsTheSetBuiltAfterItAndApplyChecksThatOne)
{
    std::vector<ReviewFix> asked;
    PricingChangeSet fixed = reviewedSet();
    fixed.fingerprint = "fixed";
    // The answer is still empty here, so the first makeFix gets no set back.
    std::optional<PricingChangeSet> answer;  // the first fix fails to build a set
    ReviewSheetController sheet(
        reviewedSet(true), PricingReviewContext{.territoryNames = {{"FRA", "France"}}},
        [] { return answerNow("fixed"); },
        [&](ReviewFix fix) {
            asked.push_back(std::move(fix));
            return fixedNow(answer);
        });
    Finishes finishes(sheet);
    const ReviewFix keep{.kind = ReviewFixKind::keepCurrentPrices, .territories = {"FRA"}};
    EXPECT_FALSE(sheet.canApply());

    // A fix that yields no set shows the retry text. The revision stays 0, and the blocked
    // original set still disables apply.
    waitFor(sheet.makeFix(keep));
    EXPECT_EQ(sheet.errorText(), (UserText{"feature_ux.preview.retry", {}}));
    EXPECT_EQ(sheet.revision(), 0);
    EXPECT_FALSE(sheet.canApply());

    // The second fix gets the "fixed" set. The test also expects it to clear the acknowledgement
    // set just before it.
    answer = fixed;
    sheet.setAcknowledged(true);
    waitFor(sheet.makeFix(keep));
    EXPECT_EQ(asked, (std::vector<ReviewFix>{keep, keep}));
    EXPECT_EQ(sheet.revision(), 1);
    EXPECT_FALSE(sheet.errorText());
    EXPECT_FALSE(sheet.acknowledged());
    EXPECT_FALSE(sheet.fixing());
    // The model now holds the set the fix built, while the territory names from the first context
    // carry over.
    EXPECT_EQ(sheet.model().set().fingerprint, "fixed");
    EXPECT_EQ(sheet.model().context().territoryNames.at("FRA"), "France");
    // The validation answers "fixed", which matches the new set's fingerprint and not the original
    // "reviewed", so apply succeeds.
    ASSERT_TRUE(sheet.canApply());
    waitFor(sheet.validateAndApply());
    EXPECT_EQ(finishes.results, std::vector<bool>{true});

    // A closed sheet makes no fix.
    waitFor(sheet.makeFix(keep));
    // After finished(true), makeFix does not call the fix builder, so asked still holds two fixes.
    EXPECT_EQ(asked.size(), 2u);
}

// The regions a fix leaves out are gone from the set it brings; the review counts them from then on,
// and a fix of another kind leaves none out.
TEST(ReviewSheetControllerTest, RegionsLeftOutByAFixAreCountedApart)
{
    // FRA carries the blocking finding, and BRA is a second, unblocked row.
    PricingChangeSet withBrazil = reviewedSet(true);
    withBrazil.rows.push_back(PricingChangeRow{.iso3Code = "BRA", .oldPrice = 9.9, .newPrice = 10.9, .delta = 1.0});
    const std::optional<PricingChangeSet> fresh = reviewedSet();
    ReviewSheetController sheet(
        withBrazil, PricingReviewContext{}, [] { return answerNow("reviewed"); },
        [&fresh](ReviewFix) { return fixedNow(fresh); });

    // keepCurrentPrices leaves out no regions, so leftOut stays 0.
    waitFor(sheet.makeFix(ReviewFix{.kind = ReviewFixKind::keepCurrentPrices, .territories = {"FRA"}}));
    EXPECT_EQ(sheet.model().listCounts().leftOut, 0);
    // The leave-out list is kept exactly as given, including TWN, which no row names. Counts then
    // come from the fresh one-row set: 1 ready and 2 left out.
    waitFor(sheet.makeFix(ReviewFix{.kind = ReviewFixKind::leaveOutRegions, .territories = {"BRA", "TWN"}}));
    EXPECT_EQ(sheet.model().context().leftOutTerritories, (std::set<std::string>{"BRA", "TWN"}));
    EXPECT_EQ(sheet.model().listCounts(), (ReviewListCounts{.ready = 1, .blocked = 0, .skipped = 0, .leftOut = 2}));
}

// Stays suspended until the test answers, then returns a blocked set.
QCoro::Task<std::optional<PricingChangeSet>> fixedAfter(PendingValidation* pending)
{
    co_await pending->wait();
    co_return reviewedSet(true);
}

TEST(ReviewSheetControllerTest, NothingAppliesWhileAFixRunsAndAFixEndingAfterTheSheetClosedShowsNothing)
{
    PendingValidation pending;
    ReviewSheetController sheet(
        reviewedSet(), PricingReviewContext{}, [] { return answerNow("reviewed"); },
        [&pending](ReviewFix) { return fixedAfter(&pending); });
    Finishes finishes(sheet);
    // The fix is started and held, so the sheet is fixing when apply is pressed.
    spawn(&sheet, sheet.makeFix(ReviewFix{.kind = ReviewFixKind::leaveOutRegions, .territories = {"BRA"}}), "fix");
    EXPECT_TRUE(sheet.fixing());
    EXPECT_FALSE(sheet.canApply());
    // Apply during a fix completes without finishing the sheet.
    waitFor(sheet.validateAndApply());
    EXPECT_TRUE(finishes.results.empty());
    // Dismissing gives finished(false). The fix ending afterwards changes nothing, so revision
    // stays 0.
    sheet.dismiss();
    pending.answer("");
    EXPECT_EQ(finishes.results, std::vector<bool>{false});
    EXPECT_EQ(sheet.revision(), 0);
}

}  // namespace
}  // namespace ferrolin
