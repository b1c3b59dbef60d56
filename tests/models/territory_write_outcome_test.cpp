#include "models/territory_write_outcome.h"

#include <gtest/gtest.h>

#include "../support/core_test_support.h"

namespace ferrolin {
namespace {

TEST(TerritoryWriteOutcome, StatusNamesRoundTrip)
{
    test::expectNamesRoundTrip(kTerritoryWriteStatusNames, territoryWriteStatusFromName);
    EXPECT_EQ(describe(TerritoryWriteStatus::notAttempted), "TerritoryWriteStatus.notAttempted");
}

TEST(TerritoryWriteOutcome, TextForm)
{
    const TerritoryWriteOutcome outcome{
        .iso3Code = "FRA", .status = TerritoryWriteStatus::failed, .reason = "no price point"};
    EXPECT_EQ(describe(outcome),
              "TerritoryWriteOutcome(iso3Code: FRA, status: TerritoryWriteStatus.failed, reason: no price point, "
              "confirmed: true)");
}

}  // namespace
}  // namespace ferrolin
