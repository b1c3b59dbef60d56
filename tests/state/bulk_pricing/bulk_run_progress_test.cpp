/*
 * Tests the observer that bulkRunProgress builds over a ProgressService by driving its started,
 * productStarted, productProgress, productFinished and finished calls and reading the single
 * progress card back from the service. The fixture gives the service a fixed clock and a manual
 * sleeper, and gives the observer the test key-text function, the run id and a table of territory
 * codes with their names. The tests check the step text after each report, the completion message
 * and success for different run counts, the language of territory names, and reports that arrive
 * after the service has been destroyed.
 */
#include "state/bulk_pricing/bulk_run_progress.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/manual_sleeper.h"
#include "foundation/clock.h"
#include "foundation/date_time.h"
#include "foundation/locale_format.h"
#include "models/bulk_pricing_preview.h"
#include "services/bulk_pricing/bulk_pricing_update_service.h"
#include "services/progress_service.h"
#include "support/core_test_support.h"

namespace ferrolin {
namespace {

constexpr const char* kRun = "bulk_price_update_1";

class BulkRunProgressTest : public testing::Test {
protected:
    // Reads the service's operations and expects exactly one card. On an empty list it returns a
    // default ProgressState, so the test fails the assertion instead of crashing on front().
    [[nodiscard]] ProgressState card() const
    {
        const std::vector<ProgressState> operations = progress_->operations();
        EXPECT_EQ(operations.size(), 1U);
        return operations.empty() ? ProgressState{} : operations.front();
    }

