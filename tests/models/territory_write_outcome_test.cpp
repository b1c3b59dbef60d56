#include "models/territory_write_outcome.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "models/write_outcome_codes.h"

namespace ferrolin {
namespace {

TEST(TerritoryWriteOutcome, StatusNamesRoundTrip)
{
    test::expectNamesRoundTrip(kTerritoryWriteStatusNames, territoryWriteStatusFromName);
    EXPECT_EQ(describe(TerritoryWriteStatus::notAttempted), "TerritoryWriteStatus.notAttempted");
}

TEST(TerritoryWriteOutcome, TextForm)
{
    struct Case {
        TerritoryWriteOutcome outcome;
        std::string text;
    };
    const std::vector<Case> cases{
        {{.iso3Code = "FRA", .status = TerritoryWriteStatus::failed, .reason = "no price point"},
         "TerritoryWriteOutcome(iso3Code: FRA, status: TerritoryWriteStatus.failed, reason: no price point, "
         "confirmed: true, warning: null)"},
        {{.iso3Code = "DEU",
          .status = TerritoryWriteStatus::written,
          .reason = "the scheduled price stayed",
          .warning = std::string(kScheduledPriceKeptCode)},
         "TerritoryWriteOutcome(iso3Code: DEU, status: TerritoryWriteStatus.written, reason: the scheduled price "
         "stayed, confirmed: true, warning: scheduled_price_kept)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(c.outcome), c.text);
    }
}

}  // namespace
}  // namespace ferrolin
