/*
 * Tests the coverage count and coverage line for a strategy. Standard keys are counted from the
 * snapshot's countsByKey. A custom strategy counts its factors whose territory is in
 * ladderTerritories, so "fra" matches "FRA" and "XXX" matches nothing, giving 1. A key the
 * snapshot does not count, an unknown custom id, or a null snapshot gives nullopt. The line turns
 * a count into coverage_count, a missing count while loading into calculating_coverage, and a
 * missing count when not loading into nothing.
 */
#include "logic/pricing_strategies/strategy_coverage_text.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "logic/strategy_coverage.h"
#include "models/custom_strategy.h"

namespace ferrolin {
namespace {

TEST(StrategyCoverageText, CoverageLineFollowsTheSnapshotAndItsLoadingState)
{
    StrategyCoverageSnapshot snapshot;
    snapshot.ladderTerritories = {"FRA", "DEU", "USA"};
    snapshot.countsByKey = {{"ppp", 3}, {"bigmac", 2}};
    const std::vector<CustomStrategy> custom{{.id = "eu", .name = "Europe", .factors = {{"fra", 0.9}, {"XXX", 1.0}}}};

    EXPECT_EQ(strategyCoverageCount("bigmac", &snapshot, custom), 2);
    EXPECT_EQ(strategyCoverageCount("spotify", &snapshot, custom), std::nullopt);
    EXPECT_EQ(strategyCoverageCount("custom:eu", &snapshot, custom), 1);
    EXPECT_EQ(strategyCoverageCount("custom:deleted", &snapshot, custom), std::nullopt);
    EXPECT_EQ(strategyCoverageCount("ppp", nullptr, custom), std::nullopt);

    EXPECT_EQ(strategyCoverageText(2, false, StorePlatform::apple),
              (UserText{"feature_ux.pricing_editor.coverage_count", {{"count", "2"}}}));
    EXPECT_EQ(strategyCoverageText(std::nullopt, true, StorePlatform::apple),
              (UserText{"feature_ux.pricing_editor.calculating_coverage"}));
    EXPECT_EQ(strategyCoverageText(std::nullopt, false, StorePlatform::google), std::nullopt)
        << "a failed coverage shows no line";
}

}  // namespace
}  // namespace ferrolin
