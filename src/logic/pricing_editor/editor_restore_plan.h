#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "logic/message_translator.h"
#include "models/custom_strategy.h"
#include "models/ladder_values.h"
#include "models/pricing_edit_snapshot.h"
#include "models/pricing_enums.h"
#include "models/pricing_options.h"
#include "models/user_text.h"

// What the editor does with a snapshot it puts back (undo, redo, a continued draft), whether a
// stored draft is worth offering, and when undo and redo are available.

namespace ferrolin {

struct PricingDraft;
struct PricingEditHistoryState;

// The editor values a restored snapshot gives. The controller publishes the options and the
// strategy key and replaces its working state; everything else it keeps.
struct EditorRestorePlan {
    PricingEditorMode mode = PricingEditorMode::standard;
    // Both modes: the process-wide pricing options take these.
    PricingOptions options{};
    // Standard: the selected strategy. Introductory: the intro strategy.
    std::string strategyKey{};
    // ISO3 → price point id (App Store) or typed price (Google Play).
    std::map<std::string, std::string> overrides{};
    bool preserveCurrentPrices = true;
    // Standard: replaces the start date only when set. Introductory: replaces the intro start
    // date, none included.
    std::optional<DateTime> startDate{};
    // Introductory only; an absent offer value keeps the editor's own.
    std::optional<std::string> introductoryOfferMode{};
    std::optional<std::string> introductoryOfferDuration{};
    std::optional<int> introductoryOfferPeriods{};
    std::optional<std::string> introductoryTargetPlanType{};
    std::optional<DateTime> introductoryEndDate{};
    // Overrides whose point the territory's ladder no longer holds, in the snapshot's order.
    // They stay in `overrides` (the store write leaves them out); the user is told.
    std::vector<std::string> orphans{};

    // The toast naming the orphans in the user's language and order ("France and Germany"), none
    // without orphans.
    [[nodiscard]] std::optional<UserText> orphanWarning() const;

    bool operator==(const EditorRestorePlan&) const = default;
};

// An App Store override is an orphan when its id is not a point of its territory's ladder (a
// territory without a ladder included); a Google Play override when its text is no number, so a
// typed price never is.
[[nodiscard]] EditorRestorePlan editorRestorePlan(const PricingEditSnapshot& snapshot, StorePlatform platform,
                                                  const std::map<std::string, std::vector<ApplePricePoint>>& ladders);

// A stored draft is offered only when its content differs from the editor's current state.
[[nodiscard]] bool shouldOfferDraft(const PricingDraft& draft, const PricingEditSnapshot& current);

// The banner's text: the last save in local time in the locale (an ICU id, "en-US"), the
// strategy as the strategy selects name it (strategyLabel), the number of overrides and the base
// country by its name in the locale (its code when the locale names no such country).
[[nodiscard]] UserText draftBannerSummary(const PricingDraft& draft,
                                          const std::vector<CustomStrategy>& customStrategies,
                                          const MessageTranslator& translate, std::string_view locale);
[[nodiscard]] UserText draftBannerTitle();

struct EditorUndoAvailability {
    bool canUndo = false;
    bool canRedo = false;

    bool operator==(const EditorUndoAvailability&) const = default;
};

// Nothing is available while the page blocks (a store write runs in the foreground).
[[nodiscard]] EditorUndoAvailability editorUndoAvailability(const PricingEditHistoryState& history, bool isBlocking);

}  // namespace ferrolin
