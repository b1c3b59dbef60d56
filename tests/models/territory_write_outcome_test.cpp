/*
 * Checks the text form of a territory write outcome: the fields print in a fixed order, an absent
 * note or plan type prints as null, and a note prints its code, its price and a UTC date with
 * milliseconds.
 */
#include "models/territory_write_outcome.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/write_outcome_codes.h"

namespace ferrolin {
namespace {

TEST(TerritoryWriteOutcome, TextForm)
{
    struct Case {
        TerritoryWriteOutcome outcome;
        std::string text;
    };
    // The second case fills every optional field, so the nested WriteLineNote form and the plan
    // type are both covered.
    const std::vector<Case> cases{
        {{.iso3Code = "FRA", .state = WriteLineState::refused, .reason = "no price point"},
         "TerritoryWriteOutcome(iso3Code: FRA, state: WriteLineState.refused, reason: no price point, note: null, "
         "planType: null)"},
        {{.iso3Code = "DEU",
          .state = WriteLineState::written,
          .reason = "the scheduled price stayed",
          .note = WriteLineNote{.code = std::string(kScheduledPriceKeptCode),
                                .price = 5.49,
                                .date = DateTime::utc(2026, 3, 1)},
          .planType = "MONTHLY"},
         "TerritoryWriteOutcome(iso3Code: DEU, state: WriteLineState.written, reason: the scheduled price stayed, "
         "note: WriteLineNote(code: scheduled_price_kept, price: 5.49, date: 2026-03-01T00:00:00.000Z), "
         "planType: MONTHLY)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(c.outcome), c.text);
    }
}

}  // namespace
}  // namespace ferrolin
