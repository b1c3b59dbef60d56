#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "models/ladder_values.h"
#include "models/pricing_options.h"

// The complete editable state of one product at one moment. The editor's undo history is a
// list of these, and a draft stores the latest one.

namespace ferrolin {

// Whether the editor edits the standard prices or an introductory offer.
enum class PricingEditorMode { standard, introductory };
inline constexpr EnumTable<PricingEditorMode, 2> kPricingEditorModeNames{{
    {PricingEditorMode::standard, "standard"},
    {PricingEditorMode::introductory, "introductory"},
}};
[[nodiscard]] std::string_view name(PricingEditorMode value);
[[nodiscard]] PricingEditorMode pricingEditorModeFromName(std::string_view text);
[[nodiscard]] std::string describe(PricingEditorMode value);

// The introductory fields are the editor's own: the snapshot carries them without reading them.
struct PricingEditSnapshot {
    std::string entityKey{};  // pricingEntityKey of the product
    PricingOptions options{};
    std::string strategyKey{};  // "ppp", "bigmac", …, "custom:<id>"
    // The user's manual price point per alpha-3 code.
    std::map<std::string, ApplePricePoint> overridesByIso3{};
    bool preserveCurrentPrices = true;
    std::optional<DateTime> startDate{};  // when the new prices apply
    PricingEditorMode editorMode = PricingEditorMode::standard;
    std::optional<std::string> introductoryOfferMode{};
    std::optional<std::string> introductoryOfferDuration{};
    std::optional<int> introductoryOfferPeriods{};
    std::optional<std::string> introductoryTargetPlanType{};
    std::optional<DateTime> introductoryEndDate{};
    DateTime capturedAt{};
    // Dotted localisation code naming the edit ("feature_ux.pricing_editor.pricing_change").
    std::string descriptionCode{};
    std::map<std::string, std::string> descriptionArgs{};

    // Compact JSON of everything but capturedAt and the description, so that states that differ
    // only in when or why they were captured compare equal. Comparable only within one process
    // (it is never stored).
    [[nodiscard]] std::string contentFingerprint() const;

    bool operator==(const PricingEditSnapshot&) const = default;
};

// "PricingEditSnapshot(entityKey: …, options: PricingOptions(…), …)" naming every field.
[[nodiscard]] std::string describe(const PricingEditSnapshot& value);

}  // namespace ferrolin
