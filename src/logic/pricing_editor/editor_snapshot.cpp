/*
 * Turns the editor's standard-mode state into one PricingEditSnapshot. captureStandardSnapshot
 * copies the input's fields and resolves each manual override into a price point through
 * snapshotOverrides. A stored snapshot therefore keeps a territory's choice even when its ladder
 * no longer holds the id.
 */
#include "logic/pricing_editor/editor_snapshot.h"

#include "foundation/number_text.h"
#include "logic/price_update_rows.h"

namespace ferrolin {

std::map<std::string, ApplePricePoint>
snapshotOverrides(const std::map<std::string, std::vector<ApplePricePoint>>* ladders,
                  const std::map<std::string, std::string>& overrides)
{
    std::map<std::string, ApplePricePoint> points;
    for (const auto& [iso3, text] : overrides) {
        // With no ladders every override becomes a made point: a text "4.99" gets price 4.99,
        // while a text that is no number gets 0 and keeps the text as its id.
        const ApplePricePoint* point = ladders != nullptr ? findLadderPoint(*ladders, iso3, text) : nullptr;
        points.insert_or_assign(
            iso3,
            point != nullptr ? *point : ApplePricePoint{.id = text, .customerPrice = parseDouble(text).value_or(0.0)});
    }
    return points;
}

PricingEditSnapshot captureStandardSnapshot(const EditorSnapshotInput& input)
{
    PricingEditSnapshot snapshot;
    snapshot.entityKey = input.entityKey;
    snapshot.options = input.options;
    // The effective id replaces the options' own base point id, so the snapshot records the base
    // price the editor actually uses.
    if (input.effectiveBasePricePointId) {
        snapshot.options.basePricePointId = *input.effectiveBasePricePointId;
    }
    snapshot.strategyKey = input.strategyKey;
    snapshot.overridesByIso3 = snapshotOverrides(input.ladders, input.manualOverrides);
    snapshot.preserveCurrentPrices = input.preserveCurrentPrices;
    snapshot.startDate = input.startDate;
    snapshot.editorMode = PricingEditorMode::standard;
    snapshot.capturedAt = input.capturedAt;
    snapshot.descriptionCode = input.descriptionCode;
    return snapshot;
}

}  // namespace ferrolin
