/*
 * Checks the store price update result model: its line state names convert both ways, allWritten
 * decides whether the rows as a whole were taken by the store, and describe renders a result with
 * each nested row and outcome. Four shared rows cover the line states. kSucceeded sets only its
 * country code, so its printed form shows the defaults of a row: a written outcome with no reason
 * or note, not retryable.
 */
#include "models/store_price_update_result.h"

#include <gtest/gtest.h>

#include "../support/core_test_support.h"

namespace ferrolin {
namespace {

const StorePriceUpdateRowResult kSucceeded{.iso3Code = "DEU"};
// The lowercase code with a trailing space shows that the text form prints the code exactly as
// stored, without trimming it or changing its case.
const StorePriceUpdateRowResult kFailed{.iso3Code = "fra ",
                                        .outcome
                                        = WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = "timeout"},
                                        .retryable = true};
const StorePriceUpdateRowResult kNotConfirmed{
    .iso3Code = "ITA", .outcome = WriteLineOutcome{.state = WriteLineState::writtenNotConfirmed}};
const StorePriceUpdateRowResult kUnknown{.iso3Code = "ESP",
                                         .outcome = WriteLineOutcome{.state = WriteLineState::unknown}};

TEST(StorePriceUpdateResult, LineStateNamesRoundTrip)
{
    test::expectNamesRoundTrip(kWriteLineStateNames, writeLineStateFromName);
    // describe puts the type name before the state and spells the state in snake case, so
    // writtenNotConfirmed prints as written_not_confirmed.
    EXPECT_EQ(describe(WriteLineState::writtenNotConfirmed), "WriteLineState.written_not_confirmed");
    EXPECT_EQ(writeLineStateFromStored("refused"), WriteLineState::refused);
    // Stored names are read strictly: a name that is not one of the states, such as succeeded,
    // gives no state rather than a guess.
    EXPECT_EQ(writeLineStateFromStored("succeeded"), std::nullopt);
}

// Written means the store answered that it took the line: a line whose outcome is not known is
// never counted as written.
TEST(StorePriceUpdateResult, AllWrittenTable)
{
    struct Case {
        const char* name;
        std::vector<StorePriceUpdateRowResult> rows;
        bool allWritten;
    };
    // An empty row list gives false, and a row written but not confirmed still counts as written.
    // One refused row anywhere in the list, first or in the middle, makes the result false.
    const std::vector<Case> cases{
        {"no rows", {}, false},
        {"one written", {kSucceeded}, true},
        {"written and not confirmed", {kSucceeded, kNotConfirmed}, true},
        {"one refused among many", {kSucceeded, kFailed, kSucceeded}, false},
        {"one unknown", {kSucceeded, kUnknown}, false},
        {"only refusals", {kFailed}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((StorePriceUpdateResult{.rowResults = c.rows}).allWritten(), c.allWritten);
    }
}

TEST(StorePriceUpdateResult, TextFormNamesEveryField)
{
    const StorePriceUpdateResult result{.operationId = "op-1",
                                        .platform = StorePlatform::google,
                                        .entityKey = "google::c::pkg|subscription|p|b",
                                        .rowResults = {kSucceeded, kFailed},
                                        .startedAt = DateTime::utc(2025, 5, 1, 10),
                                        .completedAt = DateTime::utc(2025, 5, 1, 10, 0, 2)};
    EXPECT_EQ(describe(result),
              "StorePriceUpdateResult(operationId: op-1, platform: StorePlatform.google, "
              "entityKey: google::c::pkg|subscription|p|b, rowResults: ["
              "StorePriceUpdateRowResult(iso3Code: DEU, planType: null, outcome: WriteLineOutcome(state: "
              "WriteLineState.written, reasonCode: null, note: null), retryable: false), "
              "StorePriceUpdateRowResult(iso3Code: fra , planType: null, outcome: WriteLineOutcome(state: "
              "WriteLineState.refused, reasonCode: timeout, note: null), retryable: true)], "
              "startedAt: 2025-05-01T10:00:00.000Z, "
              "completedAt: 2025-05-01T10:00:02.000Z)");
}

}  // namespace
}  // namespace ferrolin
