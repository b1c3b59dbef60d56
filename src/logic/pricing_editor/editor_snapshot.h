#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/ladder_values.h"
#include "models/pricing_edit_snapshot.h"
#include "models/pricing_options.h"

// The editor's content as one value: what the undo history, the draft autosave and the offer to
// continue a draft compare and store.

namespace ferrolin {

inline constexpr const char* kEditorChangeDescription = "feature_ux.pricing_editor.pricing_change";
inline constexpr const char* kEditorApplyCompletedDescription = "feature_ux.pricing_editor.apply_completed";

// Alpha-3 code → the point the text names: the ladder's point of that id, else a point of the
// text with its number as price (0 when it is none), which keeps a typed Google Play price and an
// id the ladder no longer holds.
[[nodiscard]] std::map<std::string, ApplePricePoint>
snapshotOverrides(const std::map<std::string, std::vector<ApplePricePoint>>* ladders,
                  const std::map<std::string, std::string>& overrides);

// The editor's standard-mode state as it is captured.
struct EditorSnapshotInput {
    std::string entityKey{};
    PricingOptions options{};
    // Replaces the options' base price point id when there is one.
    std::optional<std::string> effectiveBasePricePointId{};
    std::string strategyKey{};
    const std::map<std::string, std::vector<ApplePricePoint>>* ladders = nullptr;
    std::map<std::string, std::string> manualOverrides{};
    bool preserveCurrentPrices = true;
    std::optional<DateTime> startDate{};
    DateTime capturedAt{};
    std::string descriptionCode = kEditorChangeDescription;
};

[[nodiscard]] PricingEditSnapshot captureStandardSnapshot(const EditorSnapshotInput& input);

}  // namespace ferrolin
