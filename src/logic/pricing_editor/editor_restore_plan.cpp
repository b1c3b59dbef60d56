/*
 * Turns a snapshot into the values the editor restores, marking overrides that no longer resolve
 * as orphans, and supplies the draft banner's texts and the undo and redo availability.
 * editorRestorePlan fills an EditorRestorePlan, whose orphanWarning then names the orphans.
 * shouldOfferDraft compares content fingerprints, and editorUndoAvailability reads the history
 * state.
 */
#include "logic/pricing_editor/editor_restore_plan.h"

#include <algorithm>

#include "foundation/locale_format.h"
#include "foundation/message_format.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/pricing_edit_history.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/territory_names.h"
#include "models/iso_mappings.h"
#include "models/pricing_draft.h"

namespace ferrolin {

namespace {

// Google Play accepts any text parseDouble reads; an App Store id must equal the str() of a point
// in the ladder found under exactly `iso3`.
bool isOrphan(StorePlatform platform, const std::map<std::string, std::vector<ApplePricePoint>>& ladders,
              const std::string& iso3, const std::string& id)
{
    if (platform == StorePlatform::google) {
        return !parseDouble(id).has_value();
    }
    const auto ladder = ladders.find(iso3);
    return ladder == ladders.end()
        || std::ranges::none_of(ladder->second, [&id](const ApplePricePoint& point) { return point.id.str() == id; });
}

}  // namespace

// Names come from territoryNameOfCode with an empty second argument, then are sorted by
// inNameOrder and joined by formatList, all in the formatLocale locale.
std::optional<UserText> EditorRestorePlan::orphanWarning() const
{
    if (orphans.empty()) {
        return std::nullopt;
    }
    const std::string locale = formatLocale();
    std::vector<std::string> names;
    for (const std::string& iso3 : orphans) {
        names.push_back(territoryNameOfCode(iso3, {}, locale));
    }
    return UserText{"feature_ux.pricing_editor.orphan_override_warning",
                    {{"countries", formatList(inNameOrder(std::move(names), locale), locale)}}};
}

EditorRestorePlan editorRestorePlan(const PricingEditSnapshot& snapshot, StorePlatform platform,
                                    const std::map<std::string, std::vector<ApplePricePoint>>& ladders)
{
    EditorRestorePlan plan;
    plan.mode = snapshot.editorMode;
    plan.options = snapshot.options;
    plan.strategyKey = snapshot.strategyKey;
    plan.preserveCurrentPrices = snapshot.preserveCurrentPrices;
    plan.startDate = snapshot.startDate;
    // Offer fields are copied only in introductory mode; in standard mode they stay unset.
    if (snapshot.editorMode == PricingEditorMode::introductory) {
        plan.introductoryOfferMode = snapshot.introductoryOfferMode;
        plan.introductoryOfferDuration = snapshot.introductoryOfferDuration;
        plan.introductoryOfferPeriods = snapshot.introductoryOfferPeriods;
        plan.introductoryTargetPlanType = snapshot.introductoryTargetPlanType;
        plan.introductoryEndDate = snapshot.introductoryEndDate;
    }
    // The map's keys are unique, so each territory is checked and listed at most once.
    for (const auto& [iso3, point] : snapshot.overridesByIso3) {
        const std::string id = point.id.str();
        if (isOrphan(platform, ladders, iso3, id)) {
            plan.orphans.push_back(iso3);
        }
        // Orphans are still inserted here, beside their entry in `orphans`.
        plan.overrides.insert_or_assign(iso3, id);
    }
    return plan;
}

bool shouldOfferDraft(const PricingDraft& draft, const PricingEditSnapshot& current)
{
    return draft.snapshot.contentFingerprint() != current.contentFingerprint();
}

UserText draftBannerSummary(const PricingDraft& draft, const std::vector<CustomStrategy>& customStrategies,
                            const MessageTranslator& translate, std::string_view locale)
{
    const PricingEditSnapshot& snapshot = draft.snapshot;
    // The options keep the base country as alpha-2 or alpha-3.
    const std::string code = toUpperAscii(trim(snapshot.options.baseCountryCode));
    // A two-letter code is used as it is; a longer one goes through iso2ForIso3, and without a
    // mapping the banner shows the raw code, as "FRA".
    const std::optional<std::string> iso2 = code.size() == 2 ? std::optional(code) : iso2ForIso3(code);
    const std::optional<std::string> country = iso2 ? regionDisplayName(*iso2, locale) : std::nullopt;
    return UserText{"feature_ux.pricing_editor.draft_summary",
                    {{"time", formatLocalDateTime(draft.updatedAt, locale)},
                     {"strategy", strategyLabel(snapshot.strategyKey, customStrategies, translate, draft.platform)},
                     {"count", std::to_string(snapshot.overridesByIso3.size())},
                     {"country", country.value_or(code)}}};
}

UserText draftBannerTitle()
{
    return UserText{"feature_ux.pricing_editor.draft_found", {}};
}

EditorUndoAvailability editorUndoAvailability(const PricingEditHistoryState& history, bool isBlocking)
{
    // A blocking page reports both undo and redo as unavailable, whatever the history holds.
    if (isBlocking) {
        return {};
    }
    return {.canUndo = history.canUndo(), .canRedo = history.canRedo()};
}

}  // namespace ferrolin