    FixedClock clock_{DateTime::utc(2026, 3, 1, 12)};
    ManualSleeper sleeper_;
    // Held through a unique_ptr so the last test can destroy the service while the observer still
    // refers to it.
    std::unique_ptr<ProgressService> progress_ = std::make_unique<ProgressService>(clock_, sleeper_);
    // A fresh observer over this test's service. The tests below also expect codes outside this
    // table, such as NL and NLD, to be named.
    BulkApplyObserver run_ = bulkRunProgress(*progress_, &test::keyText, kRun,
                                             {{"DEU", "Germany"}, {"GBR", "United Kingdom"}, {"XKS", "Kosovo"}});
};

TEST_F(BulkRunProgressTest, TheRunIsOneBackgroundCardWhoseStepsNameTheProductAndItsTerritory)
{
    std::vector<std::pair<int, std::string>> steps;
    // Every changed signal records the card's step and description, so the vector keeps each state
    // in order. A missing description is recorded as an empty string.
    QObject::connect(progress_.get(), &ProgressService::changed, [&] {
        const ProgressState state = card();
        steps.emplace_back(state.currentStep, state.currentStepDescription.value_or(""));
    });

    // The first argument appears on the card as the queued count and the second as totalSteps.
    run_.started(3, 12);
    const ProgressState started = card();
    EXPECT_EQ(started.id, kRun);
    EXPECT_EQ(started.name, "T:bulk_pricing.titles.update");
    EXPECT_EQ(started.description, "T:bulk_pricing.progress.queued(count=3)");
    EXPECT_EQ(started.totalSteps, 12);
    EXPECT_FALSE(started.isForeground);
    EXPECT_FALSE(started.isCompleted);
    EXPECT_EQ(started.relatedEntityId, std::nullopt);

    run_.productStarted("Pro", 0);
    // The store names the territory by its code; the card by its name in the user's language.
    run_.productProgress("Pro", 1, "DEU");
    // A two-letter code is named as well, so names are not limited to the three-letter codes in
    // the fixture's table.
    run_.productProgress("Pro", 2, "NL");
    // The store's last report names no territory: the step is the product's again.
    run_.productProgress("Pro", 2, std::nullopt);
    // Once a product finishes, the bare product name becomes the description, at the step given
    // here.
    run_.productFinished("Pro", 4);
    run_.productStarted("Coins", 4);
    run_.productFinished("Coins", 8);
    // The first pair comes from started, before any product reports.
    EXPECT_EQ(steps,
              (std::vector<std::pair<int, std::string>>{{0, ""},
                                                        {0, "T:bulk_pricing.progress.updating(name=Pro)"},
                                                        // The name set apart in either direction.
                                                        {1, "\u2068Pro\u2069 \xE2\x80\xA2 Germany"},
                                                        {2, "\u2068Pro\u2069 \xE2\x80\xA2 Netherlands"},
                                                        {2, "T:bulk_pricing.progress.updating(name=Pro)"},
                                                        {4, "Pro"},
                                                        {4, "T:bulk_pricing.progress.updating(name=Coins)"},
                                                        {8, "Coins"}}));
    // Product reports alone leave the card open; it completes when finished is called.
    EXPECT_FALSE(card().isCompleted);
}

TEST_F(BulkRunProgressTest, TheCardCompletesWithTheRunsCountsAndFailsOnAFailureOrALostHistory)
{
    // The item's contents are not checked; each case fills the lists with copies up to its sizes.
    const BulkPricingPreviewItem item;
    // Success holds only in the rows with no failed and no unrecorded items. Any failure switches
    // the message to partly_failed, and unrecorded items append history_not_saved after a space.
    const struct {
        int updated;
        int failed;
        int unrecorded;
        bool success;
        std::string message;
    } cases[] = {
        {0, 0, 0, true, "T:bulk_pricing.progress.updated(count=0)"},
        {2, 0, 0, true, "T:bulk_pricing.progress.updated(count=2)"},
        {2, 1, 0, false, "T:bulk_pricing.progress.partly_failed(failed=1,updated=2)"},
        {0, 3, 0, false, "T:bulk_pricing.progress.partly_failed(failed=3,updated=0)"},
        {2, 0, 1, false, "T:bulk_pricing.progress.updated(count=2) T:bulk_pricing.progress.history_not_saved(count=1)"},
        {1, 1, 1, false,
         "T:bulk_pricing.progress.partly_failed(failed=1,updated=1) "
         "T:bulk_pricing.progress.history_not_saved(count=1)"},
    };
    // card() still expects one operation after every restart, so calling started again with the
    // same id keeps a single card.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        BulkPricingRunResult result{.updatedCount = c.updated, .failedCount = c.failed};
        result.updatedItems.assign(static_cast<std::size_t>(c.updated), item);
        result.unrecordedItems.assign(static_cast<std::size_t>(c.unrecorded), item);
        // The total is updated plus failed; for example, the {2, 1, 0} row starts with 3 queued
        // and 3 steps.
        run_.started(c.updated + c.failed, c.updated + c.failed);
        run_.finished(result);
        const ProgressState done = card();
        EXPECT_TRUE(done.isCompleted);
        EXPECT_EQ(done.success, c.success);
        EXPECT_EQ(done.completionMessage, c.message);
    }
}

// The territory is named in the language the user reads, as every screen names it.
TEST_F(BulkRunProgressTest, TheTerritoryOfAStepIsNamedInTheUsersLanguage)
{
    // The format locale is process-wide, so it is saved here and restored at the end for the tests
    // that follow.
    const std::string before = formatLocale();
    const struct {
        std::string locale;
        std::string step;
    } cases[] = {
        {"de-DE", "\u2068Pro\u2069 \xE2\x80\xA2 Niederlande"},
        {"ja-JP", "\u2068Pro\u2069 \xE2\x80\xA2 \xE3\x82\xAA\xE3\x83\xA9\xE3\x83\xB3\xE3\x83\x80"},
        {"en-US", "\u2068Pro\u2069 \xE2\x80\xA2 Netherlands"},
    };
    // The run starts once. Each case reports the same step again under a new locale, so the name
    // has to be looked up on every report rather than kept from the first.
    run_.started(1, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        setFormatLocale(c.locale);
        run_.productProgress("Pro", 1, "NLD");
        EXPECT_EQ(card().currentStepDescription, c.step);
    }
    // EXPECT failures do not return early, so this restore runs even when a case fails.
    setFormatLocale(before);
}

// At exit the progress service may go before a run's last report.
TEST_F(BulkRunProgressTest, AGoneProgressServiceIsLeftAlone)
{
    run_.started(1, 4);
    // The observer outlives the service. The test passes if none of the calls below touch the
    // destroyed service.
    progress_.reset();
    run_.productStarted("Pro", 0);
    run_.productProgress("Pro", 1, "DEU");
    run_.productFinished("Pro", 4);
    run_.finished(BulkPricingRunResult{.updatedCount = 1});
}

}  // namespace
}  // namespace ferrolin
