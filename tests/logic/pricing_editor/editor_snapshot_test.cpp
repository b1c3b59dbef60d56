/*
 * Tests two snapshot helpers. snapshotOverrides turns manual overrides into price points using
 * per-territory ladders. captureStandardSnapshot builds a PricingEditSnapshot from editor input,
 * and its content fingerprint leaves out when the snapshot was taken.
 */
#include "logic/pricing_editor/editor_snapshot.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(PricingReviewModelSnapshotTest, OverridesKeepTheLadderPointElseTheTextAndItsNumber)
{
    const std::map<std::string, std::vector<ApplePricePoint>> ladders{
        {"FRA", {{.id = "fra-5", .customerPrice = 5.99}}}};
    // FRA's text matches a point in its own ladder, so it takes that point. DEU has no ladder and
    // JPN's text is no number, so each keeps its text as the id, with the parsed amount or 0.0 as
    // price.
    const std::map<std::string, ApplePricePoint> points
        = snapshotOverrides(&ladders, {{"FRA", "fra-5"}, {"DEU", "3.49"}, {"JPN", "gone"}});
    EXPECT_EQ(points.at("FRA"), (ApplePricePoint{.id = "fra-5", .customerPrice = 5.99}));
    EXPECT_EQ(points.at("DEU"), (ApplePricePoint{.id = "3.49", .customerPrice = 3.49}));
    EXPECT_EQ(points.at("JPN"), (ApplePricePoint{.id = "gone", .customerPrice = 0.0}));
}

TEST(PricingReviewModelSnapshotTest, CaptureTakesTheEffectiveBasePointAndIgnoresWhenInItsFingerprint)
{
    EditorSnapshotInput input;
    input.entityKey = "apple::c1::e1";
    input.options.basePricePointId = "foreign";
    // When set, the effective id replaces options.basePricePointId in the capture.
    input.effectiveBasePricePointId = "usa-4_99";
    input.strategyKey = "ppp";
    input.manualOverrides = {{"FRA", "2.99"}};
    input.preserveCurrentPrices = false;
    input.startDate = DateTime::utc(2027, 1, 2);
    input.capturedAt = DateTime::utc(2026, 12, 15, 10);
    const PricingEditSnapshot first = captureStandardSnapshot(input);
    EXPECT_EQ(first.options.basePricePointId, "usa-4_99");
    EXPECT_EQ(first.descriptionCode, "feature_ux.pricing_editor.pricing_change");
    EXPECT_EQ(first.editorMode, PricingEditorMode::standard);
    EXPECT_FALSE(first.preserveCurrentPrices);

    // Only the capture time and description code change here, so the fingerprint must stay equal.
    input.capturedAt = input.capturedAt.addSeconds(30);
    input.descriptionCode = kEditorApplyCompletedDescription;
    EXPECT_EQ(captureStandardSnapshot(input).contentFingerprint(), first.contentFingerprint());
    // With no effective id, the option's own id is captured, and the fingerprint differs.
    input.effectiveBasePricePointId.reset();
    EXPECT_EQ(captureStandardSnapshot(input).options.basePricePointId, "foreign");
    EXPECT_NE(captureStandardSnapshot(input).contentFingerprint(), first.contentFingerprint());
}

}  // namespace
}  // namespace ferrolin
